#pragma once
// The jam file the traffic service sends (docs/online.md): an 18-byte
// header, then records until the end of the data. Little-endian, no padding.
//   0 sign u16 (0xF0AD: no checksum test)   2 version u8   3 time u32
//   7 points u8   8 color u8   9 full u8   10 crc32 u32 (of bytes 18..end)
//   14 count u32 (as the server wrote it; not used to bound the reading)
// Records below version 6 are 12 bytes {W0, W1, direction, speed, percent,
// category}; from version 6 they are 10 bytes {W0, W1, direction and
// category, speed}, and their keys are differences from the previous key.
#include <cstddef>
#include <cstdint>

namespace zozodi {

struct JamFileHeader {
    uint16_t sign = 0;
    uint8_t version = 0;
    uint32_t time = 0;
    uint8_t points = 0;
    uint8_t color = 0;
    uint8_t full = 0;
    uint32_t crc32 = 0;
    uint32_t count = 0;
    bool operator==(const JamFileHeader&) const = default;
};

constexpr size_t kJamHeaderBytes = 18;
constexpr uint16_t kJamSignWithoutCrc = 0xF0AD;
constexpr uint8_t kJamDeltaVersion = 6;
constexpr size_t kJamRecordBytesV5 = 12;
constexpr size_t kJamRecordBytesV6 = 10;
// The largest decoded jam file either container may give.
constexpr size_t kJamFileMaxBytes = 4u << 20;

// False when fewer than 18 bytes are given; reads nothing beyond them.
bool readJamHeader(const uint8_t* data, size_t size, JamFileHeader& header);

// The 64-bit edge key of a record's two words: high = W0 >> 1,
// low = W1 | (W0 & 1) << 31.
constexpr uint64_t jamEdgeKey(uint32_t w0, uint32_t w1) {
    const uint32_t high = w0 >> 1;
    const uint32_t low = w1 | ((w0 & 1u) << 31);
    return (uint64_t(high) << 32) | low;
}

// The category of a version-6 record's flag byte: the byte shifted right
// by one, sign-extended, so bytes from 128 up give a category above 4.
constexpr uint32_t jamV6Category(uint8_t flags) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(flags)) >> 1);
}

}  // namespace zozodi
