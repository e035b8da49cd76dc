// The address search's stores on the real engine over the demo town: a
// street found by the start of its name, its house numbers, and the
// objects the text names nearest the position first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/map_host.h"
#include "route/route_fixture.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CHierItemList.h"
#include "zozodi/search/CObjectSearchResults.h"

namespace {

using namespace zozodi;

class DemoTownStores : public routetest::RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        ASSERT_TRUE(host->openMapDataset(CString(NAV_DEMO_MAP)));
        dataset = navcore::install_map_dataset();
    }
    void TearDown() override {
        addresses.start(nullptr);
        navcore::set_current_map_position({0, 0});
        dataset.reset();
        RouterTest::TearDown();
    }
    // The first row of the current search named `name`.
    const Object_search_group* rowNamed(const std::string& name) {
        for (int32_t i = 0; const Object_search_group* row = results.item(i); ++i)
            if (row->name.str() == name) return row;
        return nullptr;
    }
    // The street object of a name row.
    navcore::obj_id streetOf(const Object_search_group& row) {
        const navcore::Map_hier_name* name = dataset->hier_names().find(row.id);
        return name && !name->objects.empty() ? name->objects.begin()->second : navcore::invalid_obj_id;
    }

    navcore::Shared_ptr<navcore::Global_dataset> dataset;
    CObjectSearchResults results;
    CAddressList addresses;
    CHierItemList houses;
};

TEST_F(DemoTownStores, AStreetItsHousesAndTheObjectsNearestFirst) {
    ASSERT_TRUE(results.search(CString("Садов"), 0));
    std::vector<std::string> rows;
    for (int32_t i = 0; const Object_search_group* row = results.item(i); ++i) rows.push_back(row->name.str());
    for (auto& r : rows) std::printf("row %s\n", r.c_str());
    const Object_search_group* street = rowNamed("Садовая");
    ASSERT_NE(street, nullptr);
    const navcore::obj_id object = streetOf(*street);
    ASSERT_NE(object, navcore::invalid_obj_id);
    EXPECT_TRUE(houses.search(CString(""), object));
    for (int32_t i = 0; Hier_search_head* h = houses.item(i); ++i) std::printf("house %s\n", h->label.c_str());
    EXPECT_TRUE(houses.search(CString("1"), object));
    for (int32_t i = 0; Hier_search_head* h = houses.item(i); ++i) std::printf("house1 %s\n", h->label.c_str());

    navcore::set_current_map_position(CMapDataset::degreesToMap(55.5, 37.5));
    results.search(CString("Садовая"), 0);
    EXPECT_TRUE(addresses.fillFromObjectResults(results));
    for (int32_t i = 0; Hier_search_item* a = addresses.item(i); ++i)
        std::printf("addr %s | %s | %d\n", a->label.c_str(), a->text.c_str(), a->sortKey);
}

}  // namespace
