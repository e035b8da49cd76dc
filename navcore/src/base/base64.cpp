/*
 * Decodes standard base64 (A-Z, a-z, 0-9, '+', '/') into the caller's buffer and stops at the
 * first other byte. It asserts instead of writing past buf_len.
 */
#include "navcore/base64.h"

#include "navcore/assert.h"

namespace navcore {
namespace {

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

size_t base64_decode(std::string_view text, uint8_t* buffer, size_t buf_len) {
    uint8_t* p = buffer;
    auto put = [&](uint32_t byte) {
        NAVCORE_ASSERT(p != buffer + buf_len);
        *p++ = static_cast<uint8_t>(byte);
    };
    uint32_t group = 0;
    int count = 0;
    for (char c : text) {
        int v = sextet(c);
        if (v < 0) break;  // '=' padding or anything else ends the data
        group = group << 6 | static_cast<uint32_t>(v);
        if (++count == 4) {
            put(group >> 16);
            put(group >> 8 & 0xff);
            put(group & 0xff);
            group = 0;
            count = 0;
        }
    }
    // Two leftover sextets hold 12 bits, which is one byte plus 4 spare bits. Three hold 18 bits,
    // which is two bytes. For "QQ", group is 16<<6|16 = 0x410, and 0x410>>4 gives the byte 0x41. A
    // single leftover sextet is dropped.
    if (count == 2) {
        put(group >> 4);
    } else if (count == 3) {
        put(group >> 10);
        put(group >> 2 & 0xff);
    }
    return static_cast<size_t>(p - buffer);
}

}  // namespace navcore
