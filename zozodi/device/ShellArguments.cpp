#include "zozodi/device/ShellArguments.h"

#include <cstring>

namespace zozodi {

const char* shellUsage() {
    return "usage: zozodi [--help] [--headless] [--appdir DIR] [JSON]\n"
           "  --appdir DIR  the program folder (settings, maps, device files); default: the executable's folder\n"
           "  --headless    no window on the display (also the default without one)\n"
           "  JSON          device settings as JSON objects (merged in order), for example '{\"server\": \":5588\"}'\n";
}

bool parseShellArguments(int argc, const char* const* argv, ShellOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            options.help = true;
        } else if (std::strcmp(arg, "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(arg, "--appdir") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = "--appdir needs a folder";
                return false;
            }
            options.appDir = argv[++i];
        } else if (std::strncmp(arg, "--", 2) == 0) {
            error = std::string("unknown option ") + arg;
            return false;
        } else {
            if (!options.commandLine.empty()) options.commandLine += ' ';
            options.commandLine += arg;
        }
    }
    return true;
}

}  // namespace zozodi
