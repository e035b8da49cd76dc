// Entry point of the navigator.
#include <cstdio>
#include <cstring>

#include "platform/log.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: zozodi [--help] [--appdir DIR]\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--appdir") == 0 && i + 1 < argc) {
            // The program folder: data, settings and maps live below it.
            platform::set_app_directory(argv[++i]);
        }
    }
    platform::log_printf("zozodi: starting (%d arguments)", argc - 1);
    std::printf("zozodi: the navigator is not yet able to show a map; see README.md\n");
    return 0;
}
