/*
 * Reads the fixed 18-byte jam header field by field from little-endian bytes, so the result
 * depends on neither the host's byte order nor struct padding.
 */
#include "zozodi/online/JamFile.h"

namespace zozodi {

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

bool readJamHeader(const uint8_t* data, size_t size, JamFileHeader& header) {
    // A short buffer leaves header untouched.
    if (size < kJamHeaderBytes) return false;
    header.sign = le16(data);
    header.version = data[2];
    header.time = le32(data + 3);
    header.points = data[7];
    header.color = data[8];
    header.full = data[9];
    header.crc32 = le32(data + 10);
    header.count = le32(data + 14);
    return true;
}

}  // namespace zozodi
