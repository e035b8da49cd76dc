// The object kinds table over the layers of two open databases.
#include <gtest/gtest.h>

#include "dataset/dataset_fixture.h"
#include "mapbuild/complete_db.h"
#include "navcore/store2/object_kinds.h"

using namespace navcore;

namespace {

// Builds an image with one language and the given layers and no map content; only the layer table
// matters here.
mapbuild::Db_image database(std::vector<mapbuild::Vocabulary::Layer> layers) {
    mapbuild::Database_spec spec;
    spec.vocabulary.languages = {{0, "ru_RU"}};
    spec.vocabulary.layers = std::move(layers);
    return mapbuild::build_database(spec).image;
}

TEST(Object_kinds, LayersByNameAndRoadType) {
    // Database a holds road twice over ("road" and the struct prefix), admin levels and poi.
    // Database b adds "highway", "admin:region" and "Road".
    navtest::Dataset_fixture f;
    f.dataset->register_db(f.open("a.ndb", database({{0, 1, "Struct:House"},
                                                     {1, 2, "struct:building"},  // a road type, but a building first
                                                     {2, 2, "road"},
                                                     {3, 1, "admin:town"},
                                                     {4, 1, "admin:country"},
                                                     {5, 1, "poi"}})));
    f.dataset->register_db(f.open("b.ndb", database({{0, 2, "highway"}, {1, 1, "admin:region"}, {2, 2, "Road"}})));
    // Built once from the layers of every registered database; later registrations are not
    // reflected.
    Object_kinds kinds = Object_kinds::build(*f.dataset);
    struct Case {
        const char* layer;
        // Unclassified layers have no weight, so nullopt is expected only for "poi".
        std::optional<int32_t> weight;
        int32_t level;
        const char* kind;
    } cases[] = {
        {"struct:house", 1, Object_kinds::no_level, "building"},
        {"struct:building", 1, Object_kinds::no_level, "building"},
        {"road", 2, Object_kinds::no_level, "road"},
        {"highway", 2, Object_kinds::no_level, "road"},
        {"admin:town", 5, 8, "admin"},
        {"admin:region", 10, 4, "admin"},
        {"admin:country", 20, 1, "admin"},
        {"poi", std::nullopt, Object_kinds::no_level, "other"},
    };
    for (const Case& c : cases) {
        obj_id layer = f.dataset->find_layer_by_name(c.layer);
        // Lookups use lower case, while the databases hold "Struct:House" and "Road", so a
        // non-zero id means the name match ignores case.
        ASSERT_NE(layer, 0u) << c.layer;
        EXPECT_EQ(kinds.weight(layer), c.weight) << c.layer;
        EXPECT_EQ(kinds.level(layer), c.level) << c.layer;
        EXPECT_EQ(kinds.kind(layer), c.kind) << c.layer;
    }
    // Layers the databases lack add nothing; unknown ids read as unclassified.
    EXPECT_EQ(f.dataset->find_layer_by_name("admin:capital"), 0u);
    // 0 is the id that find_layer_by_name gave for the absent layer above; it reads as "other"
    // with no weight.
    EXPECT_EQ(kinds.kind(0), "other");
    EXPECT_FALSE(kinds.weight(0).has_value());

    // A copy is independent of the table it came from.
    Object_kinds copy = kinds;
    // The original is reset after copying, so the copy's answer cannot rest on state shared with
    // it.
    kinds = Object_kinds();
    EXPECT_EQ(copy.kind(f.dataset->find_layer_by_name("road")), "road");
}

TEST(Object_kinds, PathLayerIsTheItemIndexInThePathsDatabase) {
    navtest::Dataset_fixture f;
    uint32_t a = f.open("a.ndb", database({{0, 1, "poi"}, {1, 2, "road"}}));
    uint32_t b = f.open("b.ndb", database({{0, 2, "road"}, {1, 1, "water"}}));
    f.dataset->register_db(a);
    f.dataset->register_db(b);
    obj_id road = f.dataset->find_layer_by_name("road");
    // Item 1 in a and item 0 in b are both named road, and both resolve to the same global road
    // id.
    EXPECT_EQ(Object_kinds::path_layer(*f.dataset, make_path_obj_id(make_page_id(a, 9), 40, 1)), road);
    EXPECT_EQ(Object_kinds::path_layer(*f.dataset, make_path_obj_id(make_page_id(b, 9), 40, 0)), road);
    EXPECT_EQ(Object_kinds::path_layer(*f.dataset, make_path_obj_id(make_page_id(b, 9), 40, 1)),
              f.dataset->find_layer_by_name("water"));
    // Item 7 is past b's two layers and yields 0.
    EXPECT_EQ(Object_kinds::path_layer(*f.dataset, make_path_obj_id(make_page_id(b, 9), 40, 7)), 0u);
}

}  // namespace
