// Looks class keys up in the registry of a program linked like the real one:
//   registration_probe present|absent KEY...
// exits 0 when every key is (or is not) registered. It references none of
// the classes, so only the way it is linked decides what is registered.
#include <cstdio>
#include <cstring>

#include "zozodi/framework/CClassInfo.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const bool wantPresent = std::strcmp(argv[1], "present") == 0;
    int wrong = 0;
    for (int i = 2; i < argc; ++i) {
        const bool present = zozodi::findClass(argv[i]) != nullptr;
        if (present != wantPresent) {
            std::printf("%s: %s\n", argv[i], present ? "registered" : "not registered");
            ++wrong;
        }
    }
    return wrong == 0 ? 0 : 1;
}
