// The keyword search's result rows (categories, names with their
// categories, house numbers) and the list of the objects of one found name,
// over the test town opened by the engine host.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dataset/town_fixture.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/map_hier_obj.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/transient_id.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CObjectSearchResults.h"

using namespace navcore;
using zozodi::CAddressList;
using zozodi::CDynArray;
using zozodi::CString;
using zozodi::CObjectSearchResults;
using zozodi::Hier_search_head;

namespace {

// Fixture for the search tests. SetUp opens the town scene on the engine host, installs the
// dataset and indexes the town's hierarchy objects by first name. TearDown closes every slot and
// moves the map position back. object() and the tag ids are valid only after SetUp has run.
class ObjectSearch : public testing::Test {
protected:
    void SetUp() override {
        // The loop below pairs built[i] with slots_[i], so it relies on both coming back in the
        // same database order.
        std::vector<mapbuild::Built_database> built = navtest::open_scene_on_host(dir_, navtest::town_scene(), slots_);
        dataset_ = install_map_dataset();
        // The town's hierarchy objects by their first name.
        for (size_t i = 0; i < built.size(); ++i)
            for (const mapbuild::Written_place& place : built[i].written.hier_objs) {
                // The id is rebuilt from where the writer put the object: the slot and page index
                // give the page, and the page offset gives the object within it.
                obj_id id = make_hier_obj_id(make_page_id(slots_[i], place.page_index), place.page_offset);
                const Map_hier_obj& object = dataset_->objects().get_hier_obj(id);
                // Objects without names are not indexed. If two objects share a first name,
                // std::map assignment keeps the later one.
                if (!object.names.empty()) objects_[object.names.front().text.c_str()] = id;
            }
        // Tag ids are looked up by name. Tests compare them as numbers; for example, street_ <
        // city_ decides the order of the two-category case.
        street_ = dataset_->find_tag_by_name("street");
        city_ = dataset_->find_tag_by_name("city");
        region_ = dataset_->find_tag_by_name("region");
    }
    void TearDown() override {
        // The map position goes back to {0, 0}, so a position set by a test such as
        // NamedObjectsListed does not carry into the next test.
        for (uint32_t slot : slots_) close_map_database(slot);
        set_current_map_position({0, 0});
    }
    // An unknown name records a test failure and yields invalid_obj_id instead of dereferencing
    // end(), so the test goes on and reports the name.
    obj_id object(const std::string& name) const {
        auto it = objects_.find(name);
        EXPECT_NE(it, objects_.end()) << name;
        return it == objects_.end() ? invalid_obj_id : it->second;
    }
    // Turns entries into their label strings, so a whole entry list compares with one EXPECT_EQ.
    static std::vector<std::string> labels(const CDynArray<Hier_search_head>& entries) {
        std::vector<std::string> out;
        for (const Hier_search_head& e : entries) out.push_back(e.label.str());
        return out;
    }

    navtest::TempDir dir_;
    std::vector<uint32_t> slots_;
    Shared_ptr<Global_dataset> dataset_;
    std::map<std::string, obj_id> objects_;
    // Zero is the value for no tag, and it is also the tag that the "Other" case names.
    obj_id street_ = 0, city_ = 0, region_ = 0;
};

// Going by these cases, a single object shows the bare category name. A category holding two
// objects shows its count, "(2)". With two categories, each one shows its count, "(1)".
TEST_F(ObjectSearch, CategoryEntriesCountObjectsWhereTheyDiffer) {
    struct Case {
        std::vector<std::pair<obj_id, std::string>> objects;  // tag, object name
        std::vector<std::string> expected;
        // Copied into the record's matched_tags. It is empty in most cases and {0} where the
        // search names the untagged category.
        std::vector<obj_id> matched_tags = {};
    };
    const Case cases[] = {
        {{{street_, "Ленина"}}, {"улица"}},
        {{{street_, "Ленина"}, {street_, "Мира"}}, {"улица (2)"}},
        // Objects filed under no tag show as "Other" when the search names
        // the tag 0.
        {{{0, "Ратуша"}}, {"Other"}, {0}},
        // Two categories: each counted, in id order.
        {{{street_, "Ленина"}, {city_, "Городок"}},
         {street_ < city_ ? "улица (1)" : "город (1)", street_ < city_ ? "город (1)" : "улица (1)"}},
    };
    for (const Case& c : cases) {
        // Each case builds its name under a new transient id, with no objects until the loop below
        // files them under their tags.
        Map_hier_name name{make_next_transient_obj_id(), 0, "Ленина", "ленина", {}};
        for (const auto& [tag, o] : c.objects) name.objects.emplace(tag, object(o));
        CDynArray<Hier_search_head> entries;
        Hier_search_record record;
        record.matched_tags.insert(c.matched_tags.begin(), c.matched_tags.end());
        CObjectSearchResults::categoryEntries(record, name, entries);
        EXPECT_EQ(labels(entries), c.expected);
    }
    // The record's matched tags and objects narrow the name's own.
    Map_hier_name both{make_next_transient_obj_id(), 0, "Ленина", "ленина",
                       {{street_, object("Ленина")}, {street_, object("Мира")}}};
    // Both objects are filed under street_, but the record matches only street_ and only Мира. The
    // narrowing leaves one object, so the label has no count.
    Hier_search_record record;
    record.matched_tags = {street_};
    record.matched_objects = {object("Мира")};
    CDynArray<Hier_search_head> entries;
    CObjectSearchResults::categoryEntries(record, both, entries);
    EXPECT_EQ(labels(entries), (std::vector<std::string>{"улица"}));
    // A category head's id is the tag id itself.
    EXPECT_EQ(entries[0].id, street_);
}

// Rows come out in display-name order, not in the order given: street, city, region become город,
// область, улица. Each row is a category row with no entries. After reset(), tag 0 gives the
// single row "Other".
TEST_F(ObjectSearch, CategoryRowsInDisplayNameOrder) {
    CObjectSearchResults results;
    results.appendCategoryRows({street_, city_, region_});
    std::vector<std::string> names;
    for (const auto& row : results.m_Rows) {
        names.push_back(row.name.str());
        EXPECT_TRUE(row.categoryRow);
        EXPECT_TRUE(row.entries.empty());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"город", "область", "улица"}));
    results.reset();
    EXPECT_TRUE(results.m_Rows.empty());
    results.appendCategoryRows({0});
    ASSERT_EQ(results.m_Rows.size(), 1u);
    EXPECT_EQ(results.m_Rows[0].name, "Other");
}

TEST_F(ObjectSearch, HouseNumberRows) {
    const obj_id lenina = object("Ленина"), mira = object("Мира");
    // The brief form of the street's name. Where one street matches, the row name starts with it
    // and then the house number or range.
    String brief_lenina = dataset_->formatted_name(dataset_->objects().get_hier_obj(lenina).names.front(), name_brief);
    struct Case {
        std::vector<obj_id> matched;
        const char *lowest, *highest;
        std::string name;
        std::vector<std::string> entries;
    };
    // A range "5" to "9" joins with an en dash and takes the plural text id. Equal bounds print
    // one number and take the singular id.
    const Case cases[] = {
        // No language is loaded: a text id shows as itself.
        {{lenina}, "5", "9", std::string(brief_lenina.c_str()) + ", 5\u20139", {"T_ID_ADDRESSES_TAG"}},
        {{lenina}, "12", "12", std::string(brief_lenina.c_str()) + ", 12", {"T_ID_ADDRESS_TAG"}},
        // Differently named streets: the name's own text, the categories.
        {{lenina, mira}, "12", "12", "Ленина, 12", {"улица (2)"}},
    };
    for (const Case& c : cases) {
        CObjectSearchResults results;
        Map_hier_name name{make_next_transient_obj_id(), 0, "Ленина", "ленина", {}};
        Hier_search_record record;
        // Every matched object is filed under street_, marked matched and given a house-number
        // entry, so the record's range applies to each of them.
        for (obj_id o : c.matched) {
            name.objects.emplace(street_, o);
            record.matched_objects.insert(o);
            record.house_numbers.emplace(o, 0);
        }
        record.lowest_house_number = c.lowest;
        record.highest_house_number = c.highest;
        // appendNameRow adds exactly one non-category row, keyed by the name's own id.
        results.appendNameRow(name.id, name, record);
        ASSERT_EQ(results.m_Rows.size(), 1u);
        EXPECT_EQ(results.m_Rows[0].name.str(), c.name);
        EXPECT_FALSE(results.m_Rows[0].categoryRow);
        EXPECT_EQ(results.m_Rows[0].id, name.id);
        EXPECT_EQ(labels(results.m_Rows[0].entries), c.entries) << c.name;
    }
}

TEST_F(ObjectSearch, NamedObjectsListed) {
    const obj_id lenina = object("Ленина");
    Map_hier_name name{make_next_transient_obj_id(), 0, "Ленина", "ленина", {{street_, lenina}}};
    // Stores the name in the dataset's name store, where startNamed finds it by id.
    dataset_->hier_names().put(name);
    // Moves the current map position near the town. TearDown moves it back.
    set_current_map_position(geo_to_map_point(0.6562, 0.973));
    CAddressList list;
    Hier_search_record record;
    // The value 7 is carried unchanged into each item's record, as the check below shows.
    record.value = 7;
    ASSERT_TRUE(list.startNamed(name.id, street_, record));
    ASSERT_EQ(list.m_Items.size(), 1u);
    EXPECT_EQ(list.m_Items[0].id, lenina);
    EXPECT_EQ(list.m_Items[0].label, "Городок");
    EXPECT_EQ(list.m_Items[0].text, "Центральная");
    EXPECT_EQ(list.m_Items[0].record.value, 7u);
    EXPECT_NE(list.source()->title().str().find("Ленина"), std::string::npos);
    // item() points into m_Items for a valid index and returns nullptr past the end, here at index
    // 1 with one item.
    EXPECT_EQ(list.item(0), &list.m_Items[0]);
    EXPECT_EQ(list.item(1), nullptr);
    // A category with no object of the name, and a name that is gone.
    EXPECT_FALSE(list.startNamed(name.id, city_, record));
    EXPECT_TRUE(list.m_Items.empty());
    // A fresh id was never put into the store, so there is no name to list.
    EXPECT_FALSE(list.startNamed(make_next_transient_obj_id(), street_, record));
    // The region has no named ancestor.
    Map_hier_name region{make_next_transient_obj_id(), 0, "Центральная", "центральная",
                         {{region_, object("Центральная")}}};
    dataset_->hier_names().put(region);
    // The region's object has no named ancestor, so the label and text of its item are empty
    // strings.
    ASSERT_TRUE(list.startNamed(region.id, region_, {}));
    EXPECT_EQ(list.m_Items[0].label, "");
    EXPECT_EQ(list.m_Items[0].text, "");
}

}  // namespace

namespace {

// One line per row: "* " marks a category row, and each entry's label follows after " | ".
std::vector<std::string> rows_of(const CObjectSearchResults& results) {
    std::vector<std::string> out;
    for (const auto& row : results.m_Rows) {
        std::string line = (row.categoryRow ? "* " : "") + row.name.str();
        for (const Hier_search_head& e : row.entries) line += " | " + e.label.str();
        out.push_back(line);
    }
    return out;
}

TEST_F(ObjectSearch, SearchFetchesCategoryRowsThenNames) {
    CObjectSearchResults results;
    // With no search run yet, fetch still returns true.
    EXPECT_TRUE(results.fetch(10));  // no search yet
    results.search(CString("c"));
    results.groupCategories();
    // The second call adds no rows, since grouping happens once per search.
    results.groupCategories();  // once per search
    // A fetch of one row returns false here, while a fetch of ten returns true and leaves a
    // category row for город and the name row Central labelled by its category.
    EXPECT_FALSE(results.fetch(1));
    EXPECT_TRUE(results.fetch(10));
    EXPECT_EQ(rows_of(results), (std::vector<std::string>{"* город", "Central | область"}));

    // A street with a house number: the street's brief name and the range,
    // labelled by its text id (no language is loaded).
    results.reset();
    // reset() also clears the search text, so the next search starts afresh.
    EXPECT_TRUE(results.text().empty());
    results.search(CString("Ленина 12"));
    results.groupCategories();
    EXPECT_TRUE(results.fetch(10));
    EXPECT_EQ(rows_of(results), (std::vector<std::string>{"ул. Ленина, 12\u201312a | T_ID_ADDRESSES_TAG"}));
}

}  // namespace
