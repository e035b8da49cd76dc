#pragma once
// The program's command line: a few options of our own, and everything else
// joined with spaces into the JSON text the device configuration reads
// (for example  zozodi '{"server": ":5588"}').
#include <string>

namespace zozodi {

struct ShellOptions {
    std::string appDir;       // --appdir DIR; empty: the executable's folder
    bool headless = false;    // --headless: no window on the display
    bool help = false;        // --help
    std::string commandLine;  // the other arguments, joined
};

// False with a message when an option is incomplete or unknown.
bool parseShellArguments(int argc, const char* const* argv, ShellOptions& options, std::string& error);

const char* shellUsage();

}  // namespace zozodi
