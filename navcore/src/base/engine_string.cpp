/*
 * Conversions between UTF-16 and UTF-8 through the utf8 library, printf-style formatting into a
 * String, and lower-casing of UTF-8 text.
 */
#include "navcore/engine_string.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

#include <utf8.h>

#include "navcore/utf8.h"
#include "platform/text_case.h"

namespace navcore {

namespace {
constexpr size_t first_buffer = 512;
constexpr size_t max_formatted = 0x1000000;
}  // namespace

String utf8_from_utf16(const char16_t* text) {
    String out;
    if (!text) return out;
    const char16_t* end = text;
    while (*end) ++end;
    utf8::utf16to8(text, end, std::back_inserter(out));
    return out;
}

Wide_string utf16_from_utf8(const char* begin, const char* end) {
    Wide_string out;
    utf8::utf8to16(begin, end, std::back_inserter(out));
    return out;
}

Wide_string utf16_from_utf8(const char* text) {
    if (!text) return Wide_string();
    return utf16_from_utf8(text, text + c_string_length(text));
}

Wide_string utf16_from_utf8(const String& text) {
    return utf16_from_utf8(text.data(), text.data() + text.size());
}

String string_printf(const char* format, ...) {
    char small[first_buffer];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return String();
    // Most results fit the 512-byte stack buffer in one pass. Longer ones are formatted again into
    // a String of exactly n bytes. A result of 0x1000000 bytes (16 MiB) or more gives an empty
    // String, and so does a formatting error.
    if (static_cast<size_t>(n) < sizeof small) return String(small, static_cast<size_t>(n));
    if (static_cast<size_t>(n) >= max_formatted) return String();
    String out(static_cast<size_t>(n), '\0');
    // The first vsnprintf consumed the arguments, so they are started again.
    va_start(args, format);
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

String to_lower_utf8(const char* text) {
    String out;
    if (!text) return out;
    const char* p = text;
    bool ascii = true;
    for (; *p; ++p) ascii = ascii && static_cast<unsigned char>(*p) < 0x80;
    out.reserve(static_cast<size_t>(p - text));
    if (ascii) {
        for (p = text; *p; ++p) out += (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p + 32) : *p;
        return out;
    }
    const char* end = p;
    // All-ASCII text takes the byte loop above, which lowers only A-Z. Other text must be valid
    // UTF-8 or the result is empty. Each code point then goes through platform::to_lower and is
    // encoded again.
    if (!utf8::is_valid(text, end)) return String();
    for (p = text; *p;) {
        char buf[4];
        out.append(buf, utf8_encode(platform::to_lower(utf8_decode_next(p)), buf));
    }
    return out;
}

String to_lower_string(const String& text) { return to_lower_utf8(text.c_str()); }

}  // namespace navcore
