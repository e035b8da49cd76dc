#pragma once
// Raw UTF-8 helpers on NUL-terminated byte strings. They walk text by lead
// bytes and do not validate continuation bytes unless stated; text that
// reached a CString has been checked already.
#include <cstddef>
#include <cstdint>

namespace navcore {

// Bytes of the sequence a lead byte starts: 1 for 00-7F, 2 for C0-DF,
// 3 for E0-EF, 4 for F0-F7, 0 for a continuation byte or F8-FF.
constexpr size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    return 0;
}

// Bytes needed to encode a code point: 1 below 0x80, 2 below 0x800, 3 below
// 0x10000, 4 up to 0x10FFFF, 0 above.
constexpr size_t utf8_encoded_length(uint32_t cp) {
    if (cp < 0x80) return 1;
    if (cp < 0x800) return 2;
    if (cp < 0x10000) return 3;
    if (cp <= 0x10FFFF) return 4;
    return 0;
}

constexpr bool utf8_is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Writes the encoding of `cp` (at most 4 bytes, no NUL) and returns its
// length; 0 and nothing written for a code point above 0x10FFFF.
size_t utf8_encode(uint32_t cp, char* out);

size_t c_string_length(const char* text);

// Start of the last occurrence of `cp`, or null; cp 0 gives the terminating NUL.
const char* utf8_strrchr(const char* text, uint32_t cp);

// Just past the first occurrence of `cp`, or null when it is absent or an
// invalid sequence comes first; cp 0 gives the start of the text.
const char* utf8_find_after(const char* text, uint32_t cp);

// Code point at the cursor; the cursor moves past it. No validation.
uint32_t utf8_decode_next(const char*& cursor);

// Code point before the cursor; the cursor moves back onto it. No validation.
uint32_t utf8_decode_prev(const char*& cursor);

}  // namespace navcore
