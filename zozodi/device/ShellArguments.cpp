/*
 * Handles the shell side of start-up. parseShellArguments walks argv once, filling ShellOptions
 * from the known options and joining the rest into the JSON text. writePortFile publishes the
 * remote-control port, and prepareProgramFolder makes sure the program folder exists before
 * anything uses it.
 */
#include "zozodi/device/ShellArguments.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace zozodi {

namespace {

// One side of "WIDTHxHEIGHT": decimal digits only, within the limits.
bool readSide(const std::string& text, int& side) {
    // At most four digits keeps atoi within int, and the range check then rejects e.g. "5000" and
    // accepts "320".
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    side = std::atoi(text.c_str());
    return side >= minScreenSide && side <= maxScreenSide;
}

bool readScreen(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    // Splits at the first 'x': "800x480" gives 800 and 480, while "800x480x2" fails because
    // "480x2" is not all digits.
    return x != std::string::npos && readSide(text.substr(0, x), width) && readSide(text.substr(x + 1), height);
}

}  // namespace

const char* shellUsage() {
    return "usage: zozodi [--help] [--headless] [--appdir DIR] [--screen WIDTHxHEIGHT] [--port-file PATH] [JSON]\n"
           "  --appdir DIR  the program folder (settings, maps, device files), created when missing;\n"
           "                default: the executable's folder, whose texts, images, fonts and\n"
           "                other read-only files serve a program folder that lacks them\n"
           "  --headless    no window on the display (also the default without one)\n"
           "  --screen WxH  the screen (the window) in pixels, 320 to 4096 a side; default 800x480\n"
           "  --port-file PATH  once the remote control listens, its port is written to PATH\n"
           "                (useful with port 0 in \"server\": the system picks a free port)\n"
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
            // An empty following argument counts as a missing one.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = "--appdir needs a folder";
                return false;
            }
            options.appDir = argv[++i];
        } else if (std::strcmp(arg, "--port-file") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = "--port-file needs a file name";
                return false;
            }
            options.portFile = argv[++i];
        } else if (std::strcmp(arg, "--screen") == 0) {
            // The value argument is consumed by the ++i below only when both sides read.
            if (i + 1 >= argc || !readScreen(argv[i + 1], options.screenWidth, options.screenHeight)) {
                error = "--screen needs WIDTHxHEIGHT, each side from " + std::to_string(minScreenSide) + " to " +
                        std::to_string(maxScreenSide) + " pixels (for example 800x480)";
                return false;
            }
            ++i;
        } else if (std::strncmp(arg, "--", 2) == 0) {
            error = std::string("unknown option ") + arg;
            return false;
        } else {
            // Arguments join with single spaces: '{"a":1}' '{"b":2}' becomes '{"a":1} {"b":2}',
            // which mergeCommandLineObjects splits again.
            if (!options.commandLine.empty()) options.commandLine += ' ';
            options.commandLine += arg;
        }
    }
    return true;
}

bool writePortFile(const std::string& path, const std::string& port) {
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (!file) return false;
    const bool written = std::fprintf(file, "%s\n", port.c_str()) > 0;
    // fclose is checked because buffered output may fail only when flushed. Any failure removes
    // the partial file, so no temporary stays behind.
    if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

bool prepareProgramFolder(const std::string& dir, std::string& error) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        // An existing folder is used as it is, and its mode is left unchanged.
        if (S_ISDIR(st.st_mode)) return true;
        error = "the program folder " + dir + " exists and is not a folder";
        return false;
    }
    // Only a missing path is created; any other stat error, such as permission denied, ends here.
    if (errno != ENOENT) {
        error = "cannot use the program folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    // Missing parents first, each private to the user like the folder.
    for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
        // The search starts at index 1 to skip the leading '/' of an absolute path, so '/a/b/c'
        // tries '/a' and then '/a/b'. A failure breaks off, and the final mkdir reports the
        // problem.
        const std::string parent = dir.substr(0, slash);
        if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) break;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create the program folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    // The second stat confirms the name is now a folder, since EEXIST is also accepted when
    // something else took the name in the meantime.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "cannot create the program folder " + dir;
        return false;
    }
    return true;
}

}  // namespace zozodi
