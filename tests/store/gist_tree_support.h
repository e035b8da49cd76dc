/*
 * Test helpers for trees built by the map writer. Tree_db keeps a writer-made database image;
 * open() copies its bytes into an in-memory file and opens a pager over that copy, so every page
 * must be written into the image first. fetch_all drains one search through a cursor into owned
 * copies of each key and data, and the remaining helpers pack and unpack native doubles and
 * little-endian 32-bit values.
 */
#pragma once
// Trees built by the map writer into an in-memory database, opened through
// a real pager, and searched to the end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mapbuild/db_image.h"
#include "mapbuild/gist_tree_builder.h"
#include "mapbuild/memory_file.h"
#include "navcore/store2/gist/gist_index.h"
#include "navcore/store2/store_pager.h"

namespace navtest {

struct Tree_db {
    mapbuild::Db_image image;
    std::shared_ptr<std::string> bytes;
    std::unique_ptr<navcore::Store2_pager> pager;
    std::uint32_t db = 0;

    explicit Tree_db(std::uint32_t page_size = 8192) : image(mapbuild::make_metadata_db("{}", page_size)) {}

    void open() {
        // Takes a snapshot of the image, so pages changed after open() are not seen by the pager.
        bytes = std::make_shared<std::string>(image.bytes());
        pager = std::make_unique<navcore::Store2_pager>(
            navcore::Store2_pager::Options{mapbuild::memory_file_factory(bytes), [](unsigned) {}});
        db = pager->open("tree.ndb", false);
    }
};

struct Result {
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> data;
    bool operator==(const Result&) const = default;
};

// Every result of one search; fails the test on any code other than RCOK.
inline std::vector<Result> fetch_all(navcore::Gist_index& index, const navcore::Gist_query& query, int k = 0,
                                     int io = 0) {
    navcore::Gist_cursor cursor;
    std::vector<Result> results;
    EXPECT_EQ(index.fetch_init(cursor, query, k, io), navcore::RCOK);
    for (;;) {
        const std::uint8_t *key = nullptr, *data = nullptr;
        std::uint32_t klen = 0, dlen = 0;
        bool eof = false;
        navcore::Gist_rc rc = index.fetch_buf(cursor, key, klen, data, dlen, eof);
        EXPECT_EQ(rc, navcore::RCOK);
        // Ends on the first error as well as at the end, so a failing fetch cannot loop forever.
        if (rc != navcore::RCOK || eof) break;
        // Keys and data are copied out of the buffers that fetch_buf hands back.
        results.push_back({{key, key + klen}, {data, data + dlen}});
    }
    // A cursor that has reached the end is expected to have closed itself.
    EXPECT_FALSE(cursor.is_open());
    return results;
}

inline std::vector<std::uint8_t> doubles(std::initializer_list<double> values) {
    std::vector<std::uint8_t> b(values.size() * 8);
    std::memcpy(b.data(), values.begin(), b.size());
    return b;
}

inline double double_at(const std::vector<std::uint8_t>& key, int i) {
    double d;
    std::memcpy(&d, key.data() + 8 * i, 8);
    return d;
}

inline std::int32_t data_value(const std::vector<std::uint8_t>& data) {
    // Reads the first four bytes as a little-endian value. The top byte is widened to unsigned
    // before shifting by 24 so that a set high bit does not overflow int; data shorter than four
    // bytes is not handled.
    return std::int32_t(data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24);
}

}  // namespace navtest
