// The ancestor test of keyword matching over hierarchy objects read from a
// written map.
#include <gtest/gtest.h>

#include "dataset/dataset_fixture.h"
#include "mapbuild/map_writer.h"
#include "navcore/store2/hier_ancestors.h"
#include "navcore/store2/map_objects.h"

using namespace navcore;

TEST(Hier_ancestors, MatchesParentsAtAnyDepthButNotTheObject) {
    mapbuild::Map_content content;
    content.hier_objs.resize(6);
    content.hier_objs[1].parents = {{0}};        // city in the country
    content.hier_objs[2].parents = {{5}, {1}};   // street in a district and the city
    content.hier_objs[3].parents = {{4}};        // a damaged pair that loops
    content.hier_objs[4].parents = {{3}};
    mapbuild::Db_image image = mapbuild::make_metadata_db("{}");
    mapbuild::Written_map written = mapbuild::write_map(image, content);
    navtest::Dataset_fixture f;
    uint32_t db = f.open("a.ndb", image);
    Map_objects objects(*f.pager);
    auto id = [&](int i) { return make_hier_obj_id(make_page_id(db, written.hier_objs[i].page_index),
                                                   written.hier_objs[i].page_offset); };
    using Set = std::unordered_set<obj_id, Obj_id_hash>;
    EXPECT_TRUE(ancestor_matches(Set{id(0)}, id(2), objects));   // grandparent, through the second parent
    EXPECT_TRUE(ancestor_matches(Set{id(5)}, id(2), objects));
    EXPECT_TRUE(ancestor_matches(Set{id(1)}, id(2), objects));
    EXPECT_FALSE(ancestor_matches(Set{id(2)}, id(2), objects));  // the object itself
    EXPECT_FALSE(ancestor_matches(Set{id(1)}, id(0), objects));  // no parents
    EXPECT_FALSE(ancestor_matches(Set{}, id(2), objects));
    EXPECT_FALSE(ancestor_matches(Set{id(0)}, id(3), objects));  // the loop ends
    EXPECT_TRUE(ancestor_matches(Set{id(3)}, id(3), objects));   // reached through the loop, as a parent
}
