#pragma once
// The program's command line: a few options of our own, and everything else
// joined with spaces into the JSON text the device configuration reads
// (for example  zozodi '{"server": ":5588"}').
#include <string>

namespace zozodi {

// The sides a screen may have, in pixels.
constexpr int minScreenSide = 320;
constexpr int maxScreenSide = 4096;

struct ShellOptions {
    std::string appDir;       // --appdir DIR; empty: the executable's folder
    // --screen WIDTHxHEIGHT: the window, which is the screen the system
    // measures (its metrics and the density rule of "Screen Size").
    int screenWidth = 800;
    int screenHeight = 480;
    bool headless = false;    // --headless: no window on the display
    bool help = false;        // --help
    // --port-file PATH: where the remote-control server's port is written
    // once it listens (for a "server" with port 0).
    std::string portFile;
    std::string commandLine;  // the other arguments, joined
};

// False with a message when an option is incomplete or unknown.
bool parseShellArguments(int argc, const char* const* argv, ShellOptions& options, std::string& error);

const char* shellUsage();

// Writes `port` and a newline to `path` whole: first to a temporary name
// beside it, then renamed, so that a reader never sees half of it.
bool writePortFile(const std::string& path, const std::string& port);

// Makes sure the program folder exists: a missing one is created (mode
// 0700, with its missing parents). False with a message when the path is
// something else than a folder or cannot be created.
bool prepareProgramFolder(const std::string& dir, std::string& error);

}  // namespace zozodi
