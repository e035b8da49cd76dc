#include "navcore/store2/utf8_file.h"

#include <cstring>
#include <iterator>
#include <string>

#include <utf8.h>

#include "platform/paths.h"

namespace navcore {
namespace {

// Linux takes UTF-8 names as they are; the check that converting them for
// the system made is kept, so bad text fails the same way everywhere.
void check_utf8(const char* text) {
    std::u16string ignored;
    utf8::utf8to16(text, text + std::strlen(text), std::back_inserter(ignored));
}

}  // namespace

std::FILE* fopen_utf8(const char* path, const char* mode) {
    check_utf8(path);
    check_utf8(mode);
    return std::fopen(platform::to_native_path(path).c_str(), mode);
}

}  // namespace navcore
