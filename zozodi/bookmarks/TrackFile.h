#pragma once
// The track file (".trk"): 4096-byte blocks, little-endian, packed records.
// Block 0 holds the 112-byte header and the box list (one 16-byte box per
// segment, at most 249); block i + 1 holds the points of segment i (at most
// 215 records of 19 bytes, the rest zero). docs/track-format.md has the
// bytes.
//
// The records here are the in-memory form; the pack and unpack functions
// are the only code that knows the bytes. Readers take outside input: they
// never read outside the bytes they are given and bound every count.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "zozodi/base/CDateTime.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/CString.h"

namespace zozodi {

constexpr size_t kTrackFileBlockBytes = 4096;
constexpr size_t kTrackFileHeaderBytes = 112;
constexpr size_t kTrackFileBoxBytes = 16;
constexpr size_t kTrackFilePointBytes = 19;
constexpr size_t kTrackFileMaxBoxes = 249;            // (4096 - 112) / 16
constexpr size_t kTrackFileMaxSegmentPoints = 215;    // 4096 / 19
constexpr size_t kTrackFileNameBytes = 64;            // the field, terminator included
constexpr uint8_t kTrackFileVersion = 4;
constexpr uint16_t kTrackFileMagic = 0xDABA;

// A rectangle in map units; a new one is empty (minima above maxima).
struct MapRect {
    int32_t minX = std::numeric_limits<int32_t>::max();
    int32_t minY = std::numeric_limits<int32_t>::max();
    int32_t maxX = std::numeric_limits<int32_t>::min();
    int32_t maxY = std::numeric_limits<int32_t>::min();

    bool empty() const { return minX > maxX || minY > maxY; }
    friend bool operator==(const MapRect&, const MapRect&) = default;
};

// min x <= x <= max x and min y <= y <= max y.
bool map_rect_contains(const MapRect& rect, int32_t x, int32_t y);
// The smaller minima and larger maxima of both, each axis put in order.
MapRect map_rect_union(const MapRect& a, const MapRect& b);

// One recorded position.
struct CTrackPoint {
    int32_t x = 0;
    int32_t y = 0;
    int64_t time = 0;      // fix time, seconds since 1970 (UTC)
    uint16_t heading = 0;  // hundredths of a degree, 0 to 35999
    uint8_t speed = 0;     // km/h
    friend bool operator==(const CTrackPoint&, const CTrackPoint&) = default;
};

// The points of one block.
struct CTrackSegment {
    std::vector<CTrackPoint> points;
    // Set when the points are in the file as they are in memory.
    bool written = true;
};

// The box of one segment.
using CTrackBox = MapRect;

struct TrackColour {
    float red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const TrackColour&, const TrackColour&) = default;
};

// The header's data.
struct CTrackInfo {
    CString name;
    TrackColour colour;
    CDateTime start;            // local time of the start
    double length = 0;          // metres
    int64_t durationSeconds = 0;
    MapRect box;                // all points
};

// True when the segment already holds 215 points.
bool isTrackSegmentFull(const CTrackSegment& segment);

// Writes the 19-byte record; returns 19.
size_t packTrackPoint(const CTrackPoint& point, uint8_t* out);
CTrackPoint unpackTrackPoint(const uint8_t* in);

// 0x00RRGGBB; each component clamped to [0, 1] and times 255, fraction dropped.
uint32_t packTrackColour(const TrackColour& colour);
TrackColour unpackTrackColour(uint32_t word);

// The name as it goes into its field: cut at a character boundary to at
// most 63 bytes, so that the terminating zero always fits.
CString trackFieldName(const CString& name);

// The 112 header bytes. Length and duration saturate at their 32-bit fields.
void packTrackInfo(const CTrackInfo& info, uint8_t out[kTrackFileHeaderBytes]);
// From the first bytes of a file (fewer than 112 read as zero-padded);
// false for no bytes or another version or magic. The name is taken up to
// its zero within the field, and a tail that is not whole UTF-8 is dropped.
bool unpackTrackInfo(const uint8_t* bytes, size_t size, CTrackInfo& info);

// The box list of a file of `fileSize` bytes whose first `size` bytes are
// given: as many boxes as the file has point blocks (at most 249), ending
// early at an all-zero record.
std::vector<CTrackBox> unpackTrackBoxes(const uint8_t* bytes, size_t size, uint64_t fileSize);

// The points of one point block: records up to the first all-zero one.
std::vector<CTrackPoint> unpackTrackBlock(const uint8_t* block, size_t size);

// The 4096 bytes of a segment's block.
void packTrackSegment(const CTrackSegment& segment, uint8_t out[kTrackFileBlockBytes]);

// Readers over a file (device path). Anything but a regular file is
// refused without waiting for it; `why` gets the reason of a failure.
bool readTrackInfo(CTrackInfo& info, const CPath& path, CString* why = nullptr);
bool readTrackBoxes(std::vector<CTrackBox>& boxes, const CPath& path, CString* why = nullptr);
// Every point block of the file, one segment each (as many as the boxes).
bool readTrackSegments(std::vector<CTrackSegment>& segments, const CPath& path);

// Writes a whole track file: header, boxes, point blocks. `block(i, out)`
// fills the 4096 bytes of segment i and answers false when it cannot.
using TrackBlockSource = std::function<bool(size_t index, uint8_t* out)>;
// Writes the file through "<path>.tmp" renamed over it, with both synced:
// the file at `path` is always a whole old or a whole new version. False
// (with errno's text in `error`) when any step fails; the old file then
// stays as it was.
bool writeTrackFileAtomically(const CPath& path, const CTrackInfo& info, const std::vector<CTrackBox>& boxes,
                              const TrackBlockSource& block, CString* error);

}  // namespace zozodi
