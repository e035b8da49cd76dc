#pragma once
// The file-name boundary between the program and Linux.
//
// The program names files the way the handheld device did: '\' separators,
// absolute paths without a drive ("\Storage Card\maps"), relative paths
// below the program folder, and a file system that ignores case. Every file
// operation of the program turns such a device path into a Linux path here,
// and only here:
//   - '\' (and '/') become '/';
//   - a path inside the program folder's device form maps to the program
//     folder; any other absolute path maps below the device root (by default
//     "/", configurable);
//   - a relative path resolves against the program folder;
//   - each component that does not exist as written is looked up in its
//     folder ignoring case (Unicode simple case folding), so "Maps\Town.NDB"
//     finds "maps/town.ndb". When several entries match, the byte-wise
//     smallest wins, so the choice is stable. A component that matches
//     nothing is kept as written (the name of a file about to be created);
//   - a path in the program folder whose first component names one of the
//     installed resources (set_installed_resources) that the program folder
//     lacks resolves in the folder those are installed in.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Native folder that stands for the device's "\"; default "/".
void set_device_root(const std::string& native_folder);
std::string device_root();

// The program folder, native: the folder of the executable unless set
// (the `--appdir` option, tests).
void set_app_directory(const std::string& native_folder);
std::string app_directory();
// The program folder as a device path ('\' separators, no trailing '\').
std::string app_directory_device();

// The folder of the running executable, native.
std::string executable_directory();

// The program's read-only resources (texts, images, fonts, ...) installed
// in `native_folder`: `names` are top-level entries of a program folder,
// matched ignoring case; "*.ext" stands for every file with that
// extension. A program folder that lacks such an entry, or holds it as an
// empty folder, is given the installed one; what it has of its own wins,
// whole: one "*.ext" file of its own, or a folder with something in it,
// stands for all the installed ones of that name. An empty
// `native_folder` turns this off (the default).
void set_installed_resources(const std::string& native_folder, std::vector<std::string> names);
// The folder of the installed resources; "" while none is set or when it
// is the program folder itself.
std::string installed_resource_folder();
// The installed resources the program folder lacks, by their names in the
// installed folder, sorted: what a listing of the program folder adds.
std::vector<std::string> installed_resources_lacking();

// Device path (or a relative one) to the Linux path of an existing file, or
// of the file to create.
std::string to_native_path(std::string_view device_path);

// Linux path to its device form: below the device root it becomes
// "\" + the rest; elsewhere the '/' become '\'.
std::string to_device_path(std::string_view native_path);

// Equal ignoring case, per code point (UTF-8 text; malformed bytes compare
// as themselves).
bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace platform
