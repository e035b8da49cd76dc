/*
 * Encodes code points to UTF-8 and walks and searches NUL-terminated UTF-8 text. Forward decoding
 * never follows a broken sequence, so each step advances at least one byte. Backward steps walk
 * over at most three continuation bytes and decode forward from there. utf8_find_after alone
 * returns null on the first malformed sequence, and it returns the position after the match rather
 * than at it.
 */
#include "navcore/utf8.h"

#include <cstring>

namespace navcore {

size_t utf8_encode(uint32_t cp, char* out) {
    auto* o = reinterpret_cast<unsigned char*>(out);
    // For example, U+00E9 has length 2 and becomes 0xC3 0xA9 (0xC0|3, 0x80|0x29); no terminator is
    // written, and any other length writes nothing and returns 0.
    switch (utf8_encoded_length(cp)) {
    case 1:
        o[0] = static_cast<unsigned char>(cp);
        return 1;
    case 2:
        o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    case 3:
        o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    case 4:
        o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 4;
    default:
        return 0;
    }
}

size_t c_string_length(const char* text) { return text ? std::strlen(text) : 0; }

uint32_t utf8_decode_next(const char*& cursor) {
    auto* p = reinterpret_cast<const unsigned char*>(cursor);
    size_t len = utf8_sequence_length(p[0]);
    // A sequence cut short (by the NUL or another lead byte) is not followed
    // further: its lead byte stands for itself, so walks always advance and
    // never read past the terminator.
    for (size_t i = 1; i < len; ++i) {
        if (!utf8_is_continuation(p[i])) {
            len = 0;
            break;
        }
    }
    uint32_t cp;
    switch (len) {
    case 1: cp = p[0]; break;
    case 2: cp = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu); break;
    case 3: cp = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu); break;
    case 4:
        cp = ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        break;
    // Reached for a lead byte of length 0 as well as for a cut-short sequence.
    default:
        cp = p[0];
        len = 1;
        break;
    }
    cursor += len;
    return cp;
}

uint32_t utf8_decode_prev(const char*& cursor) {
    const char* p = cursor - 1;
    // At most three continuation bytes belong to one character.
    for (int i = 0; i < 3 && utf8_is_continuation(static_cast<unsigned char>(*p)); ++i) --p;
    cursor = p;
    const char* q = p;
    // A copy is decoded so that cursor stays on the character's first byte.
    return utf8_decode_next(q);
}

const char* utf8_strrchr(const char* text, uint32_t cp) {
    if (!text) return nullptr;
    const char* end = text + std::strlen(text);
    // Searching for 0 finds the terminator, as strrchr does.
    if (cp == 0) return end;
    const char* p = end;
    while (p > text) {
        // Bounded by the start of the text, which may begin mid-sequence.
        const char* start = p - 1;
        while (start > text && p - start < 4 && utf8_is_continuation(static_cast<unsigned char>(*start)))
            --start;
        const char* q = start;
        if (utf8_decode_next(q) == cp) return start;
        p = start;
    }
    return nullptr;
}

const char* utf8_find_after(const char* text, uint32_t cp) {
    if (!text) return nullptr;
    // Here 0 matches at once and returns text itself, not the terminator.
    if (cp == 0) return text;
    const char* p = text;
    while (*p) {
        size_t len = utf8_sequence_length(static_cast<unsigned char>(*p));
        if (len == 0) return nullptr;
        for (size_t i = 1; i < len; ++i)
            if (!utf8_is_continuation(static_cast<unsigned char>(p[i]))) return nullptr;
        // utf8_decode_next has already moved p past the character, so searching "a/b" for '/'
        // returns a pointer to "b".
        if (utf8_decode_next(p) == cp) return p;
    }
    return nullptr;
}

}  // namespace navcore
