// The page set of spatial queries: membership under collisions and growth,
// the id 0, and a table that survives clear() so that a query repeated
// every frame stops allocating.
#include <gtest/gtest.h>

#include <set>

#include "navcore/store2/page_id_set.h"

using namespace navcore;

namespace {

TEST(Page_id_set, MembershipMatchesAnOrderedSet) {
    struct Case {
        const char* what;
        std::vector<Page_id> pages;
    } cases[] = {
        {"nothing", {}},
        {"the id 0 beside others", {0, make_page_id(1, 5), 0, make_page_id(1, 5)}},
        {"neighbouring pages of two databases", {}},
        {"ids equal in their low bits", {}},
    };
    for (uint32_t i = 1; i < 300; ++i) {
        cases[2].pages.push_back(make_page_id(1, i));
        cases[2].pages.push_back(make_page_id(2, 301 - i));
    }
    for (uint32_t slot = 1; slot < 256; ++slot) cases[3].pages.push_back(make_page_id(slot, 7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page_id_set set;
        std::set<Page_id> model;
        for (Page_id page : c.pages) EXPECT_EQ(set.insert(page), model.insert(page).second) << page;
        EXPECT_EQ(set.size(), model.size());
        EXPECT_EQ(set.empty(), model.empty());
        for (Page_id page : model) EXPECT_TRUE(set.contains(page)) << page;
        for (Page_id absent : {make_page_id(3, 1), make_page_id(1, 300), make_page_id(255, 8)})
            EXPECT_FALSE(set.contains(absent)) << absent;
        EXPECT_EQ(set.contains(0), model.count(0) == 1);
    }
}

TEST(Page_id_set, ClearEmptiesAndKeepsTheTable) {
    Page_id_set set;
    for (uint32_t i = 1; i <= 1000; ++i) set.insert(make_page_id(4, i));
    size_t capacity = set.capacity();
    ASSERT_GE(capacity, 1000u);
    set.insert(0);
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains(0));
    EXPECT_FALSE(set.contains(make_page_id(4, 1)));
    // The next frame's pages fit the table as it is.
    for (uint32_t i = 1; i <= 1000; ++i) EXPECT_TRUE(set.insert(make_page_id(5, i)));
    EXPECT_EQ(set.capacity(), capacity);
    EXPECT_EQ(set.size(), 1000u);
    EXPECT_FALSE(set.contains(make_page_id(4, 1)));
}

}  // namespace
