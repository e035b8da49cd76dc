// The category table that mapgen reads: the shipped table, the lookup of an
// object's categories, and tables that must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "mapbuild/category_table.h"
#include "navcore/store2/keyword_index.h"

namespace {

using mapbuild::Category_table;
using mapbuild::Category_table_error;

// The test build defines NAV_SOURCE_DIR, so every test here reads the table shipped with the
// sources.
const std::string shipped = std::string(NAV_SOURCE_DIR) + "/resources/maps/categories.json";

// Passes the table a lookup that returns a tag's value, or nullptr for an absent key, and turns
// the category indices the table gives back into names; at() throws rather than reading past the
// end if an index is out of range.
std::vector<std::string> categories_of(const Category_table& t, const std::map<std::string, std::string>& tags) {
    std::vector<std::string> out;
    for (uint32_t c : t.categories_of([&](const char* key) {
             auto it = tags.find(key);
             return it == tags.end() ? nullptr : it->second.c_str();
         }))
        out.push_back(t.categories.at(c).name);
    return out;
}

// Display names are what a typed word is compared with after it is
// normalised, so they must read as their own normal form.
TEST(Category_table, ShippedTableIsSearchableInThreeLanguages) {
    // The order of the languages is checked as well as their set.
    Category_table t = mapbuild::read_category_table(shipped);
    EXPECT_EQ(t.languages, (std::vector<std::string>{"en_US", "de_DE", "ru_RU"}));
    EXPECT_GE(t.categories.size(), 40u);
    const mapbuild::Category* fuel = t.find_category("fuel");
    ASSERT_NE(fuel, nullptr);
    EXPECT_EQ(fuel->layer(), "poi:fuel");
    EXPECT_EQ(fuel->display, (std::map<std::string, std::string>{
                                 {"en_US", "fuel"}, {"de_DE", "tankstelle"}, {"ru_RU", "азс"}}));
    for (const char* name : {"parking", "restaurant", "pharmacy", "charging station", "ferry terminal"})
        EXPECT_NE(t.find_category(name), nullptr) << name;
    // Repeated kinds are refused, so equal counts mean each known kind has one entry.
    EXPECT_EQ(t.kinds.size(), Category_table::known_kinds().size());
    EXPECT_EQ(t.find_kind("street")->display.at("de_DE"), "strasse");
    EXPECT_EQ(t.find_kind("village")->display.at("ru_RU"), "деревня");
    // The normal form evidently turns a space into a tab and leaves other text as it is, so
    // "charging station" must normalise to "charging\tstation"; any capital letter or other change
    // in a display name fails here.
    auto check = [](const std::string& owner, const std::map<std::string, std::string>& display) {
        for (const auto& [locale, text] : display) {
            std::string tabs = text;
            std::replace(tabs.begin(), tabs.end(), ' ', '\t');
            EXPECT_EQ(std::string(navcore::normalize_name(text)), tabs) << owner << " " << locale;
        }
    };
    for (const auto& c : t.categories) check(c.name, c.display);
    for (const auto& k : t.kinds) check(k.name, k.display);
}

// The result follows the order of the table's categories, whatever the order of the tags.
TEST(Category_table, CategoriesOfAnObjectInTableOrder) {
    Category_table t = mapbuild::read_category_table(shipped);
    struct Case {
        std::map<std::string, std::string> tags;
        std::vector<std::string> expected;
    };
    // A tourism=hotel and amenity=restaurant object gives restaurant before hotel. Matching is
    // exact and case-sensitive: "Fuel" and the swapped pair fuel=amenity match nothing. A tag the
    // table does not list, such as name or amenity=bench, adds nothing, and no tags give no
    // categories.
    const Case cases[] = {
        {{{"amenity", "fuel"}, {"name", "X"}}, {"fuel"}},
        {{{"amenity", "pub"}}, {"bar"}},
        {{{"tourism", "hotel"}, {"amenity", "restaurant"}}, {"restaurant", "hotel"}},
        {{{"shop", "convenience"}, {"amenity", "fuel"}}, {"fuel", "convenience shop"}},
        {{{"amenity", "bench"}}, {}},
        {{{"amenity", "Fuel"}}, {}},
        {{{"fuel", "amenity"}}, {}},
        {{}, {}},
    };
    // PrintToString names the failing tag map in the message.
    for (const Case& c : cases) EXPECT_EQ(categories_of(t, c.tags), c.expected) << testing::PrintToString(c.tags);
}

// Each message is matched as a substring. The file name passed to the parser must lead every
// message, and entries are counted from 1.
TEST(Category_table, RefusesBadTablesNamingFileAndEntry) {
    // A valid head listing two languages, so that later cases can leave one out or add a third.
    const std::string head = R"({"languages": ["en_US", "de_DE"], )";
    // Builds a category entry whose display is complete for both head languages. The osm text goes
    // inside the array unquoted, so a case can pass a number or nothing at all.
    auto category = [](const std::string& name, const std::string& osm) {
        return R"({"name": ")" + name + R"(", "osm": [)" + osm +
               R"(], "display": {"en_US": "x", "de_DE": "y"}})";
    };
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"{\"languages\": [", "t.json: not JSON"},
        {"[]", "t.json: not a JSON object"},
        {std::string(100000, '['), "t.json: not JSON"},
        {R"({"categories": []})", "\"languages\" must list"},
        {head + R"("categories": {}})", "\"categories\" must be an array"},
        {head + R"("categories": [)" + category("fuel", R"("amenity=fuel")") + "," +
             category("fuel", R"("amenity=gas")") + "]}",
         "\"categories\" entry 2: \"fuel\" is repeated"},
        {head + R"("categories": [)" + category("fuel", R"("amenity")") + "]}",
         "category \"fuel\": unknown OSM key form \"amenity\""},
        {head + R"("categories": [)" + category("fuel", R"("amenity=*")") + "]}",
         "category \"fuel\": unknown OSM key form \"amenity=*\""},
        {head + R"("categories": [)" + category("fuel", R"("Amenity=fuel")") + "]}",
         "unknown OSM key form \"Amenity=fuel\""},
        {head + R"("categories": [)" + category("fuel", R"("amenity=fuel=x")") + "]}", "unknown OSM key form"},
        {head + R"("categories": [)" + category("fuel", "7") + "]}", "unknown OSM key form \"7\""},
        {head + R"("categories": [)" + category("fuel", "") + "]}", "category \"fuel\": \"osm\" must list"},
        {head + R"("categories": [)" + category("fuel", R"("amenity=fuel")") + "," +
             category("gas", R"("amenity=fuel")") + "]}",
         "category \"gas\": \"amenity=fuel\" is already in category \"fuel\""},
        {head + R"("categories": [{"name": "fuel", "osm": ["amenity=fuel"], "display": {"en_US": "fuel"}}]})",
         "category \"fuel\": no display name in \"de_DE\""},
        {head + R"("categories": [{"name": "fuel", "osm": ["amenity=fuel"], "display": {"en_US": "a", "de_DE": "b", "fr_FR": "c"}}]})",
         "category \"fuel\": display language \"fr_FR\" is not in \"languages\""},
        {head + R"("categories": [{"name": "fuel", "osm": ["amenity=fuel"], "display": {"en_US": "", "de_DE": "b"}}]})",
         "display name in \"en_US\" must be a text"},
        {head + R"("categories": [], "kinds": [{"name": "lane", "display": {"en_US": "a", "de_DE": "b"}}]})",
         "kind \"lane\": not a kind of object the map has"},
        {head + R"("categories": [)" + category("street", R"("amenity=fuel")") +
             R"(], "kinds": [{"name": "street", "display": {"en_US": "a", "de_DE": "b"}}]})",
         "\"kinds\" entry 1: \"street\" is repeated"},
        {head + R"("categories": [{"osm": ["amenity=fuel"]}]})", "\"categories\" entry 1 has no \"name\""},
        // A NUL would cut the text short where it is used.
        {head + R"("categories": [)" + category("fuel", R"("amenity=fu\u0000el")") + "]}",
         "category \"fuel\": unknown OSM key form"},
        {head + R"("categories": [)" + category("fu\\u0001el", R"("amenity=fuel")") + "]}",
         "\"categories\" entry 1: the name is not plain UTF-8 text"},
        {head + "\"categories\": [" + category("fuel", "\"amenity=\xC3\"") + "]}", "unknown OSM key form"},
        {head + R"("categories": [{"name": "fuel", "osm": ["amenity=fuel"], "display": {"en_US": "a\nb", "de_DE": "b"}}]})",
         "display name in \"en_US\" must be a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // The second argument is only the name put in messages; returning without a throw
            // counts as a failure.
            mapbuild::parse_category_table(c.text, "t.json");
            ADD_FAILURE() << "accepted";
        } catch (const Category_table_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // rfind with position 0 only matches at the start, so this checks that the message
            // begins with "t.json: ".
            EXPECT_EQ(std::string(e.what()).rfind("t.json: ", 0), 0u) << e.what();
        }
    }
    // A file that cannot be opened is reported by its path alone, with no JSON step reached.
    try {
        mapbuild::read_category_table("/nonexistent/categories.json");
        ADD_FAILURE() << "read a missing file";
    } catch (const Category_table_error& e) {
        EXPECT_EQ(std::string(e.what()), "/nonexistent/categories.json: cannot be read");
    }
}

}  // namespace
