/*
 * Encodes track fixes into 16-byte little-endian records and packs them behind a header. add
 * encodes each fix at once, so the buffer holds finished bytes and drops the oldest when full.
 * pack copies the records in order behind a zeroed header and empties the buffer. stampTrackPacket
 * writes the stamp into a packed packet afterwards.
 */
#include "zozodi/online/TrackPacket.h"

namespace zozodi {

namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Truncation toward zero that never overflows (an out-of-range value is
// clamped rather than undefined).
int32_t toInt32(float v) {
    // NaN is the only value unequal to itself; it gives 0.
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    // -2147483648 is exactly INT32_MIN, so that value and anything below it give INT32_MIN.
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

uint32_t toUint32(double v) {
    // NaN, zero and negative values give 0; a heading of -5 is stored as 0.
    if (!(v == v) || v <= 0) return 0;
    if (v >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

}  // namespace

int32_t trackAngle(double radians) {
    const float degreesPerRadian = 57.2957763671875f;  // the bits 0x42652EE0
    const float degrees = static_cast<float>(radians) * degreesPerRadian;
    // The product stays in single precision. Angles beyond about ±2147.48 degrees clamp to the
    // int32 limits.
    return toInt32(degrees * 1000000.0f);
}

void encodeTrackRecord(const TrackFix& fix, uint8_t* out) {
    out[0] = 0;
    // A negative angle is stored as its two's-complement bits.
    put32(out + 1, static_cast<uint32_t>(trackAngle(fix.latitude)));
    put32(out + 5, static_cast<uint32_t>(trackAngle(fix.longitude)));
    put16(out + 9, static_cast<uint16_t>(toUint32(fix.heading)));
    put32(out + 11, static_cast<uint32_t>(fix.unixTime));
    // m/s to km/h: 10 m/s gives 36. Only the low 8 bits are kept, so 300 km/h is stored as 44.
    out[15] = static_cast<uint8_t>(toUint32(fix.speed * 3.6));
}

void TrackBuffer::add(const TrackFix& fix) {
    std::array<uint8_t, kTrackRecordBytes> record;
    encodeTrackRecord(fix, record.data());
    // A full buffer drops its oldest record before the new one is appended.
    if (m_Records.size() == kTrackMaxRecords) m_Records.pop_front();
    m_Records.push_back(record);
}

std::vector<uint8_t> TrackBuffer::pack() {
    // The packet is zero-filled, so the unset header bytes are 0 and the stamp stays 0 until
    // stampTrackPacket.
    std::vector<uint8_t> packet(kTrackHeaderBytes + m_Records.size() * kTrackRecordBytes, 0);
    // Written little-endian: the bytes are BA AD, with version 3 at byte 2 and the count at bytes
    // 4 to 7.
    put16(packet.data(), 0xADBA);
    packet[2] = 3;
    put32(packet.data() + 4, static_cast<uint32_t>(m_Records.size()));
    size_t at = kTrackHeaderBytes;
    for (const auto& r : m_Records) {
        std::copy(r.begin(), r.end(), packet.begin() + static_cast<std::ptrdiff_t>(at));
        at += kTrackRecordBytes;
    }
    m_Records.clear();
    return packet;
}

void stampTrackPacket(std::vector<uint8_t>& packet, uint32_t stamp) {
    // A packet shorter than a header is left unchanged.
    if (packet.size() >= kTrackHeaderBytes) put32(packet.data() + 12, stamp);
}

}  // namespace zozodi
