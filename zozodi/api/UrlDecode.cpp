/*
 * Percent-decodes text byte by byte, copying plain bytes and turning each %XY into one byte; any
 * bad escape logs an at most 256-byte copy of the input and empties the whole result.
 */
#include "zozodi/api/UrlDecode.h"

#include <algorithm>

#include "platform/log.h"

namespace zozodi {
namespace {

// Request text goes into the log only this far.
constexpr int maxLoggedBytes = 256;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int loggedLength(std::string_view text) {
    return static_cast<int>(std::min<size_t>(text.size(), maxLoggedBytes));
}

}  // namespace

std::string urlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A '%' needs two bytes after it: in "a%4" the '%' at offset 1 has only 3 - 1 = 2 bytes
        // left, so it is refused.
        if (text.size() - i < 3) {
            platform::log_printf("urlDecode(%.*s): malformed offset %d", loggedLength(text),
                                 text.data(), static_cast<int>(i));
            return {};
        }
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            platform::log_printf("urlDecode(%.*s): malformed at offset %d", loggedLength(text),
                                 text.data(), static_cast<int>(i));
            return {};
        }
        // "%4A" gives 4 * 16 + 10 = 74.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

}  // namespace zozodi
