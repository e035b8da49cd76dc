#pragma once
// The engine's strings: a UTF-8 byte string and a UTF-16 wide string over
// the engine heap, with the conversions between them. Conversion errors are
// utf8-cpp's exceptions (utf8::invalid_utf8, utf8::invalid_utf16,
// utf8::invalid_code_point, utf8::not_enough_room) and reach the caller.
#include <string>
#include <string_view>

#include "navcore/heap_allocator.h"

namespace navcore {

using String = std::basic_string<char, std::char_traits<char>, Heap_allocator<char>>;
using Wide_string = std::basic_string<char16_t, std::char_traits<char16_t>, Heap_allocator<char16_t>>;

// NUL-terminated UTF-16; null gives the empty string.
String utf8_from_utf16(const char16_t* text);

Wide_string utf16_from_utf8(const char* begin, const char* end);
Wide_string utf16_from_utf8(const char* text);  // NUL-terminated; null gives ""
Wide_string utf16_from_utf8(const String& text);

// printf-style formatting; the whole text, up to 16 MiB (longer: empty).
String string_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Lower-case copy (Unicode simple case mapping); malformed UTF-8 gives "".
String to_lower_utf8(const char* text);
String to_lower_string(const String& text);

}  // namespace navcore
