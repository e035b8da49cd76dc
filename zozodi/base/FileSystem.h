#pragma once
// File-system operations on device paths ('\' or '/' separators, relative
// paths below the program folder, case ignored as the device did; see
// platform/paths.h). Failures are reported by the return value only.
#include <string>

#include "zozodi/base/CPath.h"

namespace zozodi {

// The program folder as a device path; set once at start-up.
CPath getAppDirectory();
// Replaces the program folder when `path` is not empty. An absolute path is
// taken below the device root, a relative one below the working directory.
void setAppDirectory(const CString& path);

// The Linux path a device path stands for.
std::string native_path(const CString& path);

bool file_exists(const CString& path);  // false for an empty path
bool has_wildcards(const CString& path);
bool delete_file(const CString& path);  // files only
// False for a pattern; trailing '\' are ignored.
bool is_directory(const CString& path);
// One level; trailing '\' are ignored.
bool create_directory(const CString& path);
// The same, readable by its owner only: for folders of the user's own data.
bool create_private_directory(const CString& path);
// Overwrites an existing target.
bool copy_file(const CString& from, const CString& to);
// Renames; fails when the target exists.
bool move_file(const CString& from, const CString& to);

}  // namespace zozodi
