// The track file's bytes: the header, names in their 64-byte field, the box
// list and the point blocks, and files damaged in every way the reader
// must survive.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/app_directory_guard.h"
#include "zozodi/bookmarks/TrackFile.h"

namespace tracktest {
namespace {

using namespace zozodi;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Little-endian, low byte first: le32(1234567), that is 0x0012D687, gives 87 D6 12 00, the bytes
// the golden header expects for the length field.
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

CTrackInfo sampleInfo() {
    CTrackInfo info;
    info.name = CString("Drive");
    info.colour = {1.0f, 0.5f, 0.0f, 1.0f};
    info.start.set(2026, 12, 13, 2, 27, 34);
    info.length = 1234.5678;
    info.durationSeconds = 3723;
    info.box = {10, -20, 30, 40};
    return info;
}

class TrackFormat : public testing::Test {
protected:
    // Writes the bytes straight into the temporary folder but returns only the bare name. The
    // track readers are then given that relative CPath and find the file because appDir points the
    // application directory at the same folder.
    CPath write(const std::string& name, const Bytes& bytes) {
        std::ofstream out(dir.path() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return CPath(name.c_str());
    }
    Bytes read(const std::string& name) {
        const std::string text = navtest::read_text(dir.path() / name);
        return Bytes(text.begin(), text.end());
    }
    navtest::TempDir dir;
    // It is declared after dir, so it is built once the temporary folder exists and can take its
    // path.
    navtest::AppDirectoryGuard appDir{dir.str()};
};

// Byte 0 holds the version and bytes 2 to 3 the magic. Bytes 4 to 19 hold the box as four int32
// values, 20 the length, 24 the duration and 28 the 64-byte name field. The start time follows at
// 96 and the colour word at 104, and every other byte stays zero.
TEST_F(TrackFormat, TheHeaderHasItsGoldenBytesAndReadsBack) {
    uint8_t header[kTrackFileHeaderBytes];
    packTrackInfo(sampleInfo(), header);
    Bytes expected(kTrackFileHeaderBytes, 0);
    expected[0] = 4;
    expected[2] = 0xBA;
    expected[3] = 0xDA;
    auto put = [&](size_t at, const Bytes& b) { std::copy(b.begin(), b.end(), expected.begin() + long(at)); };
    put(4, le32(10));
    put(8, le32(uint32_t(-20)));
    put(12, le32(30));
    put(16, le32(40));
    put(20, le32(1234567));
    put(24, le32(3723));
    put(28, {'D', 'r', 'i', 'v', 'e'});
    CDateTime start;
    start.set(2026, 12, 13, 2, 27, 34);
    const int64_t seconds = start.toUnixTime();
    // The start is a 64-bit Unix time split into two little-endian halves, low word at 96 and high
    // word at 100.
    put(96, le32(uint32_t(seconds)));
    put(100, le32(uint32_t(uint64_t(seconds) >> 32)));
    // The colour word holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Alpha has
    // no byte here, yet it still reads back as 1.0 below.
    put(104, {0x00, 0x7F, 0xFF, 0x00});  // 0x00FF7F00: FF 7F 00
    EXPECT_EQ(Bytes(header, header + kTrackFileHeaderBytes), expected);

    CTrackInfo back;
    ASSERT_TRUE(unpackTrackInfo(header, sizeof header, back));
    EXPECT_EQ(back.name, "Drive");
    EXPECT_EQ(back.colour.red, 1.0f);
    EXPECT_NEAR(back.colour.green, 0.498, 0.001);
    EXPECT_EQ(back.colour.blue, 0.0f);
    EXPECT_EQ(back.colour.alpha, 1.0f);
    EXPECT_DOUBLE_EQ(back.length, 1234.567);
    EXPECT_EQ(back.durationSeconds, 3723);
    EXPECT_EQ(back.start, start);
    EXPECT_EQ(back.box, (MapRect{10, -20, 30, 40}));
}

// Values outside a field's range clamp instead of wrapping. The length 5e9 m is 5e12 thousandths
// and the duration 2^40 s, so both become 0xFFFFFFFF, and negative inputs become 0. Colour
// channels clamp to 0..255: 2.0 gives FF, -1.0 gives 00 and 0.25 gives 63, because 63.75 is
// truncated.
TEST_F(TrackFormat, FieldsOutOfTheirRangeSaturate) {
    struct Case {
        const char* what;
        double length;
        int64_t duration;
        TrackColour colour;
        uint32_t lengthField, durationField, colourWord;
    };
    const Case cases[] = {
        {"too long", 5e9, int64_t(1) << 40, {2.0f, -1.0f, 0.25f, 1.0f}, 4294967295u, 4294967295u, 0xFF0000u | 63u},
        {"negative", -3.0, -5, {0.0f, 1.0f, 1.0f, 0.0f}, 0u, 0u, 0x00FFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTrackInfo info;
        info.length = c.length;
        info.durationSeconds = c.duration;
        info.colour = c.colour;
        uint8_t header[kTrackFileHeaderBytes];
        packTrackInfo(info, header);
        EXPECT_EQ(Bytes(header + 20, header + 24), le32(c.lengthField));
        EXPECT_EQ(Bytes(header + 24, header + 28), le32(c.durationField));
        EXPECT_EQ(Bytes(header + 104, header + 108), le32(c.colourWord));
    }
}

// The name field keeps at most 63 bytes, so a zero always ends it within the 64. A character is
// never split: the 32 two-byte characters keep 31 of them (62 bytes), since the 32nd would fill
// bytes 62 to 63. A three-byte character starting at byte 62 is dropped whole, which leaves 62
// bytes.
TEST_F(TrackFormat, ANameAlwaysKeepsItsZeroAndWholeCharactersInItsField) {
    const std::string cyrillic32 = [] {
        std::string s;
        for (int i = 0; i < 32; ++i) s += "\xD0\x96";  // Zhe, two bytes
        return s;
    }();
    struct Case {
        const char* what;
        std::string name;
        std::string stored;
    };
    const Case cases[] = {
        {"63 bytes", std::string(63, 'a'), std::string(63, 'a')},
        {"64 bytes", std::string(64, 'b'), std::string(63, 'b')},
        {"70 bytes", std::string(70, 'c'), std::string(63, 'c')},
        {"32 Cyrillic characters", cyrillic32, cyrillic32.substr(0, 62)},
        {"a character across byte 63", std::string(62, 'd') + "\xE2\x82\xAC", std::string(62, 'd')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTrackInfo info;
        info.name = CString(c.name.c_str());
        uint8_t header[kTrackFileHeaderBytes];
        packTrackInfo(info, header);
        const char* field = reinterpret_cast<const char*>(header + 28);
        // strnlen stops at 64 only when the field has no zero, so a result below 64 proves the
        // terminator is inside the field.
        EXPECT_LT(strnlen(field, kTrackFileNameBytes), kTrackFileNameBytes) << "a zero within the field";
        EXPECT_EQ(std::string(field), c.stored);
        CTrackInfo back;
        ASSERT_TRUE(unpackTrackInfo(header, sizeof header, back));
        EXPECT_EQ(back.name.str(), c.stored);
    }
}

// Each case packs an empty info and then overwrites all 64 name bytes, so no zero follows the
// name.
TEST_F(TrackFormat, NamesWrittenWithoutTheirZeroStillRead) {
    // The earlier rule stored the first 64 bytes, possibly cut inside a
    // character: the reader keeps the whole characters.
    struct Case {
        const char* what;
        std::string field;  // 64 bytes
        std::string read;
    };
    // Without a zero the reader still takes all 64 plain bytes. It drops a trailing partial
    // character, the lone lead byte at 63, and yields an empty name when the bytes are not UTF-8.
    const Case cases[] = {
        {"64 plain bytes", std::string(64, 'x'), std::string(64, 'x')},
        {"cut inside a character", std::string(63, 'y') + "\xD0", std::string(63, 'y')},
        {"not UTF-8 at all", "\xFF\xFE" + std::string(62, 'z'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t header[kTrackFileHeaderBytes];
        packTrackInfo(CTrackInfo{}, header);
        std::memcpy(header + 28, c.field.data(), 64);
        CTrackInfo back;
        ASSERT_TRUE(unpackTrackInfo(header, sizeof header, back));
        EXPECT_EQ(back.name.str(), c.read);
    }
}

// Ten points fit in one point block, so the file is the header block plus one point block: two
// blocks of 4096 bytes, 8192 in all.
TEST_F(TrackFormat, ASegmentOfTenPointsMakesAFileOfTwoBlocks) {
    CTrackSegment segment;
    for (int i = 1; i <= 10; ++i)
        segment.points.push_back({1000 * i, -2000 * i, 1797215254 + i, uint16_t(100 * i), uint8_t(40 + i)});
    CTrackBox box{1000, -20000, 10000, -2000};
    CString error;
    ASSERT_TRUE(writeTrackFileAtomically(
        CPath("t.trk"), sampleInfo(), {box},
        [&](size_t, uint8_t* out) {
            packTrackSegment(segment, out);
            return true;
        },
        &error))
        << error.c_str();
    const Bytes bytes = read("t.trk");
    ASSERT_EQ(bytes.size(), 8192u);
    // A finished atomic write leaves no temporary file beside the track.
    EXPECT_FALSE(fs::exists(dir.path() / "t.trk.tmp"));
    // The single box is stored at 112 as minX, minY, maxX, maxY, each a little-endian int32.
    EXPECT_EQ(Bytes(bytes.begin() + 112, bytes.begin() + 128),
              [&] {
                  Bytes b;
                  for (int32_t v : {box.minX, box.minY, box.maxX, box.maxY})
                      for (uint8_t x : le32(uint32_t(v))) b.push_back(x);
                  return b;
              }());
    // After the one box the rest of the first block, up to the first point block at 4096, is zero.
    // That zero box is what ends the box list when it is read.
    EXPECT_TRUE(std::all_of(bytes.begin() + 128, bytes.begin() + 4096, [](uint8_t b) { return b == 0; }));
    // Ten 19-byte point records fill 190 bytes at the start of the point block, and the rest of
    // the block is zero padding.
    EXPECT_TRUE(std::all_of(bytes.begin() + 4096 + 190, bytes.end(), [](uint8_t b) { return b == 0; }));
    // The first point's record.
    uint8_t record[kTrackFilePointBytes];
    packTrackPoint(segment.points[0], record);
    EXPECT_EQ(Bytes(bytes.begin() + 4096, bytes.begin() + 4096 + 19), Bytes(record, record + 19));
    EXPECT_EQ(unpackTrackPoint(record), segment.points[0]);

    std::vector<CTrackSegment> back;
    ASSERT_TRUE(readTrackSegments(back, CPath("t.trk")));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].points, segment.points);
    std::vector<CTrackBox> boxes;
    ASSERT_TRUE(readTrackBoxes(boxes, CPath("t.trk")));
    EXPECT_EQ(boxes, std::vector<CTrackBox>{box});
}

// Only readTrackInfo rejects a file. The box and segment readers return true on every case here,
// giving whatever bounded part they could read, possibly nothing.
TEST_F(TrackFormat, DamagedFilesReadBoundedOrNotAtAll) {
    uint8_t good[kTrackFileHeaderBytes];
    packTrackInfo(sampleInfo(), good);
    const Bytes header(good, good + kTrackFileHeaderBytes);
    // Builds a file of a given number of 4096-byte blocks, at least as large as the header, with a
    // good header. The first boxes entries are nonzero boxes whose four fields all hold i + 1,
    // starting at byte 112 and 16 bytes apart.
    auto file = [&](size_t blocks, size_t boxes) {
        Bytes b(blocks * kTrackFileBlockBytes, 0);
        if (b.size() < header.size()) b.resize(header.size());
        std::copy(header.begin(), header.end(), b.begin());
        for (size_t i = 0; i < boxes; ++i) {
            const Bytes box = le32(uint32_t(i + 1));
            for (int k = 0; k < 4; ++k) std::copy(box.begin(), box.end(), b.begin() + long(112 + 16 * i + 4 * k));
        }
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool readable;
        size_t boxes;
    };
    Bytes badVersion = file(1, 0), badMagic = file(1, 0), noZero = file(1, 0);
    badVersion[0] = 3;
    badMagic[3] = 0xDB;
    std::fill(noZero.begin() + 28, noZero.begin() + 92, uint8_t('n'));
    // The box list runs from 112 to the first point block at 4096, room for (4096 - 112) / 16 =
    // 249 boxes. With 250 point blocks the last block has no box, so 249 boxes are read.
    Bytes full250 = file(251, kTrackFileMaxBoxes);  // a 250th point block beyond the box list's room
    // A 111-byte file still reads as a track with no boxes. With 3 blocks only 2 point blocks
    // exist, so 2 of the 7 boxes are kept. A zero second box cuts the list to 1.
    const Case cases[] = {
        {"0 bytes", {}, false, 0},
        {"111 bytes", Bytes(header.begin(), header.begin() + 111), true, 0},
        {"bad version", badVersion, false, 0},
        {"bad magic", badMagic, false, 0},
        {"boxes beyond the file's blocks", file(3, 7), true, 2},
        {"a name without a zero", noZero, true, 0},
        {"250 blocks", full250, true, 249},
        {"a box of zeros ends the list", [&] {
             Bytes b = file(4, 3);
             std::fill(b.begin() + 112 + 16, b.begin() + 112 + 32, 0);
             return b;
         }(), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CPath path = write("damaged.trk", c.bytes);
        CTrackInfo info;
        EXPECT_EQ(readTrackInfo(info, path), c.readable);
        std::vector<CTrackBox> boxes;
        EXPECT_TRUE(readTrackBoxes(boxes, path));
        if (c.readable) {
            EXPECT_EQ(boxes.size(), c.boxes);
        }
        std::vector<CTrackSegment> segments;
        EXPECT_TRUE(readTrackSegments(segments, path));
        // However damaged the file, the number of segments read never exceeds the box list's room.
        EXPECT_LE(segments.size(), kTrackFileMaxBoxes);
        if (std::string(c.what) == "a name without a zero") {
            EXPECT_EQ(info.name.str(), std::string(64, 'n'));
        }
    }
    // A single-point (degenerate) box in the middle does not end the list.
    Bytes degenerate = file(4, 3);
    std::fill(degenerate.begin() + 112 + 16, degenerate.begin() + 112 + 32, 0);
    for (int k = 0; k < 4; ++k) {
        const Bytes v = le32(77);
        std::copy(v.begin(), v.end(), degenerate.begin() + long(112 + 16 + 4 * k));
    }
    std::vector<CTrackBox> boxes;
    ASSERT_TRUE(readTrackBoxes(boxes, write("degenerate.trk", degenerate)));
    EXPECT_EQ(boxes.size(), 3u);
    CTrackInfo info;
    EXPECT_FALSE(readTrackInfo(info, CPath("missing.trk")));
}

// 215 points fill a segment. map_rect_contains includes the max edge, so x = 10 is inside and 11
// is not. A default MapRect contains nothing, not even (0, 0), and union with it returns the other
// rect unchanged.
TEST_F(TrackFormat, SegmentsFillAtTwoHundredFifteenPointsAndRectsCombine) {
    CTrackSegment s;
    s.points.resize(214);
    EXPECT_FALSE(isTrackSegmentFull(s));
    s.points.resize(215);
    EXPECT_TRUE(isTrackSegmentFull(s));
    EXPECT_TRUE(map_rect_contains({0, 0, 10, 10}, 10, 0));
    EXPECT_FALSE(map_rect_contains({0, 0, 10, 10}, 11, 0));
    EXPECT_FALSE(map_rect_contains(MapRect{}, 0, 0));
    EXPECT_EQ(map_rect_union(MapRect{}, {1, 2, 3, 4}), (MapRect{1, 2, 3, 4}));
    EXPECT_EQ(map_rect_union({5, 5, 6, 6}, {1, 2, 3, 4}), (MapRect{1, 2, 6, 6}));
}

}  // namespace
}  // namespace tracktest
