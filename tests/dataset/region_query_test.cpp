// Box reading of path records, the region query and its box cache, the
// enclosing regions of a point and the administrative extent of a database.
#include <gtest/gtest.h>

#include <cfloat>

#include "dataset/region_fixture.h"
#include "navcore/store2/enclosing_regions.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/sp_index.h"
#include "support/log_capture.h"

using namespace navcore;

namespace {

struct Recording_sink final : Region_sink {
    std::vector<obj_id> paths;
    size_t refuse_after = SIZE_MAX;
    bool add(obj_id path) override {
        if (paths.size() >= refuse_after) return false;
        paths.push_back(path);
        return true;
    }
};

size_t count_lines(const navtest::LogCapture& log, const std::string& text) {
    size_t n = 0;
    for (const std::string& line : log.lines()) n += line.find(text) != std::string::npos;
    return n;
}

std::vector<std::string> layer_names(Global_dataset& d, const std::vector<obj_id>& paths) {
    std::vector<std::string> out;
    for (obj_id p : paths)
        out.push_back(d.layer_name(d.to_global_id(make_layer_obj_id(obj_item_index(p), obj_db_slot(p) << 20))).c_str());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Region_query, BoxCacheFilledOncePerRegistrationAndFilteredByDatabase) {
    navtest::Region_map map;
    Global_dataset& d = *map.f.dataset;
    Sp_index& index = d.sp_index();
    std::set<obj_id> admin =
        d.find_layers([](std::string_view name, const Layer_record&) { return admin_area_layer_p(name); });
    EXPECT_EQ(admin.size(), 4u);  // the border layer is not an area
    Map_point o = map.origin;
    Spatial_query small(o.x - 5, o.y - 5, o.x + 5, o.y + 5);
    navtest::LogCapture log;
    {
        Recording_sink sink;
        EXPECT_TRUE(index.region_query(small, open_db_slots(d.pager()), admin, sink, true));
        // Each outline once, though the cached lists share the page with
        // the others; the nameless object's village outline is there too.
        EXPECT_EQ(layer_names(d, sink.paths),
                  (std::vector<std::string>{"admin:country", "admin:country", "admin:district", "admin:region",
                                            "admin:region", "admin:village", "admin:village"}));
        std::set<obj_id> unique(sink.paths.begin(), sink.paths.end());
        EXPECT_EQ(unique.size(), sink.paths.size());
    }
    {
        // Only the first database: the other's cached country is not passed.
        Recording_sink sink;
        EXPECT_TRUE(index.region_query(small, {map.slots[0]}, admin, sink, true));
        for (obj_id p : sink.paths) EXPECT_EQ(obj_db_slot(p), map.slots[0]);
        EXPECT_EQ(sink.paths.size(), 6u);
    }
    EXPECT_EQ(count_lines(log, "check_bbox_cache(): populate bbox cache"), 1u);
    EXPECT_EQ(index.box_cache().size(), 4u);  // two countries, two region outlines

    // A refusing sink stops the query with false, the mutex released.
    Recording_sink refusing;
    refusing.refuse_after = 0;
    EXPECT_FALSE(index.region_query(small, open_db_slots(d.pager()), admin, refusing, true));
    EXPECT_TRUE(refusing.paths.empty());
    { Unique_lock free_again(index.mutex()); }

    // Without the cache, countries and regions come only from pages that
    // other layers select: the second database's country does not come.
    Recording_sink uncached;
    EXPECT_TRUE(index.region_query(small, open_db_slots(d.pager()), admin, uncached, false));
    EXPECT_EQ(layer_names(d, uncached.paths), (std::vector<std::string>{"admin:country", "admin:district",
                                                                        "admin:region", "admin:region",
                                                                        "admin:village", "admin:village"}));

    // A new registration makes the cache stale once more.
    d.register_db(map.slots[1]);
    Recording_sink again;
    index.region_query(small, open_db_slots(d.pager()), admin, again, true);
    index.region_query(small, open_db_slots(d.pager()), admin, again, true);
    EXPECT_EQ(count_lines(log, "check_bbox_cache(): populate bbox cache"), 2u);

    // Away from every outline: nothing.
    Spatial_query away(o.x + 500000, o.y, o.x + 500010, o.y + 10);
    Recording_sink none;
    EXPECT_TRUE(index.region_query(away, open_db_slots(d.pager()), admin, none, true));
    EXPECT_TRUE(none.paths.empty());
}

TEST(Enclosing_regions, NestedRingsInRegionOrder) {
    navtest::Region_map map;
    Global_dataset& d = *map.f.dataset;
    Geo_point here = map_point_to_geo(map.origin.x + 100, map.origin.y - 100);
    auto names = [&](const std::vector<Region_entry>& regions) {
        std::vector<std::string> out;
        for (const Region_entry& r : regions)
            out.push_back((*r.address)["address"]["components"][0]["name"].asString() + "/" +
                          std::to_string(r.components));
        return out;
    };
    // The two countries have one component each and one level: the nearer
    // outline (the smaller ring) first.
    EXPECT_EQ(names(find_enclosing_regions(d, here, 0)),
              (std::vector<std::string>{"Village/4", "District/3", "Region/2", "Elsewhere/1", "Country/1"}));
    std::vector<Region_entry> all = find_enclosing_regions(d, here, 0);
    EXPECT_EQ(all[0].address->get("formattedAddress", "").asString(), "Country, Region, District, Village");
    EXPECT_EQ(all[0].level, 11);
    EXPECT_GT(all[0].distance, 10);  // to the village's edge
    EXPECT_EQ((*all[0].address)["address"]["components"][0]["tags"][0].asString(), "settlement");
    // Districts do not use up the maximum.
    EXPECT_EQ(names(find_enclosing_regions(d, here, 2)),
              (std::vector<std::string>{"Village/4", "District/3", "Region/2"}));
    // Between the village and the district ring: the nameless object's
    // ring holds the point but has no address.
    EXPECT_EQ(names(find_enclosing_regions(d, map_point_to_geo(map.origin.x + 5500, map.origin.y), 0)),
              (std::vector<std::string>{"District/3", "Region/2", "Elsewhere/1", "Country/1"}));
    // Outside every outline: an empty list.
    EXPECT_TRUE(find_enclosing_regions(d, map_point_to_geo(map.origin.x + 450000, map.origin.y), 0).empty());
}

TEST(Admin_extent, UnionOfAdministrativeLayersBelowCountry) {
    navtest::Region_map map;
    Global_dataset& d = *map.f.dataset;
    Sp_index& index = d.sp_index();
    Geo_bbox regions = index.admin_extent(map.slots[0]);
    // Grown from index entries: the page's box, which its country widens.
    Geo_bbox expected = map_rect_to_geo_bbox(map.origin.x - 400000, map.origin.y - 400000, map.origin.x + 400000,
                                             map.origin.y + 400000);
    EXPECT_NEAR(regions.min_lon, expected.min_lon, 1e-9);
    EXPECT_NEAR(regions.max_lat, expected.max_lat, 1e-9);
    // Only countries, or no administrative layer at all: the empty box.
    for (uint32_t slot : {map.slots[1], map.slots[2]}) {
        Geo_bbox box = index.admin_extent(slot);
        EXPECT_EQ(box.min_lon, DBL_MAX);
        EXPECT_EQ(box.min_lat, DBL_MAX);
        EXPECT_EQ(box.max_lon, -DBL_MAX);
        EXPECT_EQ(box.max_lat, -DBL_MAX);
    }
}

}  // namespace
