// The address-search object list: nearby sources over the engine host's
// maps (by text, by category, page by page) and the list's two orders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dataset/town_fixture.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CNearObjectSource.h"

using namespace navcore;
using zozodi::CAddressList;
using zozodi::CNearObjectSource;
using zozodi::CString;
using zozodi::Hier_search_item;

namespace {

// A grid of 40 numbered streets, more than four pages of a nearby list.
const char* grid_scene = R"({
  "origin": [37.6, 55.75],
  "databases": [{
    "map-id": "grid", "block-size": 500, "languages": ["ru_RU"],
    "layers": [{"name": "road", "type": 2}],
    "grid": {"layer": "road", "streets": 20, "spacing": 50, "seed": 3}
  }]
})";

class AddressList : public testing::Test {
protected:
    void open(const std::string& scene) {
        navtest::open_scene_on_host(dir_, scene, slots_, "db");
        dataset_ = install_map_dataset();
        k_ = mapbuild::scene_units_per_metre(scene);
        origin_ = geo_to_map_point(37.6 * M_PI / 180, 55.75 * M_PI / 180);
    }
    void TearDown() override {
        list_.clear();
        list_.start(nullptr);
        for (uint32_t slot : slots_) close_map_database(slot);
        set_current_map_position({0, 0});
    }
    // Puts the host's position this many metres east and north of the origin.
    void stand_at(double east, double north) {
        set_current_map_position({int32_t(origin_.x + east * k_), int32_t(origin_.y + north * k_)});
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const Hier_search_item& item : list_.m_Items) out.push_back(item.label.str());
        return out;
    }

    navtest::TempDir dir_;
    std::vector<uint32_t> slots_;
    Shared_ptr<Global_dataset> dataset_;
    double k_ = 1;
    Map_point origin_;
    CAddressList list_;
};

TEST_F(AddressList, NearbyPagesFetchTenMoreNearTheEnd) {
    open(grid_scene);
    stand_at(-100, -100);
    auto* source = new CNearObjectSource(dataset_->find_layer_by_name("road"));
    EXPECT_TRUE(list_.start(std::unique_ptr<CNearObjectSource>(source)));
    EXPECT_EQ(list_.m_Items.size(), 10u);
    // Far from the end: no fetch.
    ASSERT_NE(list_.item(3), nullptr);
    EXPECT_EQ(list_.m_Items.size(), 10u);
    // Within two of the end: ten more first.
    ASSERT_NE(list_.item(8), nullptr);
    EXPECT_EQ(list_.m_Items.size(), 20u);
    EXPECT_EQ(list_.item(7)->label, list_.m_Items[7].label);
    EXPECT_EQ(list_.m_Items.size(), 20u);
    // Paging on to the end: every street once, nearest first, then nothing.
    for (int32_t i = 0; list_.item(i); ++i) {
    }
    EXPECT_TRUE(source->exhausted());
    ASSERT_EQ(list_.m_Items.size(), 40u);
    for (size_t i = 1; i < list_.m_Items.size(); ++i)
        EXPECT_LE(list_.m_Items[i - 1].sortKey, list_.m_Items[i].sortKey) << i;
    std::vector<std::string> names = labels();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(list_.item(40), nullptr);
    EXPECT_EQ(list_.item(-1), nullptr);
    EXPECT_EQ(list_.m_Items.size(), 40u);
    // Filling again starts the cursor's remainder afresh: it is used up.
    EXPECT_FALSE(source->fill(list_));
    EXPECT_EQ(list_.m_Items.size(), 0u);
}

TEST_F(AddressList, EnclosingObjectsSortFirst) {
    open(navtest::town_scene());
    // Inside the town hall, the town and the region.
    stand_at(70, 60);
    list_.fillFromCategory(dataset_->find_layer_by_name("building"));
    ASSERT_EQ(labels().size(), 3u);
    EXPECT_EQ(labels()[0], "Ратуша");
    EXPECT_EQ(list_.m_Items[0].sortKey, 0);
    EXPECT_GT(list_.m_Items[1].sortKey, 400);

    ASSERT_TRUE(list_.start(std::make_unique<CNearObjectSource>(CString("x"))));
    EXPECT_EQ(list_.source()->title(), "x");
    list_.sortByName();
    list_.sortByDistance();
    ASSERT_GE(list_.m_Items.size(), 3u);
    std::vector<std::string> all = labels();
    std::vector<std::string> enclosing(all.begin(), all.begin() + 2);
    std::sort(enclosing.begin(), enclosing.end());
    EXPECT_EQ(enclosing, (std::vector<std::string>{"Городок", "Центральная"}));
    EXPECT_EQ(list_.m_Items[1].sortKey, 0);
    EXPECT_GT(list_.m_Items[2].sortKey, 0);
    for (size_t i = 1; i < list_.m_Items.size(); ++i)
        EXPECT_LE(list_.m_Items[i - 1].sortKey, list_.m_Items[i].sortKey) << i;
}

TEST_F(AddressList, CategoryListIsTitledByTheTagAndReplacesTheSource) {
    open(navtest::town_scene());
    stand_at(0, 0);
    list_.fillFromCategory(dataset_->find_tag_by_name("street"));
    EXPECT_EQ(list_.source()->title(), "улица");
    ASSERT_EQ(list_.m_Items.size(), 1u);
    // The street passes 10 m north of the position; whole metres.
    EXPECT_EQ(list_.m_Items[0].sortKey, 9);
    EXPECT_EQ(list_.m_Items[0].label.str().find("Ленина") != std::string::npos, true);

    // An unknown category: an empty list, no error.
    list_.fillFromCategory(make_integral_obj_id(o_tag, 0, 999999));
    EXPECT_EQ(list_.m_Items.size(), 0u);
    EXPECT_EQ(list_.item(0), nullptr);
    // clear() keeps the source.
    list_.fillFromCategory(dataset_->find_tag_by_name("street"));
    list_.clear();
    EXPECT_EQ(list_.m_Items.size(), 0u);
    EXPECT_NE(list_.source(), nullptr);
}

TEST(AddressListOrder, NamesCompareAsBytes) {
    CAddressList list;
    for (const char* name : {"b", "ab", "B", "", "a", "Ab", "Яр", "abc"}) {
        Hier_search_item item;
        item.label = name;
        list.m_Items.pushBack(item);
    }
    list.sortByName();
    std::vector<std::string> out;
    for (const Hier_search_item& item : list.m_Items) out.push_back(item.label.str());
    EXPECT_EQ(out, (std::vector<std::string>{"", "Ab", "B", "a", "ab", "abc", "b", "Яр"}));
}

}  // namespace
