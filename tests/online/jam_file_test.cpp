// Jam files into the jam table: the header, both record kinds, the key rule,
// categories and weights, incremental and full tables, the checksum, and the
// two containers with their caps.
#include <gtest/gtest.h>

#include <lzma.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "navcore/store2/jam_table.h"
#include "support/jam_file_writer.h"
#include "zozodi/online/JamFileDecoders.h"
#include "zozodi/online/JamTableUpdate.h"

namespace {

using namespace zozodi;
using navcore::Jam_table;
using navtest::JamFileWriter;
using Entries = std::map<uint64_t, Jam_table::Value>;

// One direction's four bytes, in the order a table value holds them.
struct Dir {
    uint8_t state, speed, weight, level;
};
// The direction values the cases expect for a direction no record set.
constexpr Dir kNone{0, 0, 255, 0};

// Builds a table value from the two fixed leading fields, then direction 1's bytes, then direction
// 0's.
Jam_table::Value value(Dir d1, Dir d0) {
    return {1, 0, d1.state, d1.speed, d1.weight, d1.level, d0.state, d0.speed, d0.weight, d0.level};
}

// Keys missing from the table are left out of the result, so comparing it with the probe fails on
// any missing key as well as on any wrong value.
Entries entriesOf(const Jam_table& table, const Entries& probe) {
    // Jam_table has no iteration: read back the keys the case names, and the size.
    Entries out;
    for (const auto& [key, v] : probe)
        if (const Jam_table::Value* found = table.find(key)) out[key] = *found;
    return out;
}

// The table every case starts from: two entries of an earlier download.
navcore::Shared_ptr<Jam_table> baseTable() {
    navcore::Shared_ptr<Jam_table> t(new Jam_table);
    t->entry(5) = value({4, 20, 255, 2}, kNone);
    t->entry(100) = value({1, 50, 255, 1}, {4, 10, 255, 3});
    return t;
}

struct Applied {
    int status;
    navcore::Shared_ptr<Jam_table> table;
    JamUpdateState::Snapshot state;
    // Compared by pointer, so it is true only while the holder still publishes the very table it
    // started with.
    bool unchanged;  // the table is still the base table
};

// An earlier full file with time 111 goes into a scratch holder first, so the state already holds
// a header and a lastUpdate of 111. The case's file then goes into the holder of the base table. A
// refused file must leave 111 in place.
Applied apply(const std::string& file) {
    navcore::Jam_table_ref holder;
    const auto base = baseTable();
    holder.set(base);
    JamUpdateState state;
    // An earlier file left its header and time.
    JamFileWriter earlier;
    earlier.time = 111;
    earlier.full = 1;
    const std::string e = earlier.bytes();
    navcore::Jam_table_ref scratch;
    apply_jams(state, scratch, reinterpret_cast<const uint8_t*>(e.data()), e.size());
    const int status = apply_jams(state, holder, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    return {status, holder.get(), state.snapshot(), holder.get() == base};
}

// The cases show these rules. With sign 0xF0AD a wrong crc is accepted, but otherwise it gives
// status 4. Percent 50 gives weight 127, while 100 and 101 give 255. Version 6 keys are
// differences from the previous key, so 5 then 3 make keys 5 and 8. Categories 0 to 4 give state
// and level (1,1), (4,2), (4,3), (4,4) and (0,0), and 7 gives (0,0). A header of 18 bytes alone is
// accepted, 17 or 1 byte gives status 4, and an empty file gives 9.
TEST(JamFile, RecordsIntoTheTable) {
    struct Case {
        const char* what;
        std::string file;
        int status;
        Entries entries;   // the keys to read back and their values
        size_t size;       // entries in the published table
        int64_t lastUpdate;
    };
    std::vector<Case> cases;
    auto v5 = [] {
        JamFileWriter w;
        w.version = 5;
        w.time = 1000;
        return w;
    };
    auto v6 = [](uint8_t full) {
        JamFileWriter w;
        w.version = 6;
        w.full = full;
        w.time = 2000;
        return w;
    };
    {
        JamFileWriter w = v5();
        w.sign = 0xF0AD;
        w.crc = 0xDEADBEEF;
        w.key(7, 1, 30, 100, 1);
        cases.push_back({"sign F0AD with a wrong crc", w.bytes(), 0, {{7, value({4, 30, 255, 2}, kNone)}}, 1, 1000});
    }
    {
        JamFileWriter w = v5();
        w.crc = 0xDEADBEEF;
        w.key(7, 1, 30, 100, 1);
        cases.push_back({"wrong crc", w.bytes(), 4, {{5, value({4, 20, 255, 2}, kNone)}}, 2, 111});
    }
    {
        JamFileWriter w = v5();
        w.key(1, 1, 10, 50, 0).key(2, 1, 20, 100, 0).key(3, 1, 30, 101, 0);
        cases.push_back({"percent 50, 100, 101",
                         w.bytes(),
                         0,
                         {{1, value({1, 10, 127, 1}, kNone)},
                          {2, value({1, 20, 255, 1}, kNone)},
                          {3, value({1, 30, 255, 1}, kNone)}},
                         3,
                         1000});
    }
    {
        JamFileWriter w = v6(1);
        w.keyV6(5, true, 40, 0).keyV6(8, false, 41, 1);
        cases.push_back({"differences 5 and 3",
                         w.bytes(),
                         0,
                         {{5, value({1, 40, 255, 1}, kNone)}, {8, value(kNone, {4, 41, 255, 2})}},
                         2,
                         2000});
    }
    {
        JamFileWriter w = v6(1);
        // The second key needs a difference that crosses from the low 32 bits into the high word.
        w.keyV6(0xFFFFFFFFull, true, 1, 0).keyV6(0x100000000ull, true, 2, 0);
        cases.push_back({"a difference carries into the high word",
                         w.bytes(),
                         0,
                         {{0xFFFFFFFFull, value({1, 1, 255, 1}, kNone)}, {0x100000000ull, value({1, 2, 255, 1}, kNone)}},
                         2,
                         2000});
    }
    {
        JamFileWriter w = v5();
        w.raw(3, 0, std::string{1, 9, 100, 0});
        cases.push_back({"W0 3, W1 0", w.bytes(), 0, {{(1ull << 32) | 0x80000000ull, value({1, 9, 255, 1}, kNone)}},
                         1, 1000});
    }
    {
        JamFileWriter w = v5();
        w.key(1, 1, 10, 100, 0).key(2, 0, 20, 100, 0).key(3, 2, 30, 100, 0).key(4, 255, 40, 100, 0);
        cases.push_back({"version 5 direction byte: only 1 is direction 1",
                         w.bytes(),
                         0,
                         {{1, value({1, 10, 255, 1}, kNone)},
                          {2, value(kNone, {1, 20, 255, 1})},
                          {3, value(kNone, {1, 30, 255, 1})},
                          {4, value(kNone, {1, 40, 255, 1})}},
                         4,
                         1000});
    }
    {
        JamFileWriter w = v5();
        for (uint8_t c = 0; c <= 4; ++c) w.key(10 + c, 1, 60, 100, c);
        w.key(17, 1, 70, 100, 7);
        cases.push_back({"categories 0 to 4 and 7",
                         w.bytes(),
                         0,
                         {{10, value({1, 60, 255, 1}, kNone)},
                          {11, value({4, 60, 255, 2}, kNone)},
                          {12, value({4, 60, 255, 3}, kNone)},
                          {13, value({4, 60, 255, 4}, kNone)},
                          {14, value({0, 60, 255, 0}, kNone)},
                          {17, value({0, 70, 255, 0}, kNone)}},
                         6,
                         1000});
    }
    {
        JamFileWriter w = v6(0);
        w.keyV6Raw(5, 0x81, 33);   // category byte from 128 up: kept
        w.keyV6Raw(100, 0x08, 9);  // category 4 on direction 0: no jam
        // An incremental file keeps base entries it does not touch. Key 100 keeps its direction 1
        // from the base table and takes direction 0 from the file.
        cases.push_back({"version 6 incremental: current entries kept unless overwritten",
                         w.bytes(),
                         0,
                         {{5, value({4, 33, 255, 2}, kNone)}, {100, value({1, 50, 255, 1}, {0, 9, 255, 0})}},
                         2,
                         2000});
    }
    {
        JamFileWriter w = v6(1);
        w.keyV6(100, true, 9, 2);
        cases.push_back({"version 6 full", w.bytes(), 0, {{100, value({4, 9, 255, 3}, kNone)}}, 1, 2000});
    }
    {
        JamFileWriter w = v5();
        w.full = 0;
        w.key(100, 1, 9, 100, 2);
        cases.push_back({"version 5 ignores full", w.bytes(), 0, {{100, value({4, 9, 255, 3}, kNone)}}, 1, 1000});
    }
    {
        JamFileWriter w = v5();
        w.key(9, 1, 10, 100, 0).key(9, 0, 20, 100, 3).key(9, 1, 30, 100, 7);
        // Each direction takes the last record for its key: direction 1 ends with speed 30 and
        // direction 0 with category 3.
        cases.push_back({"a key met twice", w.bytes(), 0, {{9, value({1, 30, 255, 1}, {4, 20, 255, 4})}}, 1, 1000});
    }
    {
        JamFileWriter w = v6(1);
        w.keyV6(3, true, 12, 0).trailing(std::string(9, '\x7F'));
        cases.push_back({"a trailing fragment of 9 bytes", w.bytes(), 0, {{3, value({1, 12, 255, 1}, kNone)}}, 1,
                         2000});
    }
    {
        JamFileWriter w = v6(1);
        w.count = 1000;
        w.keyV6(3, true, 12, 0);
        cases.push_back({"a count that disagrees", w.bytes(), 0, {{3, value({1, 12, 255, 1}, kNone)}}, 1, 2000});
    }
    {
        JamFileWriter w = v6(1);
        cases.push_back({"18 bytes: a header and no records", w.bytes(), 0, {}, 0, 2000});
        cases.push_back({"17 bytes", w.bytes().substr(0, 17), 4, {{5, value({4, 20, 255, 2}, kNone)}}, 2, 111});
        cases.push_back({"1 byte", w.bytes().substr(0, 1), 4, {{5, value({4, 20, 255, 2}, kNone)}}, 2, 111});
        cases.push_back({"empty", std::string(), 9, {{5, value({4, 20, 255, 2}, kNone)}}, 2, 111});
    }
    // The returned status and the state's status must agree, and the published table is replaced
    // exactly when the status is 0.
    for (const Case& c : cases) {
        const Applied a = apply(c.file);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_EQ(a.state.status, c.status) << c.what;
        EXPECT_EQ(entriesOf(*a.table, c.entries), c.entries) << c.what;
        EXPECT_EQ(a.table->size(), c.size) << c.what;
        EXPECT_EQ(a.state.lastUpdate, c.lastUpdate) << c.what;
        EXPECT_EQ(a.unchanged, c.status != 0) << c.what;
        // The header copy holds the file's header whenever one fitted.
        JamFileHeader header;
        // When the file holds a full header, the state's copy must equal it. Otherwise the earlier
        // file's header, with time 111, stays.
        if (readJamHeader(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), header)) {
            EXPECT_EQ(a.state.lastHeader, header) << c.what;
        } else {
            EXPECT_EQ(a.state.lastHeader.time, 111u) << c.what;
        }
    }
}

// Everything after the header is zero bytes, so the file has exactly size bytes. size must be at
// least kJamHeaderBytes, or the subtraction wraps.
std::string jamFileOfSize(size_t size) {
    JamFileWriter w;
    w.full = 1;
    w.trailing(std::string(size - kJamHeaderBytes, '\0'));  // records of key difference 0
    return w.bytes();
}

// Counts liblzma's allocations and remembers the largest.
struct CountingAllocator {
    // Tracks the largest single request and the running total before handing the work to malloc.
    static void* alloc(void* self, size_t n, size_t size) {
        auto* me = static_cast<CountingAllocator*>(self);
        me->largest = std::max(me->largest, n * size);
        me->total += n * size;
        return std::malloc(n * size);
    }
    static void release(void*, void* p) { std::free(p); }
    // opaque points at this object, so a copy would still report to the original. The counter must
    // stay where it was made while liblzma uses the hooks.
    lzma_allocator hooks{alloc, release, this};
    size_t largest = 0;
    size_t total = 0;
};

// Each reply goes through both unpackers and then applyJamReply. Exactly kJamFileMaxBytes unpacks,
// one byte more is refused by both, and so is an lzma stream of unknown size or a truncated one.
// An uncompressed file is refused too. applyJamReply returns 0 when either unpacker accepts and 9
// otherwise.
TEST(JamFile, Containers) {
    JamFileWriter w;
    w.time = 5;
    // 500 records with keys 3, 6 … 1500; the direction alternates with k and the category runs
    // through k % 5.
    for (uint64_t k = 1; k <= 500; ++k) w.keyV6(k * 3, k % 2, uint8_t(k), uint8_t(k % 5));
    const std::string file = w.bytes();
    const std::string big = jamFileOfSize(kJamFileMaxBytes);
    const std::string tooBig = jamFileOfSize(kJamFileMaxBytes + 1);
    const std::string lzmaNoMarker = navtest::lzmaAloneBytes(file, false);
    const std::string gz = navtest::gzipBytes(file);
    struct Case {
        const char* what;
        std::string reply;
        bool lzma, gzip;
        size_t bytes;  // of the decoder that accepts
    };
    const Case cases[] = {
        {"lzma with end marker", navtest::lzmaAloneBytes(file, true), true, false, file.size()},
        {"lzma without end marker", lzmaNoMarker, true, false, file.size()},
        {"lzma of 4 MiB", navtest::lzmaAloneBytes(big, false), true, false, big.size()},
        {"lzma of 4 MiB + 1", navtest::lzmaAloneBytes(tooBig, true), false, false, 0},
        {"lzma size not given", navtest::lzmaAloneBytes(file, true, UINT64_MAX), false, false, 0},
        {"end marker before the declared size", navtest::lzmaAloneBytes(file, true, file.size() + 100), true, false,
         file.size()},
        {"truncated lzma", lzmaNoMarker.substr(0, lzmaNoMarker.size() - 20), false, false, 0},
        {"gzip", gz, false, true, file.size()},
        {"truncated gzip", gz.substr(0, gz.size() - 12), false, false, 0},
        {"gzip beyond 4 MiB", navtest::gzipBytes(tooBig), false, false, 0},
        {"gzip of 4 MiB", navtest::gzipBytes(big), false, true, big.size()},
        {"uncompressed jam file", file, false, false, 0},
        {"empty", std::string(), false, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(unpackLzma(c.reply, out), c.lzma) << c.what;
        if (c.lzma) {
            ASSERT_EQ(out.size(), c.bytes) << c.what;
        }
        std::vector<uint8_t> gout;
        EXPECT_EQ(unpackGzip(c.reply, gout), c.gzip) << c.what;
        if (c.gzip) {
            ASSERT_EQ(gout.size(), c.bytes) << c.what;
        }
        // A refused gzip leaves its output empty, even when it decoded part of the stream.
        if (!c.gzip) {
            EXPECT_TRUE(gout.empty()) << c.what;
        }
        if (c.lzma && c.bytes == file.size()) {
            EXPECT_EQ(std::string(out.begin(), out.end()), file) << c.what;
        }
        if (c.gzip && c.bytes == file.size()) {
            EXPECT_EQ(std::string(gout.begin(), gout.end()), file) << c.what;
        }

        navcore::Jam_table_ref holder;
        JamUpdateState state;
        const int status = applyJamReply(state, holder, c.reply);
        EXPECT_EQ(status, (c.lzma || c.gzip) ? 0 : 9) << c.what;
    }
}

// The lzma header claims a dictionary near 4 GiB. The decoder's largest single allocation must
// stay under 256 KiB, so that field cannot make it reserve the dictionary.
TEST(JamFile, LzmaHeaderCannotMakeTheDecoderAllocateItsDictionary) {
    JamFileWriter w;
    for (uint64_t k = 1; k <= 50; ++k) w.keyV6(k, true, 1, 0);
    const std::string file = w.bytes();
    CountingAllocator counter;
    std::vector<uint8_t> out;
    // 0xFFFFFFFF goes in as the header's dictionary size, while the data still decodes to the
    // exact file.
    ASSERT_TRUE(unpackLzma(navtest::lzmaAloneBytes(file, false, {}, 0xFFFFFFFFu), out, &counter.hooks));
    EXPECT_EQ(std::string(out.begin(), out.end()), file);
    EXPECT_GT(counter.largest, 0u);
    EXPECT_LT(counter.largest, 256u * 1024) << "a request near the header's 4 GiB dictionary";
}

// Two threads apply incremental files with disjoint keys to one holder, and both files' entries
// must survive: 2 base entries + 200 + 200 = 402. Twenty rounds give the threads more chances to
// interleave.
TEST(JamFile, TwoAppliersOnOneBaseKeepBothFilesEntries) {
    for (int round = 0; round < 20; ++round) {
        navcore::Jam_table_ref holder;
        holder.set(baseTable());
        JamUpdateState state;
        JamFileWriter a, b;
        a.full = b.full = 0;
        for (uint64_t k = 1000; k < 1200; ++k) a.keyV6(k, true, 5, 1);
        for (uint64_t k = 2000; k < 2200; ++k) b.keyV6(k, false, 6, 2);
        // Both files are gzip-packed, since applyJamReply refuses an uncompressed jam file.
        const std::string fa = navtest::gzipBytes(a.bytes()), fb = navtest::gzipBytes(b.bytes());
        std::thread ta([&] { EXPECT_EQ(applyJamReply(state, holder, fa), 0); });
        std::thread tb([&] { EXPECT_EQ(applyJamReply(state, holder, fb), 0); });
        ta.join();
        tb.join();
        const auto table = holder.get();
        EXPECT_EQ(table->size(), 2u + 200 + 200);
        // One key from each file's range and one from the base table must all be present.
        ASSERT_NE(table->find(1100), nullptr);
        ASSERT_NE(table->find(2100), nullptr);
        ASSERT_NE(table->find(100), nullptr);
    }
}

}  // namespace
