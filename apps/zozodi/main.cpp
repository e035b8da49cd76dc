// Entry point of the navigator.
#include <cstdio>
#include <cstring>

#include "platform/log.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: zozodi [--help]\n");
            return 0;
        }
    }
    platform::log_printf("zozodi: starting (%d arguments)", argc - 1);
    std::printf("zozodi: the navigator is not yet able to show a map; see README.md\n");
    return 0;
}
