// Tags as categories on a written map: display names in several languages
// found by prefix, names found by their category's word, and category
// searches over a tag's layers (none for a tag without layers).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "dataset/keyword_fixture.h"
#include "dataset/town_fixture.h"
#include "navcore/store2/hier_manager.h"
#include "navcore/store2/keyword_index.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/nn_obj_cursor.h"

using namespace navcore;

namespace {

// A fuel station "Star" and an unnamed one east of the origin; "lonely"
// is a tag no layer carries.
const char* const fuel_scene = R"({"origin": [10, 50], "databases": [{"map-id": "fuel",
    "languages": ["en_US", "de_DE"],
    "layers": [{"name": "poi:fuel"}, {"name": "road", "type": 2}],
    "tags": [{"name": "fuel", "display": {"en_US": "fuel", "de_DE": "tankstelle"}, "layers": ["poi:fuel"]},
             {"name": "lonely", "display": {"en_US": "lonely"}}],
    "features": [
        {"layer": "poi:fuel", "point": [100, 0], "names": {"en_US": "Star"}, "tags": ["fuel"]},
        {"layer": "poi:fuel", "point": [300, 0], "tags": ["fuel"]},
        {"layer": "road", "line": [[0, 50], [400, 50]], "names": {"en_US": "Long Road"}}]}]})";

// The fuel tag's display names also lead to the names of its objects.
navtest::Scene_options keyed_by_fuel() {
    navtest::Scene_options options;
    options.adjust = [](mapbuild::Database_spec& spec) { spec.keywords.name_keying_tags = {0}; };
    return options;
}

TEST(Tag_category, DisplayNamesInEitherLanguageFindTheTagAndItsNames) {
    navtest::Scene_maps maps(fuel_scene, keyed_by_fuel());
    Global_dataset& d = *maps.f.dataset;
    const obj_id fuel = d.find_tag_by_name("fuel");
    ASSERT_NE(fuel, invalid_obj_id);
    struct Case {
        const char* typed;
        bool finds_fuel;
    };
    // Tags without layers are never found by a word.
    const Case cases[] = {{"fu", true},    {"fuel", true}, {"tank", true}, {"tankstelle", true},
                          {"tanks2", false}, {"uel", false}, {"lonely", false}};
    for (const Case& c : cases) {
        Keyword k(d, c.typed, normalize_name(c.typed));
        EXPECT_EQ(k.tag_ids.count(fuel), c.finds_fuel ? 1u : 0u) << c.typed;
        EXPECT_EQ(k.tag_ids.empty(), !c.finds_fuel) << c.typed;
    }
    // "Star" is keyed by its own word and by the first word of each of the
    // fuel tag's display names.
    for (const char* word : {"star", "fuel", "tankstelle"}) {
        auto entries = navtest::keyword_entries(*maps.f.pager, maps.slots[0], word);
        ASSERT_EQ(entries.size(), 1u) << word;
        EXPECT_EQ(entries[0].names, (std::vector<std::string>{"Star"})) << word;
    }
    EXPECT_TRUE(navtest::keyword_entries(*maps.f.pager, maps.slots[0], "lonely").empty());
    // A typed category word alone finds the named station, matched by tag.
    Hier_manager_impl manager(&d);
    for (const char* text : {"Tankstelle", "fuel"}) {
        auto result = manager.name_query(text, 0);
        auto cursor = result->item_cursor();
        ASSERT_TRUE(cursor->step()) << text;
        EXPECT_EQ(std::string(d.hier_names().find(cursor->current_id())->display_name.c_str()), "Star");
        EXPECT_EQ(cursor->current_item().matched_tags.count(fuel), 1u) << text;
        EXPECT_FALSE(cursor->step()) << text;
    }
}

TEST(Tag_category, CategorySearchRunsOverTheTagsLayers) {
    navtest::Scene_maps maps(fuel_scene);
    Global_dataset& d = *maps.f.dataset;
    const Geo_point origin{10 * M_PI / 180, 50 * M_PI / 180};
    // The fuel tag: both stations, nearest first (scene paths link to no
    // object, so both come as paths).
    const obj_id fuel = d.find_tag_by_name("fuel");
    const std::set<obj_id> layers = d.allowed_layers({fuel});
    EXPECT_EQ(layers, (std::set<obj_id>{d.find_layer_by_name("poi:fuel")}));
    NN_obj_cursor stations(d, origin, layers, {fuel}, DBL_MAX);
    ASSERT_TRUE(stations.step());
    EXPECT_NEAR(stations.current_item().distance, 100, 1);
    ASSERT_TRUE(stations.step());
    EXPECT_NEAR(stations.current_item().distance, 300, 1);
    EXPECT_FALSE(stations.step());
    // A tag without layers: an empty layer set, so nothing at all.
    const obj_id lonely = d.find_tag_by_name("lonely");
    ASSERT_NE(lonely, invalid_obj_id);
    EXPECT_TRUE(d.allowed_layers({lonely}).empty());
    NN_obj_cursor none(d, origin, d.allowed_layers({lonely}), {lonely}, DBL_MAX);
    EXPECT_FALSE(none.step());
}

}  // namespace
