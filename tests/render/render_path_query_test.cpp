// The render path query over R-tree leaves made by hand: which page
// records it delivers and how.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dataset/town_fixture.h"
#include "mapbuild/gist_tree_builder.h"
#include "navcore/render/render_path_query.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/sp_index.h"
#include "navcore/store2/store_pager.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;

// A leaf entry over (0..10, 0..10) for page 8 with the given layer numbers
// (-1: none); `count` overrides the entry count written.
mapbuild::Gist_leaf_entry leaf(std::vector<int32_t> layers, int64_t count = -1) {
    mapbuild::Gist_leaf_entry e;
    for (double v : {0.0, 10.0, 0.0, 10.0}) {
        uint8_t b[8];
        std::memcpy(b, &v, 8);
        e.key.insert(e.key.end(), b, b + 8);
    }
    std::vector<uint32_t> words = {0x4000008, count < 0 ? uint32_t(layers.size()) : uint32_t(count)};
    for (int32_t layer : layers) words.insert(words.end(), {uint32_t(layer), 0, 0});
    e.data.assign(reinterpret_cast<uint8_t*>(words.data()), reinterpret_cast<uint8_t*>(words.data() + words.size()));
    return e;
}

struct Query_run {
    std::vector<uint8_t> payload = std::vector<uint8_t>(65536);
    std::vector<uint32_t> offsets;
    std::vector<Map_rect> rects;
    int32_t items = 0;

    uint32_t count_at(size_t i) const {
        uint32_t v;
        std::memcpy(&v, payload.data() + offsets[i] + 4, 4);
        return v;
    }
    int32_t layer_at(size_t i, uint32_t e) const {
        int32_t v;
        std::memcpy(&v, payload.data() + offsets[i] + 8 + 12 * e, 4);
        return v;
    }
};

Query_run run(navtest::Dataset_fixture& f, uint32_t db, const std::set<obj_id>& layers) {
    Query_run r;
    Payload_sink sink{&r.payload, &r.offsets, &r.rects, 0};
    Spatial_query query(0, 0, 10, 10);
    r.items = query_paths(f.dataset->sp_index(), query, {db}, layers, sink, true, nullptr);
    return r;
}

TEST(RenderPathQuery, RecordsKeptWholePassedOverOrRefused) {
    mapbuild::Db_image image = mapbuild::make_metadata_db("{}");
    image.set_page_kind(8, Store2_page::tag_map_block);
    mapbuild::build_rtree(image, 2, 2, false,
                          {leaf({}), leaf({1}, 1000000), leaf({5, 6, 7}), leaf({-1}), leaf({5})});
    navtest::Dataset_fixture f;
    const uint32_t db = f.open("a.ndb", image);
    f.dataset->register_db(db);
    navtest::LogCapture log;
    // Layer 7 of the database: only the record whose third entry it is.
    Query_run known = run(f, db, {make_integral_obj_id(o_layer, db, 7)});
    EXPECT_EQ(known.items, 5);
    ASSERT_EQ(known.offsets.size(), 1u);
    EXPECT_EQ(known.count_at(0), 3u);
    EXPECT_EQ(known.layer_at(0, 0), 5);
    EXPECT_EQ(known.layer_at(0, 2), 7);
    EXPECT_TRUE(f.dataset->sp_index().seen_pages().contains(make_page_id(db, 8)));
    EXPECT_TRUE(log.contains("fetch_path_set(): page record of 1000000 entries does not fit its item"));
    // A layer the database does not know is id 0 in its set: then the
    // record of an entry without a layer is accepted too.
    Query_run unknown = run(f, db, {make_layer_obj_id(40, 0)});
    ASSERT_EQ(unknown.offsets.size(), 1u);
    EXPECT_EQ(unknown.layer_at(0, 0), -1);
}

}  // namespace
