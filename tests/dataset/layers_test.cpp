// Layer predicates, the expansion of tags into layers, and the tests the
// commands make through the engine environment.
#include <gtest/gtest.h>

#include "dataset/dataset_fixture.h"
#include "navcore/env.h"

using namespace navcore;

namespace {

// Builds an id with slot 0 instead of the opened database's slot; the tests compare such ids with
// what the register calls return, so global(o_tag, 1) reaches the tag registered as alpha.
obj_id global(Obj_type type, uint32_t index) { return make_integral_obj_id(type, 0, index); }

// Only names that begin with "admin:", in any letter case, count as admin layers;
// country_or_region also needs the rest to be exactly country or region, and a word border after
// it clears the area predicate, so "admin:country border" is admin but not an area.
TEST(Layer_predicates, AdministrativeNames) {
    struct Case {
        const char* name;
        bool country_or_region, admin, admin_area;
    } cases[] = {
        {"admin:country", true, true, true},
        {"ADMIN:COUNTRY", true, true, true},
        {"admin:Region", true, true, true},
        {"admin:country border", false, true, false},
        {"admin:region border west", false, true, false},
        {"Admin:Region Border", false, true, false},
        {"admin:city major", false, true, true},
        {"admin:", false, true, true},
        {"admin", false, false, false},
        {"road", false, false, false},
        {"xadmin:country", false, false, false},
    };
    // Every case checks all three predicates, and the streamed name tells which row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(country_or_region_layer_p(c.name), c.country_or_region) << c.name;
        EXPECT_EQ(admin_layer_p(c.name), c.admin) << c.name;
        EXPECT_EQ(admin_area_layer_p(c.name), c.admin_area) << c.name;
    }
}

class Layers_test : public ::testing::Test {
protected:
    navtest::Dataset_fixture f;
    // f is declared first, so it is constructed before this initializer opens the empty database
    // and yields its slot.
    uint32_t db = f.open_empty("a.ndb");
    obj_id country, border, road, city, roads, ru;

    void SetUp() override {
        f.dataset->edit_tables([&](Dataset_tables& t) {
            ru = register_language_id(t.languages, "ru_RU", make_integral_obj_id(o_language, db, 0));
            country = register_layer_id(t.layers, "admin:country", make_integral_obj_id(o_layer, db, 0));
            border = register_layer_id(t.layers, "admin:country border", make_integral_obj_id(o_layer, db, 1));
            road = register_layer_id(t.layers, "road", make_integral_obj_id(o_layer, db, 2));
            // Only road gets type 2, which the record predicate in FindLayersByPredicate selects
            // on.
            t.layers.find(road)->type = 2;
            city = register_layer_id(t.layers, "admin:city", make_integral_obj_id(o_layer, db, 3));
            Registration_context context{db};
            context.tag = roads = register_tag_id(t.tags, "roads", make_integral_obj_id(o_tag, db, 0));
            // The second argument is a layer index in db: 2 and 3 are road and city, so the tag
            // roads expands to those two layers.
            t.add_tag_layer(context, 2);
            t.add_tag_layer(context, 3);
            t.tags.find(roads)->display_names[ru] = "Дороги";
            // alpha gets no ru_RU name, only a default one, so display lookups for it fall back to
            // the default.
            Registration_context other{db};
            other.tag = register_tag_id(t.tags, "alpha", make_integral_obj_id(o_tag, db, 1));
            t.tags.find(other.tag)->default_display_name = "alpha";
        });
    }
};

// Layer ids pass through even when unregistered (index 7), tag ids in either form expand to their
// layers, unknown tags and a hier object id are dropped, and a tag beside its own layer gives no
// duplicate.
TEST_F(Layers_test, AllowedLayersExpandTagsAndDropOtherIds) {
    Global_dataset& d = *f.dataset;
    struct Case {
        std::set<obj_id> in;
        std::set<obj_id> out;
    } cases[] = {
        {{roads, road}, {road, city}},  // one tag and one of its layers
        {{country, make_integral_obj_id(o_layer, db, 7)}, {country, make_integral_obj_id(o_layer, db, 7)}},
        {{make_integral_obj_id(o_tag, db, 0)}, {road, city}},  // the database's id of the tag
        {{make_hier_obj_id(make_page_id(db, 9), 20)}, {}},
        {{global(o_tag, 40), make_integral_obj_id(o_tag, db, 9), border}, {border}},  // unknown tags skipped
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(d.allowed_layers(c.in), c.out);
}

TEST_F(Layers_test, FindLayersByPredicate) {
    Global_dataset& d = *f.dataset;
    auto by_name = [](bool (*p)(std::string_view)) {
        return [p](std::string_view name, const Layer_record&) { return p(name); };
    };
    EXPECT_EQ(d.find_layers(by_name(country_or_region_layer_p)), (std::set<obj_id>{country}));
    EXPECT_EQ(d.find_layers(by_name(admin_layer_p)), (std::set<obj_id>{country, border, city}));
    EXPECT_EQ(d.find_layers(by_name(admin_area_layer_p)), (std::set<obj_id>{country, city}));
    EXPECT_EQ(d.find_layers([](std::string_view, const Layer_record& r) { return r.type == 2; }),
              (std::set<obj_id>{road}));

    // A fixture with no opened database has no layers, so the predicate finds none.
    navtest::Dataset_fixture empty;
    EXPECT_TRUE(empty.dataset->find_layers(by_name(admin_layer_p)).empty());
}

// The environment's dataset and pager, put back as they were afterwards.
class Env_dataset {
public:
    // Under the write lock the current dataset and pager are saved before being replaced.
    Env_dataset(Shared_ptr<Global_dataset> dataset, Shared_ptr<Store2_pager> pager) {
        Env_write_lock lock;
        saved_dataset_ = lock.env().dataset;
        saved_pager_ = lock.env().pager;
        lock.env().dataset = std::move(dataset);
        lock.env().pager = std::move(pager);
    }
    // Restoring on destruction keeps later tests from seeing this test's dataset or a null one.
    ~Env_dataset() {
        Env_write_lock lock;
        lock.env().dataset = saved_dataset_;
        lock.env().pager = saved_pager_;
    }

private:
    Shared_ptr<Global_dataset> saved_dataset_;
    Shared_ptr<Store2_pager> saved_pager_;
};

TEST_F(Layers_test, DisplayNamesAndOpenMapThroughTheEnvironment) {
    {
        Env_dataset env(nullptr, nullptr);
        EXPECT_FALSE(map_is_open());
        EXPECT_EQ(tag_display_name(roads), "");
    }
    navtest::Dataset_fixture unopened;
    {
        Env_dataset env(unopened.dataset, unopened.pager);
        EXPECT_FALSE(map_is_open());
    }
    // This one lives to the end of the test, so closing the database below is seen through the
    // environment.
    Env_dataset env(f.dataset, f.pager);
    EXPECT_TRUE(map_is_open());
    EXPECT_EQ(tag_display_name(roads), "Дороги");
    EXPECT_EQ(tag_display_name(global(o_tag, 1)), "alpha");  // no ru_RU name: the default
    EXPECT_EQ(tag_display_name(global(o_tag, 9)), "");
    // "alpha" < "дороги" by bytes; the order ignores letter case.
    EXPECT_TRUE(tag_display_name_less(global(o_tag, 1), roads));
    EXPECT_FALSE(tag_display_name_less(roads, global(o_tag, 1)));
    EXPECT_FALSE(tag_display_name_less(roads, roads));
    // The dataset stays installed; closing its only database through the pager alone makes the map
    // count as not open.
    f.pager->close(db);
    EXPECT_FALSE(map_is_open());
}

}  // namespace
