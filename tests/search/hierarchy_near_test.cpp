// The near searches of the hierarchy front door over the town opened by the
// engine host: by text, by layers, by a tag or a layer as category.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "dataset/town_fixture.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/path_geometry.h"
#include "zozodi/search/CHierarchyMan.h"

using namespace navcore;
using zozodi::CHierarchyMan;

namespace {

class HierarchyNear : public testing::Test {
protected:
    void SetUp() override {
        navtest::open_scene_on_host(dir_, navtest::town_scene(), slots_);
        dataset_ = install_map_dataset();
        k_ = mapbuild::scene_units_per_metre(navtest::town_scene());
        origin_ = geo_to_map_point(37.6 * M_PI / 180, 55.75 * M_PI / 180);
    }
    void TearDown() override {
        for (uint32_t slot : slots_) close_map_database(slot);
    }
    Geo_point at(double east, double north) const {
        return map_point_to_geo(int32_t(origin_.x + east * k_), int32_t(origin_.y + north * k_));
    }
    std::vector<std::string> names(NN_obj_cursor& cursor) {
        std::vector<std::string> out;
        while (cursor.step()) {
            const Map_path& path = dataset_->objects().get_path(cursor.current_item().path_id);
            out.push_back(path.names.empty() ? "-" : path.names[0].text.c_str());
        }
        return out;
    }

    navtest::TempDir dir_;
    std::vector<uint32_t> slots_;
    Shared_ptr<Global_dataset> dataset_;
    double k_ = 1;
    Map_point origin_;
};

TEST_F(HierarchyNear, CategoriesTagsAndLayers) {
    Geo_point here = at(0, 0);
    // A tag: its layer, paths carrying it.
    auto streets = CHierarchyMan::SearchCategoryNear(here, dataset_->find_tag_by_name("street"), DBL_MAX);
    EXPECT_EQ(names(*streets), (std::vector<std::string>{"Ленина"}));
    // A layer: every path of it in both databases, nearest first; the
    // layer id must not be read as a tag.
    auto buildings = CHierarchyMan::SearchCategoryNear(here, dataset_->find_layer_by_name("building"), DBL_MAX);
    EXPECT_EQ(names(*buildings), (std::vector<std::string>{"Ратуша", "-", "-"}));
    // An unknown category: nothing, no error.
    auto none = CHierarchyMan::SearchCategoryNear(here, make_integral_obj_id(o_tag, 0, 999999), DBL_MAX);
    EXPECT_FALSE(none->step());
    // Layers with requested tags, as findNearby asks.
    auto cities = CHierarchyMan::SearchLayersNear(at(2500, 0), {dataset_->find_layer_by_name("admin:city")},
                                                  {dataset_->find_tag_by_name("city")}, 5000);
    EXPECT_EQ(names(*cities), (std::vector<std::string>{"Posyolok", "Городок"}));
    // By text: only paths with a hierarchy link entry (here the tagged
    // ones); the region, the suburb and the lake hold the point, so they
    // come at distance 0 in path id order.
    auto named = CHierarchyMan::SearchNear(at(2700, -300), zozodi::CString("x"), DBL_MAX);
    EXPECT_EQ(names(*named), (std::vector<std::string>{"Центральная", "Posyolok", "Blue lake", "Городок", "Ленина"}));
}

TEST_F(HierarchyNear, DistanceToHierObjNeedsAnIdAndAPosition) {
    Map_objects& objects = dataset_->objects();
    EXPECT_EQ(distance_to_hier_obj(objects, invalid_obj_id, {5, 5}), 0);
    set_current_map_position({0, 0});
    EXPECT_EQ(current_map_position(), (Map_point{0, 0}));
    set_current_map_position({-7, INT32_MIN});
    EXPECT_EQ(current_map_position(), (Map_point{-7, INT32_MIN}));
    set_current_map_position({0, 0});
}

}  // namespace
