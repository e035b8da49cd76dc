// The address search's three result stores over a scripted search: ten
// results at a time, ten more when one of the last two held is read, the
// categories once before the first names, a new search starting afresh,
// and an index taken before a new search finding nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/fake_search_engine.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CHierItemList.h"
#include "zozodi/search/CObjectSearchResults.h"

namespace {

using searchtest::FakeSearchEngine;
using zozodi::CAddressList;
using zozodi::CHierItemList;
using zozodi::CObjectSearchResults;
using zozodi::CString;

// The three stores behind one reader interface, so that one table runs on
// each.
struct Store {
    const char* name;
    // Starts a search of `text`; the store's answer where it has one.
    bool (*search)(FakeSearchEngine&, const std::string& text);
    // The name of item `index`, or "" for none.
    std::string (*read)(int32_t index);
    int32_t (*held)();
    uint32_t (*generation)();
    std::string (*readOf)(uint32_t generation, int32_t index);
};

CObjectSearchResults& objects() {
    static CObjectSearchResults results;
    return results;
}
CAddressList& addresses() {
    static CAddressList list;
    return list;
}
CHierItemList& items() {
    static CHierItemList list;
    return list;
}

const Store stores[] = {
    {"object results",
     [](FakeSearchEngine&, const std::string& text) { return objects().search(CString(text.c_str()), 0); },
     [](int32_t i) {
         auto* row = objects().item(i);
         return row ? row->name.str() : std::string();
     },
     [] { return int32_t(objects().m_Rows.size()); }, [] { return objects().generation(); },
     [](uint32_t g, int32_t i) {
         auto* row = objects().item(g, i);
         return row ? row->name.str() : std::string();
     }},
    {"address list",
     [](FakeSearchEngine&, const std::string& text) {
         objects().search(CString(text.c_str()), 0);
         return addresses().fillFromObjectResults(objects());
     },
     [](int32_t i) {
         auto* item = addresses().item(i);
         return item ? item->label.str() : std::string();
     },
     [] { return int32_t(addresses().m_Items.size()); }, [] { return addresses().generation(); },
     [](uint32_t g, int32_t i) {
         auto* item = addresses().item(g, i);
         return item ? item->label.str() : std::string();
     }},
    {"hierarchy items",
     [](FakeSearchEngine&, const std::string& text) { return items().search(CString(text.c_str()), 77); },
     [](int32_t i) {
         auto* item = items().item(i);
         return item ? item->label.str() : std::string();
     },
     [] { return items().count(); }, [] { return items().generation(); },
     [](uint32_t g, int32_t i) {
         auto* item = items().item(g, i);
         return item ? item->label.str() : std::string();
     }},
};

TEST(SearchStores, PagesOfTenWithALookAheadOfTwo) {
    struct Case {
        const char* text;
        int32_t matches;
        // Items read in order: how many are held after reading each of
        // these indexes.
        std::vector<std::pair<int32_t, int32_t>> heldAfter;
        int32_t fetches;  // all in all, reading every item and one past
    };
    const Case cases[] = {
        {"none", 0, {{0, 0}}, 1},
        // The tenth: item 8 fetches again and finds the cursor empty.
        {"ten", 10, {{0, 10}, {7, 10}, {8, 10}, {9, 10}}, 2},
        {"twenty-five", 25, {{0, 10}, {7, 10}, {8, 20}, {18, 25}, {24, 25}}, 3},
    };
    for (const Store& store : stores) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(store.name) + ": " + c.text);
            FakeSearchEngine engine;
            engine.script(c.text, c.matches);
            store.search(engine, c.text);
            for (int32_t i = 0; i < c.matches; ++i) {
                EXPECT_EQ(store.read(i), std::string(c.text) + " " + std::to_string(i + 1));
                for (auto [index, held] : c.heldAfter)
                    if (index == i) EXPECT_EQ(store.held(), held) << "after " << i;
            }
            EXPECT_EQ(store.read(c.matches), "");
            EXPECT_EQ(store.read(c.matches + 1), "");
            EXPECT_EQ(store.read(-1), "");
            EXPECT_EQ(store.held(), c.matches);
            EXPECT_EQ(engine.fetches, c.fetches);
        }
    }
}

TEST(SearchStores, ANewSearchStartsAfreshAndOldIndexesFindNothing) {
    for (const Store& store : stores) {
        SCOPED_TRACE(store.name);
        FakeSearchEngine engine;
        engine.script("a", 15);
        store.search(engine, "a");
        // Read in order, as the pages read: one step of ten per read.
        for (int32_t i = 0; i < 12; ++i) store.read(i);
        ASSERT_EQ(store.read(12), "a 13");
        const uint32_t before = store.generation();
        EXPECT_EQ(store.readOf(before, 3), "a 4");
        // The same text again: a new cursor from its first result.
        store.search(engine, "a");
        EXPECT_NE(store.generation(), before);
        EXPECT_EQ(store.readOf(before, 3), "");
        EXPECT_EQ(store.readOf(store.generation(), 3), "a 4");
        EXPECT_LE(store.held(), 10);
        for (int32_t i = 0; i < 14; ++i) store.read(i);
        EXPECT_EQ(store.read(14), "a 15");
    }
}

TEST(SearchStores, ObjectResultsPrepareOnceAndSearchOnlyWhenAsked) {
    FakeSearchEngine engine;
    CObjectSearchResults results;
    // Before any search: nothing, and no search is made.
    EXPECT_EQ(results.item(0), nullptr);
    EXPECT_TRUE(engine.searches.empty());
    EXPECT_EQ(results.getCount(), -1);

    // Nothing matched: the preparation step runs once.
    EXPECT_TRUE(results.search(CString("nothing"), 0));
    EXPECT_EQ(engine.prepares, 0);  // nothing is fetched by the search
    EXPECT_EQ(results.item(0), nullptr);
    EXPECT_EQ(results.item(0), nullptr);
    EXPECT_EQ(engine.prepares, 1);
    EXPECT_EQ(results.getCount(), 0);

    // The rows of the previous search are gone as soon as the next starts,
    // and the parent goes to the engine.
    engine.script("street", 3, {'a', 'b'});
    results.search(CString("street"), 0);
    ASSERT_NE(results.item(2), nullptr);
    results.search(CString("house"), 42);
    EXPECT_TRUE(results.m_Rows.empty());
    ASSERT_EQ(engine.searches.size(), 3u);
    EXPECT_EQ(engine.searches[2].text, "house");
    EXPECT_EQ(engine.searches[2].parent, 42u);
    EXPECT_EQ(engine.prepares, 2);

    // The keyboard's questions go to the current search.
    results.search(CString("street"), 0);
    zozodi::CDynArray<int> chars;
    ASSERT_TRUE(results.getNextChars(chars));
    EXPECT_EQ(std::vector<int>(chars.begin(), chars.end()), (std::vector<int>{'a', 'b'}));
    EXPECT_EQ(results.getCount(), 3);
}

TEST(SearchStores, HierarchyItemsAnswerWhetherOneWasFound) {
    FakeSearchEngine engine;
    CHierItemList list;
    EXPECT_EQ(list.item(0), nullptr);  // before any search
    EXPECT_FALSE(list.search(CString("9"), 5));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.exhausted());
    EXPECT_EQ(list.item(0), nullptr);
    engine.script("1", 1);
    EXPECT_TRUE(list.search(CString("1"), 5));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.parent(), 5u);
    EXPECT_EQ(list.text(), "1");
}

TEST(SearchStores, AddressListWithoutASourceHasNoItems) {
    FakeSearchEngine engine;
    CAddressList list;
    EXPECT_EQ(list.item(0), nullptr);
    EXPECT_EQ(list.item(list.generation(), 0), nullptr);
    // The object search's text is the new source's title.
    engine.script("Mira", 2);
    CObjectSearchResults results;
    results.search(CString("Mira"), 0);
    EXPECT_TRUE(list.fillFromObjectResults(results));
    ASSERT_NE(list.source(), nullptr);
    EXPECT_EQ(list.source()->title(), "Mira");
    EXPECT_EQ(list.item(1)->label, "Mira 2");
    // A text that names nothing leaves an empty list.
    results.search(CString("gone"), 0);
    EXPECT_FALSE(list.fillFromObjectResults(results));
    EXPECT_EQ(list.item(0), nullptr);
}

}  // namespace
