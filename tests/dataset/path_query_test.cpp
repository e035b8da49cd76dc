// Path queries over the two-database town: merge order, layer filtering,
// refused pages, the end of a query, damaged leaves, concurrent queries.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "dataset/town_fixture.h"
#include "mapbuild/gist_tree_builder.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/sp_index.h"
#include "navcore/store2/store_pager.h"

using namespace navcore;

namespace {

struct Handed_page {
    Page_id page;
    Map_rect box;
    friend bool operator==(const Handed_page&, const Handed_page&) = default;
};

// Drives a query to its end with a processor that records each page, bumps the query's counter and
// accepts. Afterwards the query must report done, and its counter must equal the number of pages
// handed out, which shows the counter argument is the query's own.
std::vector<Page_id> run(Path_query& query) {
    std::vector<Page_id> pages;
    while (query.step([&](const uint8_t*, uint32_t, Page_id page, const Map_rect&, uint64_t, int32_t& counter) {
        pages.push_back(page);
        ++counter;
        return true;
    })) {
    }
    EXPECT_TRUE(query.done());
    EXPECT_EQ(query.counter, int32_t(pages.size()));
    return pages;
}

// Edges are inclusive, so rectangles that only touch along a border still count as overlapping.
bool overlaps(const Map_rect& a, const Map_rect& b) {
    return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// The pages of each database (in database order, each database's pages as
// a set) that hold a path of a layer named in `layers` and whose box meets
// the rectangle, from the writer's model.
std::vector<std::set<Page_id>> expected_pages(navtest::Town& town, const std::set<std::string>& layers,
                                              const Map_rect& rect) {
    // For each database, a page qualifies when at least one of its paths belongs to a named layer
    // and the union of the coarse boxes of all its paths, not only those paths, meets the
    // rectangle.
    std::vector<std::set<Page_id>> out;
    for (size_t i = 0; i < town.built.size(); ++i) {
        std::map<uint32_t, Map_rect> boxes;
        std::set<uint32_t> wanted;
        for (const auto& block : town.built[i].written.paths)
            for (const auto& list : block)
                for (const auto& path : list) {
                    // Each page's box starts as the empty box and widens by every path written to
                    // that page.
                    auto [it, fresh] = boxes.try_emplace(path.place.page_index, Map_rect::empty_box());
                    it->second.widen(path.coarse_box);
                    // The layer id is built from the database's slot and the path's item_index.
                    obj_id layer = make_integral_obj_id(o_layer, town.slots[i], path.place.item_index);
                    if (layers.count(town.f.dataset->layer_name(layer).c_str())) wanted.insert(path.place.page_index);
                }
        auto& pages = out.emplace_back();
        for (uint32_t index : wanted)
            if (overlaps(boxes[index], rect)) pages.insert(make_page_id(town.slots[i], index));
    }
    return out;
}

// Splits handed-out pages by database, checking that databases come one
// after the other in slot order.
std::vector<std::set<Page_id>> by_database(const std::vector<Page_id>& pages, const std::vector<uint32_t>& slots) {
    // current only moves forward. A page from an earlier slot that comes after a later slot's page
    // runs current past the end and fails the check. A page handed out twice fails the insert.
    std::vector<std::set<Page_id>> out(slots.size());
    size_t current = 0;
    for (Page_id page : pages) {
        while (current < slots.size() && page_id_db_slot(page) != slots[current]) ++current;
        EXPECT_LT(current, slots.size()) << "page " << std::hex << page << " out of merge order";
        if (current < slots.size()) EXPECT_TRUE(out[current].insert(page).second) << "page twice";
    }
    return out;
}

// Offsets are metres east and north of the origin at 37.6°E, 55.75°N, which is converted to
// radians first. Each offset is scaled by the scene's units per metre; for example, east0 of 1000
// gives o.x + 1000·k. The town argument is not used.
Map_rect town_rect(navtest::Town& town, double east0, double north0, double east1, double north1) {
    double k = mapbuild::scene_units_per_metre(navtest::town_scene());
    (void)town;
    auto o = geo_to_map_point(37.6 * M_PI / 180, 55.75 * M_PI / 180);
    return {int32_t(o.x + east0 * k), int32_t(o.y + north0 * k), int32_t(o.x + east1 * k), int32_t(o.y + north1 * k)};
}

TEST(Path_query, RectangleOverBothDatabasesInMergeOrderWithLayerFilter) {
    navtest::Town town;
    Global_dataset& d = *town.f.dataset;
    struct Case {
        std::set<std::string> layers;
        double e0, n0, e1, n1;
    } cases[] = {
        {{"road"}, -5000, -5000, 5000, 5000},
        {{"road", "building", "water"}, -5000, -5000, 5000, 5000},
        {{"building"}, 2300, 50, 2500, 200},  // only the suburb's house
        {{"poi"}, 600, -800, 800, -600},
        {{"road"}, 10000, 10000, 10100, 10100},  // nothing there
        {{"no such layer"}, -5000, -5000, 5000, 5000},
    };
    // Unknown layer names are dropped, so "no such layer" queries with an empty layer set and
    // expects no page in any database.
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.layers.begin() + " " + std::to_string(c.e0));
        std::set<obj_id> layers;
        for (const std::string& name : c.layers)
            if (obj_id id = d.find_layer_by_name(name)) layers.insert(id);
        Map_rect rect = town_rect(town, c.e0, c.n0, c.e1, c.n1);
        Spatial_query sink(rect.min_x, rect.min_y, rect.max_x, rect.max_y);
        Path_query query(d, false, sink, open_db_slots(d.pager()), layers);
        std::vector<Page_id> pages = run(query);
        EXPECT_EQ(by_database(pages, town.slots), expected_pages(town, c.layers, rect));
    }
    // After every query has finished, only one pin per open database is left.
    EXPECT_EQ(town.f.pager->pin_count(), town.slots.size());  // the dataset pages only
}

// A page the processor refuses is offered again on a later step before the query moves on.
TEST(Path_query, RefusedPageIsOfferedAgain) {
    navtest::Town town;
    Global_dataset& d = *town.f.dataset;
    Spatial_query sink(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    Path_query query(d, false, sink, open_db_slots(d.pager()), {d.find_layer_by_name("road")});
    std::vector<Page_id> offered, taken;
    int refusals = 0;
    auto processor = [&](const uint8_t*, uint32_t, Page_id page, const Map_rect&, uint64_t, int32_t&) {
        offered.push_back(page);
        // Every page is refused once before it is taken.
        if (offered.size() % 2 == 1) {
            ++refusals;
            return false;
        }
        taken.push_back(page);
        return true;
    };
    for (int guard = 0; guard < 1000 && !query.done(); ++guard)
        if (!query.step(processor) && !query.done()) EXPECT_EQ(offered.size() % 2, 1u);
    ASSERT_TRUE(query.done());
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(refusals, int(taken.size()));
    // Each taken page was offered twice in a row: first refused, then accepted.
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(offered[2 * i], offered[2 * i + 1]);
}

// A sink that gives every box the same priority and matches every entry. The next test uses it to
// check where a query stops against max_priority.
class Fixed_priority_sink final : public Query_sink {
public:
    Fixed_priority_sink(uint64_t priority, uint64_t max) : priority_(priority), max_(max) {}
    const Gist_query& make_query() override { return query_; }  // every entry
    uint64_t priority(const Map_rect&) const override { return priority_; }
    uint64_t max_priority() const override { return max_; }
    Map_rect bbox() const override { return {}; }

private:
    uint64_t priority_, max_;
    Rt_query query_;
};

TEST(Path_query, QueriesThatEndAtOnce) {
    navtest::Town town;
    Global_dataset& d = *town.f.dataset;
    std::set<obj_id> all = d.find_layers([](std::string_view, const Layer_record&) { return true; });
    int calls = 0;
    auto count = [&](const uint8_t*, uint32_t, Page_id, const Map_rect&, uint64_t, int32_t&) { return ++calls, true; };

    Spatial_query sink(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    // With no databases to search, the first step returns false and the query is done.
    Path_query no_databases(d, false, sink, {}, all);
    EXPECT_FALSE(no_databases.step(count));
    EXPECT_TRUE(no_databases.done());

    // The fixed priority 5 is above the maximum of 4, so the query ends without calling the
    // processor. At a maximum of 5 it runs.
    Fixed_priority_sink beyond(5, 4);
    Path_query stops(d, false, beyond, open_db_slots(d.pager()), all);
    EXPECT_FALSE(stops.step(count));
    EXPECT_TRUE(stops.done());
    EXPECT_EQ(calls, 0);

    Fixed_priority_sink within(5, 5);
    Path_query runs(d, false, within, open_db_slots(d.pager()), all);
    EXPECT_FALSE(run(runs).empty());
}

TEST(Path_query, DamagedLeavesAreSkipped) {
    // A database whose R-tree leaves hold a page count of 0, an entry count
    // beyond the data, and too little data.
    mapbuild::Db_image image = mapbuild::make_metadata_db("{}");
    // Page 8 is marked as a map block, the page that the leaf entries point to.
    image.set_page_kind(8, Store2_page::tag_map_block);
    // Builds a leaf entry whose key holds four doubles, 0, 10, 0 and 10, and whose data keeps the
    // first 8 bytes of the words plus `extra` more bytes.
    auto entry = [](uint32_t count, size_t extra) {
        mapbuild::Gist_leaf_entry e;
        for (double v : {0.0, 10.0, 0.0, 10.0}) {
            uint8_t b[8];
            std::memcpy(b, &v, 8);
            e.key.insert(e.key.end(), b, b + 8);
        }
        uint32_t words[] = {0x4000008, count, 0, 0, 0};
        e.data.assign(reinterpret_cast<uint8_t*>(words), reinterpret_cast<uint8_t*>(words) + 8 + extra);
        return e;
    };
    // Of the three entries, one has a count of 0, one has a count of 1000, and one has a count of
    // 1. Only the last is sound, so page 8 is handed out once.
    mapbuild::build_rtree(image, 2, 2, false, {entry(0, 0), entry(1000, 12), entry(1, 12)});
    navtest::Dataset_fixture f;
    uint32_t db = f.open("a.ndb", image);
    f.dataset->register_db(db);
    Spatial_query sink(0, 0, 10, 10);
    // The one sound entry has layer index 0.
    Path_query query(*f.dataset, false, sink, {db}, {make_integral_obj_id(o_layer, db, 0)});
    EXPECT_EQ(run(query), (std::vector<Page_id>{make_page_id(db, 8)}));
}

TEST(Sp_index, BoxStepGrowsFromIndexEntriesAlone) {
    navtest::Town town;
    Global_dataset& d = *town.f.dataset;
    std::set<obj_id> admin = d.find_layers(
        [](std::string_view name, const Layer_record&) { return admin_below_country_p(name); });
    // Only the two admin layers below country match the predicate.
    EXPECT_EQ(admin.size(), 2u);  // admin:city and admin:region

    Unique_lock lock(d.sp_index().mutex());
    Spatial_query everywhere(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    Path_query query(d, false, everywhere, open_db_slots(d.pager()), admin);
    Geo_bbox box;
    Page_id_set seen;
    // Each step widens the box from the index entries and records the pages it has seen, until
    // there are none left.
    while (grow_bbox_step(query, box, &seen)) {
    }
    // The region spans 3 km west to 6 km east of the origin.
    Map_rect region = town_rect(town, -3000, -3000, 6000, 3000);
    Geo_bbox expected = map_rect_to_geo_bbox(region.min_x, region.min_y, region.max_x, region.max_y);
    // Only three edges of the box are compared with the region's box.
    EXPECT_NEAR(box.min_lon, expected.min_lon, 1e-6);
    EXPECT_NEAR(box.max_lon, expected.max_lon, 1e-6);
    EXPECT_NEAR(box.max_lat, expected.max_lat, 1e-6);
    EXPECT_FALSE(seen.empty());

    Spatial_query nowhere(0, 0, 1, 1);
    Path_query empty(d, false, nowhere, open_db_slots(d.pager()), admin);
    Geo_bbox untouched;
    // With nothing in range, the step returns false and leaves the box empty, with min_lon still
    // at DBL_MAX.
    EXPECT_FALSE(grow_bbox_step(empty, untouched, nullptr));
    EXPECT_TRUE(untouched.empty());
    EXPECT_EQ(untouched.min_lon, DBL_MAX);

    // Matching ignores case. A name qualifies when it starts with "admin:" and is not a country; a
    // bare "admin" does not qualify.
    for (const char* name : {"admin:city major", "admin:region", "ADMIN:REGION"}) EXPECT_TRUE(admin_below_country_p(name));
    for (const char* name : {"admin:country", "ADMIN:COUNTRY", "road", "admin"}) EXPECT_FALSE(admin_below_country_p(name));
}

// Renderer, map matching and remote-control workers query the same
// databases at once; no query may unpin another's pages. Run under
// ThreadSanitizer too.
TEST(Path_query, ConcurrentQueriesOnOneDatabase) {
    navtest::Town town;
    Global_dataset& d = *town.f.dataset;
    std::set<obj_id> layers = d.find_layers([](std::string_view, const Layer_record&) { return true; });
    Map_rect rect = town_rect(town, -5000, -5000, 5000, 5000);
    std::vector<Page_id> reference;
    {
        Spatial_query sink(rect.min_x, rect.min_y, rect.max_x, rect.max_y);
        Path_query query(d, false, sink, open_db_slots(d.pager()), layers);
        reference = run(query);
    }
    ASSERT_FALSE(reference.empty());
    // Pins are counted after the reference run. Each of 8 threads then runs 20 queries, and the
    // count must come back to this value.
    uint32_t pins = town.f.pager->pin_count();
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                Spatial_query sink(rect.min_x, rect.min_y, rect.max_x, rect.max_y);
                Path_query query(d, false, sink, open_db_slots(d.pager()), layers);
                std::vector<Page_id> pages;
                // Read the pinned key of every item while others search.
                while (query.step([&](const uint8_t* data, uint32_t dlen, Page_id page, const Map_rect&, uint64_t,
                                      int32_t&) {
                    Path_leaf leaf;
                    // A leaf that fails to decode, or a page list that differs from the reference,
                    // counts as a mismatch.
                    if (!Path_leaf::decode(data, dlen, leaf)) ++mismatches;
                    pages.push_back(page);
                    return true;
                })) {
                }
                if (pages != reference) ++mismatches;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(town.f.pager->pin_count(), pins);
}

}  // namespace
