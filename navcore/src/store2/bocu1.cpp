// BOCU-1 as published (Unicode Technical Note #6): differences from the
// previous code point within ±64 take one byte, larger ones two to four bytes
// (a lead byte and trail bytes in base 243); bytes up to 0x20 stand for
// themselves, 0xFF resets the state.
#include "navcore/store2/bocu1.h"

#include <utf8.h>

#include "navcore/errors.h"

namespace navcore {
namespace {

constexpr std::int32_t middle = 0x90;
constexpr std::int32_t trail_count = 243;
constexpr std::int32_t reach_pos_1 = 63;
constexpr std::int32_t reach_neg_1 = -64;
constexpr std::int32_t reach_pos_2 = reach_pos_1 + 43 * trail_count;
constexpr std::int32_t reach_neg_2 = reach_neg_1 - 43 * trail_count;
constexpr std::int32_t reach_pos_3 = reach_pos_2 + 3 * trail_count * trail_count;
constexpr std::int32_t reach_neg_3 = reach_neg_2 - 3 * trail_count * trail_count;
constexpr std::int32_t start_pos_2 = 0xD0;
constexpr std::int32_t start_pos_3 = 0xFB;
constexpr std::int32_t start_pos_4 = 0xFE;
constexpr std::int32_t start_neg_2 = 0x50;
constexpr std::int32_t start_neg_3 = 0x25;
constexpr std::int32_t start_neg_4 = 0x22;
constexpr std::uint8_t reset_byte = 0xFF;
constexpr std::uint32_t max_code_point = 0x10FFFF;

// Trail bytes skip the C0 controls that must survive transports (NUL, tab,
// line breaks, ...); these tables map the rest onto trail values 0..19.
constexpr std::int8_t byte_to_trail[0x21] = {
    -1,   0x00, 0x01, 0x02, 0x03, 0x04, 0x05, -1,   -1,   -1,   -1,
    -1,   -1,   -1,   -1,   -1,   0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
    0x0C, 0x0D, 0x0E, 0x0F, -1,   -1,   0x10, 0x11, 0x12, 0x13, -1};
constexpr std::uint8_t trail_to_byte[20] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x10,
                                            0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                            0x18, 0x19, 0x1C, 0x1D, 0x1E, 0x1F};
constexpr std::int32_t trail_byte_offset = 0x21 - 20;

// The state after code point c: the middle of its block of 128, except for
// the scripts whose characters spread over more than one block.
inline std::uint32_t next_prev(std::uint32_t c) {
    if (c < 0x3040 || c > 0xD7A3) return (c & ~0x7Fu) + bocu1_initial_prev;
    if (c <= 0x309F) return 0x3070;                                // Hiragana
    if (c >= 0x4E00 && c <= 0x9FA5) return 0x4E00 - reach_neg_2;  // CJK unified ideographs
    if (c >= 0xAC00) return (0xD7A3 + 0xAC00) / 2;                // Hangul syllables
    return (c & ~0x7Fu) + bocu1_initial_prev;
}

inline std::int32_t trail_value(std::uint8_t b) {
    return b > 0x20 ? std::int32_t(b) - trail_byte_offset : byte_to_trail[b];
}

[[noreturn]] void fail(const char* message) { throw E_bocu1_error(message); }

std::uint32_t decode_multi_byte(std::uint32_t& prev, std::uint8_t lead, const std::uint8_t*& cursor,
                                const std::uint8_t* end) {
    std::int32_t diff;
    int count;
    if (lead >= start_neg_2) {
        if (lead < start_pos_3) {
            diff = (lead - start_pos_2) * trail_count + reach_pos_1 + 1;
            count = 1;
        } else if (lead < start_pos_4) {
            diff = (lead - start_pos_3) * trail_count * trail_count + reach_pos_2 + 1;
            count = 2;
        } else {
            diff = reach_pos_3 + 1;
            count = 3;
        }
    } else {
        if (lead >= start_neg_3) {
            diff = (lead - start_neg_2) * trail_count + reach_neg_1;
            count = 1;
        } else if (lead >= start_neg_4) {
            diff = (lead - start_neg_3) * trail_count * trail_count + reach_neg_2;
            count = 2;
        } else {
            diff = -trail_count * trail_count * trail_count + reach_neg_3;
            count = 3;
        }
    }
    if (end - cursor < count) fail("truncated sequence");
    static constexpr std::int32_t weight[4] = {1, 1, trail_count, trail_count * trail_count};
    for (int i = count; i > 0; --i) {
        std::int32_t t = trail_value(*cursor++);
        if (t < 0) fail("illegal char");
        diff += t * weight[i];
    }
    std::int64_t c = std::int64_t(prev) + diff;
    if (c < 0 || c > max_code_point) fail(count == 1 ? "illegal char" : "invalid codepoint");
    prev = next_prev(std::uint32_t(c));
    return std::uint32_t(c);
}

inline int utf8_length(std::uint32_t c) {
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;
    if (c <= max_code_point) return 4;
    throw utf8::invalid_code_point(c);
}

// A lone surrogate (BOCU-1 can carry one) has no UTF-8 form; it becomes
// U+FFFD, which has the same length, so the counting pass stays exact.
inline char* put_utf8(char* p, std::uint32_t c) {
    if (c < 0x80) {
        *p++ = char(c);
    } else if (c < 0x800) {
        *p++ = char(0xC0 | (c >> 6));
        *p++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        *p++ = char(0xE0 | (c >> 12));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    } else {
        *p++ = char(0xF0 | (c >> 18));
        *p++ = char(0x80 | ((c >> 12) & 0x3F));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    }
    return p;
}

void encode_code_point(std::uint32_t& prev, std::uint32_t c, std::vector<std::uint8_t>& out) {
    if (c <= 0x20) {
        if (c != 0x20) prev = bocu1_initial_prev;
        out.push_back(std::uint8_t(c));
        return;
    }
    std::int32_t n = std::int32_t(c) - std::int32_t(prev);
    prev = next_prev(c);
    if (n >= reach_neg_1 && n <= reach_pos_1) {
        out.push_back(std::uint8_t(middle + n));
        return;
    }
    std::int32_t lead;
    int count;
    if (n > reach_pos_1) {
        if (n <= reach_pos_2) {
            n -= reach_pos_1 + 1;
            lead = start_pos_2;
            count = 1;
        } else if (n <= reach_pos_3) {
            n -= reach_pos_2 + 1;
            lead = start_pos_3;
            count = 2;
        } else {
            n -= reach_pos_3 + 1;
            lead = start_pos_4;
            count = 3;
        }
    } else {
        if (n >= reach_neg_2) {
            n -= reach_neg_1;
            lead = start_neg_2;
            count = 1;
        } else if (n >= reach_neg_3) {
            n -= reach_neg_2;
            lead = start_neg_3;
            count = 2;
        } else {
            n -= reach_neg_3;
            lead = start_neg_4;
            count = 3;
        }
    }
    // Trail digits are produced least significant first, with a floor
    // division so that negative differences give digits in 0..242.
    std::uint8_t trails[3];
    for (int i = 0; i < count; ++i) {
        std::int32_t m = n % trail_count;
        n /= trail_count;
        if (m < 0) {
            --n;
            m += trail_count;
        }
        trails[i] = m < 20 ? trail_to_byte[m] : std::uint8_t(m + trail_byte_offset);
    }
    out.push_back(std::uint8_t(lead + n));
    for (int i = count; i > 0; --i) out.push_back(trails[i - 1]);
}

std::uint32_t decode_rest(std::uint32_t& prev, const std::uint8_t*& cursor, const std::uint8_t* end) {
    for (;;) {
        std::uint8_t b = *cursor++;
        if (b <= 0x20) {
            if (b != 0x20) prev = bocu1_initial_prev;
            return b;
        }
        if (b >= start_neg_2 && b < start_pos_2) {
            std::uint32_t c = prev + b - middle;
            prev = next_prev(c);
            return c;
        }
        if (b != reset_byte) return decode_multi_byte(prev, b, cursor, end);
        prev = bocu1_initial_prev;
        if (cursor == end) return bocu1_no_code_point;
    }
}

// One-byte differences (most characters of a name) inline, the rest out of
// line.
inline std::uint32_t decode_next(std::uint32_t& prev, const std::uint8_t*& cursor, const std::uint8_t* end) {
    std::uint8_t b = *cursor;
    if (b >= start_neg_2 && b < start_pos_2) {
        ++cursor;
        std::uint32_t c = prev + b - middle;
        prev = next_prev(c);
        return c;
    }
    return decode_rest(prev, cursor, end);
}

}  // namespace

std::uint32_t bocu1_decode_code_point(std::uint32_t& prev, const std::uint8_t*& cursor,
                                      const std::uint8_t* end) {
    return decode_rest(prev, cursor, end);
}

void bocu1_to_utf8(const std::uint8_t* begin, const std::uint8_t* end, String& out) {
    // Most names are short: decode them in one pass into a stack buffer and
    // fall back to counting first only when the text does not fit.
    constexpr std::size_t stack_size = 64;
    if (end - begin <= std::ptrdiff_t(stack_size)) {
        char buffer[stack_size];
        char* p = buffer;
        std::uint32_t prev = bocu1_initial_prev;
        const std::uint8_t* cursor = begin;
        bool fits = true;
        while (cursor < end) {
            std::uint32_t c = decode_next(prev, cursor, end);
            if (c == bocu1_no_code_point) break;
            if (buffer + stack_size - p < utf8_length(c)) {
                fits = false;
                break;
            }
            p = put_utf8(p, c);
        }
        if (fits) {
            out.assign(buffer, p);
            return;
        }
    }
    std::size_t length = 0;
    std::uint32_t prev = bocu1_initial_prev;
    for (const std::uint8_t* cursor = begin; cursor < end;) {
        std::uint32_t c = decode_next(prev, cursor, end);
        if (c != bocu1_no_code_point) length += utf8_length(c);
    }
    out.resize(length);
    char* p = out.data();
    prev = bocu1_initial_prev;
    for (const std::uint8_t* cursor = begin; cursor < end;) {
        std::uint32_t c = decode_next(prev, cursor, end);
        if (c != bocu1_no_code_point) p = put_utf8(p, c);
    }
}

void navcore_Bocu1FromUnicode(const char* begin, const char* end, std::vector<std::uint8_t>& out) {
    // Decoding UTF-8 code point by code point gives the same code points as a
    // round trip through UTF-16 would: valid UTF-8 holds no surrogates.
    // Twice the input covers any text: a character costs three or four
    // BOCU-1 bytes only next to one that takes three or four UTF-8 bytes, so
    // the reservation is the only allocation.
    out.clear();
    out.reserve(std::size_t(end - begin) * 2);
    std::uint32_t prev = bocu1_initial_prev;
    const char* cursor = begin;
    while (cursor < end) encode_code_point(prev, utf8::next(cursor, end), out);
}

}  // namespace navcore
