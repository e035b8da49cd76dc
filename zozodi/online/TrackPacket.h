#pragma once
// The track packet the track service receives (docs/online.md): a 16-byte
// header {BA AD, version 3, 0, count u32, 0 u16, 0, 0, stamp u32} and 16-byte
// records {0, latitude i32, longitude i32, course u16, time u32, speed u8},
// little-endian. Latitude and longitude are degrees × 1000000 computed in
// single precision with the constant 57.2957763671875; the course is the
// heading truncated; the speed km/h truncated, low 8 bits.
//
// A buffer keeps at most 256 records: beyond that the oldest go, so a packet
// always holds the newest 256, oldest first, with count 256.
#include <cstddef>
#include <cstdint>
#include <array>
#include <deque>
#include <vector>

namespace zozodi {

struct TrackFix {
    double latitude = 0;   // radians
    double longitude = 0;  // radians
    double heading = 0;    // as the fix carries it
    double speed = 0;      // m/s
    int64_t unixTime = 0;  // seconds since 1970
};

constexpr size_t kTrackHeaderBytes = 16;
constexpr size_t kTrackRecordBytes = 16;
constexpr size_t kTrackMaxRecords = 256;

// The 16 bytes of one record.
void encodeTrackRecord(const TrackFix& fix, uint8_t* out);
// Degrees × 1000000 as the packet stores them.
int32_t trackAngle(double radians);

class TrackBuffer {
public:
    void add(const TrackFix& fix);
    bool empty() const { return m_Records.empty(); }
    size_t count() const { return m_Records.size(); }
    // The packet of the buffer's records (stamp 0); the buffer is reset.
    std::vector<uint8_t> pack();
    void reset() { m_Records.clear(); }

private:
    std::deque<std::array<uint8_t, kTrackRecordBytes>> m_Records;
};

// Writes the stamp into packet bytes 12 to 15.
void stampTrackPacket(std::vector<uint8_t>& packet, uint32_t stamp);

}  // namespace zozodi
