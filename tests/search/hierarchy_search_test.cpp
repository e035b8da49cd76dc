// The name searches of the hierarchy front door and the address screens'
// text search over the town opened by the engine host.
#include <gtest/gtest.h>

#include "dataset/town_fixture.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "zozodi/search/CHierarchyMan.h"
#include "zozodi/search/CObjectSearchResults.h"

using namespace navcore;
using zozodi::CHierarchyMan;

namespace {

// Each test opens the town scene on the engine host and installs its dataset. TearDown closes
// every slot the open returned.
class HierarchySearch : public testing::Test {
protected:
    void SetUp() override {
        navtest::open_scene_on_host(dir_, navtest::town_scene(), slots_);
        dataset_ = install_map_dataset();
    }
    void TearDown() override {
        for (uint32_t slot : slots_) close_map_database(slot);
    }
    // Drains the cursor. With items set it collects the hierarchy items' names; otherwise it
    // collects display names from the name table, writing "?" for an id the table lacks.
    std::vector<std::string> names(Name_cursor& cursor, bool items) {
        std::vector<std::string> out;
        while (cursor.step()) {
            if (items) {
                out.push_back(dataset_->objects().get_hier_obj_item(cursor.current_id()).name.c_str());
            } else {
                const Map_hier_name* name = dataset_->hier_names().find(cursor.current_id());
                out.push_back(name ? name->display_name.c_str() : "?");
            }
        }
        return out;
    }

    navtest::TempDir dir_;
    std::vector<uint32_t> slots_;
    Shared_ptr<Global_dataset> dataset_;
};

TEST_F(HierarchySearch, WholeDatasetOrUnderOneParent) {
    // invalid_obj_id as the parent searches the whole dataset. "Lenina 1" matches the street name
    // "Lenina", and the first item carries three house numbers.
    auto all = CHierarchyMan::Search(zozodi::CString("Lenina 1"), invalid_obj_id);
    Name_cursor& cursor = *all->item_cursor();
    ASSERT_TRUE(cursor.step());
    const Map_hier_name* name = dataset_->hier_names().find(cursor.current_id());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->display_name, "Lenina");
    EXPECT_EQ(cursor.current_item().house_numbers.size(), 3u);
    // The first object the name maps to is taken as the street. Searching under it yields its
    // houses starting with "1": 10, 12 and 12a.
    obj_id street = name->objects.begin()->second;
    auto under = CHierarchyMan::Search(zozodi::CString("Lenina 1"), street);
    EXPECT_EQ(names(*under->item_cursor(), true), (std::vector<std::string>{"10", "12", "12a"}));
    // Space, hyphen, slash and U+2116 separate words; a letter, a digit and a full stop do not.
    for (uint32_t c : {uint32_t(' '), uint32_t('-'), uint32_t('/'), 0x2116u}) EXPECT_TRUE(CHierarchyMan::IsSeparator(c));
    for (uint32_t c : {uint32_t('a'), uint32_t('7'), uint32_t('.')}) EXPECT_FALSE(CHierarchyMan::IsSeparator(c));
}

TEST_F(HierarchySearch, ObjectSearchResultsAnswerTheKeyboard) {
    // Before any search, getNextChars returns false and leaves the vector as it was, and the count
    // is -1.
    zozodi::CObjectSearchResults results;
    zozodi::CDynArray<int> chars;
    chars.pushBack(42);
    EXPECT_FALSE(results.getNextChars(chars));
    EXPECT_EQ(chars.size(), 1u);  // untouched
    EXPECT_EQ(results.getCount(), -1);
    // One match for "сад". The characters that may follow come in ascending order, so the lowest
    // code, the tab, is first.
    results.search(zozodi::CString("сад"));
    EXPECT_EQ(results.getCount(), 1);
    ASSERT_TRUE(results.getNextChars(chars));
    EXPECT_EQ(chars[0], 0x09);  // ascending, separators among them
    std::set<int> got(chars.begin(), chars.end());
    EXPECT_TRUE(got.count(U'о'));  // Садовая
    // After a trailing space no next characters are offered, and getNextChars returns false.
    results.search(zozodi::CString("сад "));
    EXPECT_FALSE(results.getNextChars(chars));
}

}  // namespace
