// Addresses composed from the parent chains of hierarchy objects read from
// a written map.
#include <gtest/gtest.h>

#include <json/value.h>

#include "dataset/dataset_fixture.h"
#include "mapbuild/complete_db.h"
#include "navcore/store2/hier_address.h"

using namespace navcore;
using mapbuild::Name_spec;

namespace {

// Language ids 0 and 1 and name class 0, which name records refer to by number; they must match
// the pairs given to the vocabulary in SetUp.
constexpr uint32_t ru = 0, en = 1, street = 0;

// name_class defaults to mapbuild::no_number, which every object but street 3 uses; kind defaults
// to 0, and only object 10 uses kind 1, the one NameChoiceFallsBackByLanguageThenKind reaches as
// its last choice.
Name_spec name(uint32_t language, const char* text, uint32_t name_class = mapbuild::no_number, uint32_t kind = 0) {
    Name_spec n;
    n.kind = kind;
    n.language = language;
    n.name_class = name_class;
    n.text = text;
    return n;
}

// Objects by index: 0 country, 1 region, 2 town, 3 street of the town, 4
// street named like the town, 5 and 6 a damaged pair of parents that loop,
// 7 unnamed under an unnamed 8, 9 named only in English, 10 with only an
// alternative name, 11 a house whose parent is object 4.
class Hier_address_test : public ::testing::Test {
protected:
    // f opens images and holds the dataset; built keeps the writer's page positions so that id()
    // can turn a content index into an object id.
    navtest::Dataset_fixture f;
    mapbuild::Built_database built;
    uint32_t db = 0;

    // Each test builds and opens a fresh database; the street class gives ru forms "улица" and
    // "ул.", which the first test expects as fullName and name of street 3.
    void SetUp() override {
        mapbuild::Database_spec spec;
        spec.vocabulary.languages = {{ru, "ru_RU"}, {en, "en_US"}};
        spec.vocabulary.nameclasses = {{street, "street", {{ru, {"улица", "ул.", "", "", ""}}}}};
        spec.vocabulary.tags = {{0, 0, "city", {}, {}, {}}, {1, 0, "capital", {}, {}, {}}};
        auto& h = spec.content.hier_objs;
        h.resize(12);
        h[0].names = {name(en, "Russia"), name(ru, "Россия")};
        h[1].names = {name(ru, "Московская")};
        h[1].parents = {{0}};
        h[2].names = {name(ru, "Городок")};
        // Tag numbers 0 and 1 name "city" and "capital"; the first test expects only those two on
        // the town, so 0xFFFFFFFF and 7 yield no tag.
        h[2].tags = {0, 0xFFFFFFFF, 7, 1};  // 7: a number the database has no tag for
        h[2].parents = {{1}};
        h[3].names = {name(ru, "Ленина", street)};
        h[3].parents = {{2}};
        h[4].names = {name(ru, "Городок")};
        h[4].parents = {{2}};
        h[5].names = {name(ru, "Первый")};
        h[5].parents = {{6}};
        h[6].names = {name(ru, "Второй")};
        h[6].parents = {{5}};
        // Object 7 has no names and its parent 8 has neither names nor parents, so the whole chain
        // is unnamed.
        h[7].parents = {{8}};
        h[9].names = {name(en, "English only")};
        h[10].names = {name(ru, "Alternative", mapbuild::no_number, 1)};
        h[11].names = {name(ru, "Городок")};
        h[11].parents = {{4}};
        // The object ids below depend on where this build placed each object, so built must
        // outlive the test.
        built = mapbuild::build_database(spec);
        db = f.open("a.ndb", built.image);
        // Registering the slot lets the dataset resolve names, tags and parents in this database
        // for hier_address_json and the name lookups.
        f.dataset->register_db(db);
    }

    // Combines slot db with the page index and in-page offset the writer recorded for object i.
    obj_id id(int i) const {
        return make_hier_obj_id(make_page_id(db, built.written.hier_objs[i].page_index),
                                built.written.hier_objs[i].page_offset);
    }
    // Dereferences the returned result; count receives the number of components.
    Json::Value address(int i, int32_t& count) { return *hier_address_json(*f.dataset, id(i), count); }
};

// Expected component: always an id; name and fullName only when a name is given, with fullName
// equal to name unless full is passed.
Json::Value component(obj_id id, const char* name, const char* full = nullptr) {
    Json::Value c;
    c["id"] = Json::UInt64(id);
    if (name) {
        c["name"] = name;
        c["fullName"] = full ? full : name;
    }
    return c;
}

// Components run from the street up to the country, while formattedAddress lists the country
// first; the country shows its ru name "Россия", not "Russia".
TEST_F(Hier_address_test, ComponentsRunUpAndTheLineRunsDown) {
    int32_t count = -1;
    Json::Value expected;
    expected["address"]["components"].append(component(id(3), "ул. Ленина", "улица Ленина"));
    Json::Value town = component(id(2), "Городок");
    town["tags"].append("city");
    town["tags"].append("capital");
    expected["address"]["components"].append(town);
    expected["address"]["components"].append(component(id(1), "Московская"));
    expected["address"]["components"].append(component(id(0), "Россия"));
    expected["formattedAddress"] = "Россия, Московская, Городок, ул. Ленина";
    EXPECT_EQ(address(3, count), expected);
    EXPECT_EQ(count, 4);
}

// Street 4 and its town 2 are both "Городок", so the town is dropped: three components, component
// 1 being the region, and the name appears once in the line.
TEST_F(Hier_address_test, ALevelNamedLikeTheOneBelowIsLeftOut) {
    int32_t count = 0;
    Json::Value a = address(4, count);  // street "Городок" in the town "Городок"
    ASSERT_EQ(count, 3);
    EXPECT_EQ(a["address"]["components"][0]["id"].asUInt64(), id(4));
    EXPECT_EQ(a["address"]["components"][1]["id"].asUInt64(), id(1));
    EXPECT_EQ(a["formattedAddress"], "Россия, Московская, Городок");
}

// Object id 0 gives a null result with count 0; the unnamed chain 7→8 gives count 0, no "address"
// member and an empty formattedAddress.
TEST_F(Hier_address_test, EmptyAndUnnamedChains) {
    int32_t count = -1;
    EXPECT_TRUE(hier_address_json(*f.dataset, 0, count)->isNull());
    EXPECT_EQ(count, 0);
    Json::Value unnamed = address(7, count);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(unnamed.isMember("address"));
    EXPECT_EQ(unnamed["formattedAddress"], "");
}

// Chain 5→6→5: the walk adds 5 a second time, as 6's parent, and then stops.
TEST_F(Hier_address_test, ALoopingChainEndsAfterOneRepeat) {
    int32_t count = 0;
    Json::Value a = address(5, count);
    ASSERT_EQ(count, 3);  // 5, 6, then 5 again as 6's parent
    EXPECT_EQ(a["address"]["components"][2]["id"].asUInt64(), id(5));
    EXPECT_EQ(a["formattedAddress"], "Первый, Второй, Первый");
}

// Each case gives an object, a language id, whether a record is found and its text: the wanted
// language first, else another language (object 9), else another kind (object 10), and none for
// unnamed 7.
TEST_F(Hier_address_test, NameChoiceFallsBackByLanguageThenKind) {
    struct Case {
        int object;
        obj_id language;
        bool found;
        const char* text;
    } cases[] = {
        {0, f.dataset->find_id_by_name("ru_RU"), true, "Россия"},
        {0, f.dataset->find_id_by_name("en_US"), true, "Russia"},
        {0, 0, true, "Россия"},  // no record in language 0: the last one
        {9, f.dataset->find_id_by_name("ru_RU"), true, "English only"},
        {10, f.dataset->find_id_by_name("ru_RU"), true, "Alternative"},
        {7, f.dataset->find_id_by_name("ru_RU"), false, ""},
    };
    for (const Case& c : cases) {
        Map_name out;
        EXPECT_EQ(hier_obj_name_record(*f.dataset, id(c.object), c.language, out), c.found)
            << c.object;
        // The text is compared with an empty string when not found, so a failed lookup must leave
        // out.text empty.
        EXPECT_EQ(std::string(out.text.data(), out.text.size()), c.text) << c.object;
    }
}

// address_language picks a nonzero language; object 0 has no parents, so it returns false.
TEST_F(Hier_address_test, AncestorNames) {
    obj_id language = address_language(*f.dataset);
    ASSERT_NE(language, 0u);
    std::vector<String> out;
    EXPECT_FALSE(collect_hier_ancestor_names(*f.dataset, id(0), out, language));
    EXPECT_TRUE(collect_hier_ancestor_names(*f.dataset, id(3), out, language));
    // Street 3's ancestors run nearest first: town, region, country.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "Городок");
    EXPECT_EQ(out[2], "Россия");
    // Appends; the street named like its town and the town stand once.
    std::vector<String> more{"kept"};
    // Chain 11→4→2→1→0: 4 and 2 are both "Городок" and stand once, so three names follow "kept",
    // which stays first.
    EXPECT_TRUE(collect_hier_ancestor_names(*f.dataset, id(11), more, language));
    EXPECT_EQ(more.size(), 4u);
    EXPECT_EQ(more[0], "kept");
    EXPECT_EQ(more[1], "Городок");
    // A chain looping back to the object lists the object once, as the
    // parent of its parent.
    std::vector<String> looped;
    // Chain 5→6→5 gives 6, then 5 as 6's parent, and stops at the repeat.
    EXPECT_TRUE(collect_hier_ancestor_names(*f.dataset, id(5), looped, language));
    EXPECT_EQ(looped, (std::vector<String>{"Второй", "Первый"}));
}

}  // namespace
