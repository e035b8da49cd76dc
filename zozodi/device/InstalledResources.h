#pragma once
// The program's read-only resources, which the build installs beside the
// executable: texts, images, fonts, the map style and point markers, voice
// prompts, time zones, routing strategies and the About dialog's texts. A
// program folder (--appdir) that lacks one of them reads the installed
// one, so a new folder shows its texts and draws its maps as the demo
// folder does; one of its own wins. What the user makes or the program
// writes (settings, bookmarks, tracks, logs, maps, device files, the
// keyboard layouts' database) is never among them and stays in the
// program folder.
namespace zozodi {

// The top-level names of the program folder that are installed resources
// ("*.ext" for every file of an extension), ending with a null.
extern const char* const installedResourceNames[];

// Lets the program folder see the resources installed in the executable's
// folder. Call once the program folder is set, before anything reads one.
void use_installed_resources();

}  // namespace zozodi
