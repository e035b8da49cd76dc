// The dataset's vocabulary: get-or-create across databases, translation of
// ids both ways, lookups by name, tags by prefix and the keyword index.
#include <gtest/gtest.h>

#include <thread>

#include "dataset/dataset_fixture.h"
#include "navcore/errors.h"
#include "navcore/store2/dataset_tables.h"

using namespace navcore;

namespace {

// Slot 0 gives the dataset-wide form of an id; any other slot gives an id that only that database
// knows.
obj_id scoped(Obj_type type, uint32_t slot, uint32_t index) { return make_integral_obj_id(type, slot, index); }
obj_id global(Obj_type type, uint32_t index) { return make_integral_obj_id(type, 0, index); }

// A tag of database `slot` with display names by the database's language
// numbers and the database's layer numbers, entered as registration does.
void add_tag(Dataset_tables& t, uint32_t slot, uint32_t index, const char* name,
             std::vector<std::pair<uint32_t, const char*>> display, std::vector<uint32_t> layers) {
    // The context carries the slot and, once registered, the tag id, which add_tag_layer needs to
    // know which tag and database a layer number belongs to.
    Registration_context context{slot};
    context.tag = register_tag_id(t.tags, name, scoped(o_tag, slot, index));
    // Display names are keyed by the dataset-wide language id, so the database's language number
    // is translated first and must already be registered.
    for (auto& [language, text] : display)
        t.tags.find(context.tag)->display_names[translate_lang_id(t.languages, scoped(o_language, slot, language))] =
            text;
    for (uint32_t layer : layers) t.add_tag_layer(context, layer);
}

// Each test opens two empty databases; f is declared first so its pager exists when a and b are
// opened, and a and b hold the slots it returned.
class Dataset_tables_test : public ::testing::Test {
protected:
    navtest::Dataset_fixture f;
    uint32_t a = f.open_empty("a.ndb");
    uint32_t b = f.open_empty("b.ndb");

    // Database a knows "ADMIN:CITY" (layer 0) and "Road" (layer 1); database b
    // numbers them the other way round and writes them in small letters.
    void register_two_vocabularies() {
        // Each edit_tables call changes the tables as one step, so a's whole vocabulary is
        // registered before b's.
        f.dataset->edit_tables([&](Dataset_tables& t) {
            register_language_id(t.languages, "ru_RU", scoped(o_language, a, 0));
            register_language_id(t.languages, "en_US", scoped(o_language, a, 1));
            register_layer_id(t.layers, "ADMIN:CITY", scoped(o_layer, a, 0));
            register_layer_id(t.layers, "Road", scoped(o_layer, a, 1));
            register_nameclass_id(t.nameclasses, "Street", scoped(o_nameclass, a, 3));
            add_tag(t, a, 0, "city", {{0, "город"}, {1, "city"}}, {0});
        });
        // Names in b match a's ignoring case, so they join a's records; "water" is new and becomes
        // the third layer.
        f.dataset->edit_tables([&](Dataset_tables& t) {
            register_language_id(t.languages, "EN_us", scoped(o_language, b, 0));
            register_layer_id(t.layers, "road", scoped(o_layer, b, 0));
            register_layer_id(t.layers, "admin:city", scoped(o_layer, b, 1));
            register_layer_id(t.layers, "water", scoped(o_layer, b, 2));
            register_nameclass_id(t.nameclasses, "street", scoped(o_nameclass, b, 0));
            // b's tag 5 is the same "city" tag; its language 0 is en_US and its layer 1 is
            // admin:city.
            add_tag(t, b, 5, "City", {{0, "town"}}, {1});
        });
    }
};

TEST_F(Dataset_tables_test, NamesDifferingOnlyInCaseShareOneIdNamedByTheFirstDatabase) {
    register_two_vocabularies();
    auto t = f.dataset->tables();
    // Three, not five: road and admin:city are each shared by both databases, and only water is
    // new.
    ASSERT_EQ(t->layers.size(), 3u);
    const Layer_record& city = t->layers.records()[0];
    EXPECT_EQ(city.id, global(o_layer, 0));  // the first layer registered is index 0
    EXPECT_EQ(city.name, "ADMIN:CITY");
    // db_ids records each database's own number for the shared layer, 0 in a and 1 in b.
    EXPECT_EQ(city.db_ids, (Db_id_map{{a, scoped(o_layer, a, 0)}, {b, scoped(o_layer, b, 1)}}));
    EXPECT_EQ(t->layers.records()[1].name, "Road");
    EXPECT_EQ(t->layers.records()[2].id, global(o_layer, 2));

    ASSERT_EQ(t->languages.size(), 2u);
    EXPECT_EQ(t->languages.records()[1].name, "en_US");
    EXPECT_EQ(t->nameclasses.size(), 1u);
    ASSERT_EQ(t->tags.size(), 1u);
    const Tag_record& tag = t->tags.records()[0];
    EXPECT_EQ(tag.name, "city");
    // a's layer 0 and b's layer 1 both translate to global layer 0, so the tag's layer set holds
    // one id.
    EXPECT_EQ(tag.layers, (std::set<obj_id>{global(o_layer, 0)}));  // both databases' layers are one
    // b's language 0 is en_US, the dataset's language 1.
    EXPECT_EQ(tag.display_names.at(global(o_language, 1)), "town");
    EXPECT_EQ(tag.display_names.at(global(o_language, 0)), "город");
}

TEST_F(Dataset_tables_test, AKnownDatabaseIdIsNotComparedByName) {
    f.dataset->edit_tables([&](Dataset_tables& t) {
        // The first registration creates global layer 0 named "road"; the second, with the same
        // database id, returns it without looking at the new name.
        EXPECT_EQ(register_layer_id(t.layers, "road", scoped(o_layer, a, 4)), global(o_layer, 0));
        EXPECT_EQ(register_layer_id(t.layers, "something else", scoped(o_layer, a, 4)), global(o_layer, 0));
        // A second number for the same name in one database: the record's
        // entry for the slot stays the first.
        EXPECT_EQ(register_layer_id(t.layers, "ROAD", scoped(o_layer, a, 7)), global(o_layer, 0));
    });
    auto t = f.dataset->tables();
    EXPECT_EQ(t->layers.size(), 1u);
    EXPECT_EQ(t->layers.records()[0].db_ids, (Db_id_map{{a, scoped(o_layer, a, 4)}}));
    // Although db_ids kept a's first number, a's number 7 still translates to the same global id.
    EXPECT_EQ(t->layers.to_global(scoped(o_layer, a, 7)), global(o_layer, 0));
    // The name given with an already known database id was never recorded.
    EXPECT_EQ(f.dataset->find_layer_by_name("something else"), invalid_obj_id);
}

TEST_F(Dataset_tables_test, IdsTranslateBothWays) {
    register_two_vocabularies();
    Global_dataset& d = *f.dataset;
    struct Case {
        obj_id in;
        // The dataset-wide id expected for in, 0 where no translation exists.
        obj_id global;
    } cases[] = {
        {0, 0},
        {scoped(o_layer, b, 0), global(o_layer, 1)},
        {scoped(o_layer, b, 1), global(o_layer, 0)},
        {scoped(o_layer, b, 9), 0},                      // unknown to the table
        {global(o_layer, 77), global(o_layer, 77)},      // dataset-wide stays, known or not
        {scoped(o_language, b, 0), global(o_language, 1)},
        {scoped(o_nameclass, b, 0), global(o_nameclass, 0)},
        {scoped(o_tag, b, 5), global(o_tag, 0)},
        {scoped(o_tag, a, 5), 0},
    };
    // Zero stays zero, unknown database ids give 0, dataset-wide ids pass through unchecked, and
    // a's tag 5 is unknown because a entered its city tag as index 0.
    for (const Case& c : cases) EXPECT_EQ(d.to_global_id(c.in), c.global) << std::hex << c.in;
    auto t = d.tables();
    EXPECT_EQ(translate_lang_id(t->languages, scoped(o_language, a, 1)), global(o_language, 1));
    EXPECT_EQ(translate_nameclass_id(t->nameclasses, scoped(o_nameclass, a, 3)), global(o_nameclass, 0));

    // to_db_id goes the other way: it returns that database's own id for a global one, or
    // invalid_obj_id if the database never registered it.
    EXPECT_EQ(d.to_db_id(global(o_layer, 0), a), scoped(o_layer, a, 0));
    EXPECT_EQ(d.to_db_id(global(o_layer, 0), b), scoped(o_layer, b, 1));
    EXPECT_EQ(d.to_db_id(global(o_layer, 2), a), invalid_obj_id);  // a has no water
    // An id already scoped to another database comes back unchanged.
    EXPECT_EQ(d.to_db_id(scoped(o_layer, b, 2), a), scoped(o_layer, b, 2));
    EXPECT_EQ(d.to_db_id(0, a), invalid_obj_id);
    // Slot 0 stands for the pager's current database, here b, so global layer 1 (road) becomes b's
    // layer 0.
    f.pager->set_current_db(b);
    EXPECT_EQ(d.to_db_id(global(o_layer, 1), 0), scoped(o_layer, b, 0));

    EXPECT_EQ(d.layer_name(scoped(o_layer, b, 2)), "water");
    EXPECT_EQ(d.tag_name(global(o_tag, 0)), "city");
    // Name lookups assert instead of returning empty: an unregistered global index, an id of the
    // wrong type and an unknown database id each throw.
    EXPECT_THROW(d.layer_name(global(o_layer, 3)), E_assertion_failed);
    EXPECT_THROW(d.layer_name(global(o_tag, 0)), E_assertion_failed);
    EXPECT_THROW(d.tag_name(scoped(o_tag, a, 5)), E_assertion_failed);
}

TEST_F(Dataset_tables_test, NameLookupsIgnoreLetterCase) {
    register_two_vocabularies();
    f.dataset->edit_tables([&](Dataset_tables& t) {
        // A Cyrillic name, looked up below in capitals, shows the case folding is not limited to
        // ASCII.
        register_language_id(t.languages, "Русский", scoped(o_language, a, 2));
    });
    Global_dataset& d = *f.dataset;
    EXPECT_EQ(d.find_id_by_name("ru_RU"), global(o_language, 0));
    EXPECT_EQ(d.find_id_by_name("RU_ru"), global(o_language, 0));
    EXPECT_EQ(d.find_id_by_name("РУССКИЙ"), global(o_language, 2));
    EXPECT_EQ(d.find_id_by_name("de_DE"), invalid_obj_id);
    EXPECT_EQ(d.find_nameclass_by_name("STREET"), global(o_nameclass, 0));
    EXPECT_EQ(d.find_tag_by_name("CiTy"), global(o_tag, 0));
    EXPECT_EQ(d.find_layer_by_name("admin:City"), global(o_layer, 0));

    EXPECT_EQ(lowercase_name("AbC:Z09"), "abc:z09");
    EXPECT_EQ(lowercase_name("ÄÖ Straße"), "äö straße");
    EXPECT_EQ(uppercase_name("abc"), "ABC");
    EXPECT_EQ(uppercase_name("улица"), "УЛИЦА");
    // The lone lead byte 0xC3 is an incomplete UTF-8 sequence and is replaced by the three bytes
    // of U+FFFD.
    EXPECT_EQ(lowercase_name("A\xC3"), "a\xEF\xBF\xBD");  // invalid UTF-8 becomes U+FFFD
}

TEST_F(Dataset_tables_test, TagsByPrefixWithTheCharactersThatFollow) {
    f.dataset->edit_tables([&](Dataset_tables& t) {
        register_language_id(t.languages, "en", scoped(o_language, a, 0));
        register_language_id(t.languages, "de", scoped(o_language, a, 1));
        register_layer_id(t.layers, "admin:city", scoped(o_layer, a, 0));
        // Three tags sit on admin:city; "unused" has no layer, and b's "town" joins global tag 1
        // with no display names.
        add_tag(t, a, 0, "major", {{0, "admin:city major"}}, {0});
        add_tag(t, a, 1, "town", {{0, "admin:town"}}, {0});
        add_tag(t, a, 2, "street", {{0, "street"}, {1, "straße"}}, {0});
        add_tag(t, a, 3, "unused", {{0, "admin:unused"}}, {});  // on no layer
    });
    f.dataset->edit_tables([&](Dataset_tables& t) { add_tag(t, b, 0, "town", {}, {}); });
    // The keyword index is built from the tables as they stand after both edits.
    f.dataset->update_hier_tag_keyword_index();
    Global_dataset& d = *f.dataset;

    std::set<uint32_t> next;
    auto found = d.find_tags_by_prefix("admin:", &next);
    // Dataset-wide ids and each open database's own id of the tag.
    EXPECT_EQ(found, (std::unordered_set<obj_id, Obj_id_hash>{global(o_tag, 0), scoped(o_tag, a, 0), global(o_tag, 1),
                                                              scoped(o_tag, a, 1), scoped(o_tag, b, 0)}));
    // For each display name that starts with the prefix, next gets the code point that follows it:
    // 'c' from "admin:city major" and 't' from "admin:town"; "admin:unused" is on no layer, so no
    // 'u'.
    EXPECT_EQ(next, (std::set<uint32_t>{'c', 't'}));

    next.clear();
    EXPECT_EQ(d.find_tags_by_prefix("admin:town", &next).count(global(o_tag, 1)), 1u);
    EXPECT_TRUE(next.empty());  // the whole name adds nothing

    next.clear();
    EXPECT_EQ(d.find_tags_by_prefix("str", &next).count(global(o_tag, 2)), 1u);
    // The code points after "str" are 'a' in "straße" and 'e' in "street".
    EXPECT_EQ(next, (std::set<uint32_t>{U'a', U'e'}));  // straße and street
    // Only the layerless tag starts with this prefix, so nothing is found.
    EXPECT_TRUE(d.find_tags_by_prefix("admin:u").empty());
    // A prefix longer than every display name finds nothing; the empty prefix below counts 7:
    // major, town and street as global ids and as a's ids, plus b's own id of town.
    EXPECT_TRUE(d.find_tags_by_prefix("admin:city major plus").empty());
    // Every tag on a layer, in both forms.
    EXPECT_EQ(d.find_tags_by_prefix("").size(), 7u);
}

// Keywords come with ё folded to е, so the tag index holds display names
// folded the same way: either letter finds the tag.
TEST_F(Dataset_tables_test, TagsByPrefixDoNotTellLetterIoFromIe) {
    f.dataset->edit_tables([&](Dataset_tables& t) {
        register_language_id(t.languages, "ru_RU", scoped(o_language, a, 0));
        register_layer_id(t.layers, "admin:village", scoped(o_layer, a, 0));
        add_tag(t, a, 0, "village", {{0, "посёлок"}}, {0});
    });
    f.dataset->update_hier_tag_keyword_index();
    const Global_dataset& d = *f.dataset;
    // The query is folded before the lookup, so "посел" and "посё" reach the same folded key
    // "посел".
    for (const char* prefix : {"посел", "поселок", "посёлок", "посё"})
        EXPECT_EQ(d.find_tags_by_prefix(fold_letter_io(prefix)).count(global(o_tag, 0)), 1u) << prefix;
    std::set<uint32_t> next;
    d.find_tags_by_prefix(fold_letter_io("посё"), &next);
    // The letter after the folded "посе" is л, the same as it would be for "посел".
    EXPECT_EQ(next, (std::set<uint32_t>{U'л'}));
    EXPECT_EQ(d.tag_display_name(global(o_tag, 0), global(o_language, 0)), "посёлок");  // shown as stored
    // Only small ё changes (capitals are lowered before); bad bytes stay for
    // the UTF-8 checks after.
    EXPECT_EQ(fold_letter_io("Ёё\x91\xD1"), "Ёе\x91\xD1");
}

TEST_F(Dataset_tables_test, KeywordIndexKeepsEveryDisplayNameInOrder) {
    // No tag has been indexed before the first update.
    EXPECT_TRUE(f.dataset->tables()->hier_tag_keywords.empty());
    f.dataset->edit_tables([&](Dataset_tables& t) {
        register_language_id(t.languages, "en", scoped(o_language, a, 0));
        register_language_id(t.languages, "de", scoped(o_language, a, 1));
        add_tag(t, a, 0, "street", {{0, "street"}, {1, "straße"}}, {});
        add_tag(t, a, 1, "lane", {{0, "street"}}, {});
    });
    // Each update indexes every tag registered so far, which is how b's platz enters after the
    // second call.
    f.dataset->update_hier_tag_keyword_index();
    f.dataset->edit_tables([&](Dataset_tables& t) { add_tag(t, b, 0, "square", {{0, "platz"}}, {}); });
    f.dataset->update_hier_tag_keyword_index();
    std::vector<std::pair<std::string, obj_id>> entries;
    for (auto& [key, id] : f.dataset->tables()->hier_tag_keywords) entries.emplace_back(key.c_str(), id);
    // Keys come out sorted by their bytes, "straße" before "street"; a display name shared by two
    // tags keeps one entry per tag.
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, obj_id>>{{"platz", global(o_tag, 2)},
                                                                    {"straße", global(o_tag, 0)},
                                                                    {"street", global(o_tag, 0)},
                                                                    {"street", global(o_tag, 1)}}));
    EXPECT_EQ(f.dataset->all_tag_ids(), (std::set<obj_id>{global(o_tag, 0), global(o_tag, 1), global(o_tag, 2)}));
}

// Readers keep the tables they took while registration publishes new ones;
// under ThreadSanitizer this shows readers need no lock.
TEST_F(Dataset_tables_test, ReadersKeepTheirSnapshotWhileTablesChange) {
    // A snapshot taken before any edit, checked at the end to show that later edits never reach
    // it.
    auto before = f.dataset->tables();
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            auto t = f.dataset->tables();
            size_t n = t->layers.size();
            // Every record the reader sees must already carry its name, so a half-built table
            // would show here.
            for (size_t i = 0; i < n; ++i) ASSERT_FALSE(t->layers.records()[i].name.empty());
            f.dataset->find_layer_by_name("layer 3");
            f.dataset->to_global(scoped(o_layer, a, 2));
        }
    });
    // Two hundred edits, each publishing new tables while the reader keeps taking snapshots.
    for (uint32_t i = 0; i < 200; ++i)
        f.dataset->edit_tables([&](Dataset_tables& t) {
            register_layer_id(t.layers, "layer " + std::to_string(i), scoped(o_layer, a, i));
        });
    stop = true;
    reader.join();
    // The snapshot taken first still holds no layers, while the current tables hold all 200.
    EXPECT_EQ(before->layers.size(), 0u);
    EXPECT_EQ(f.dataset->tables()->layers.size(), 200u);
    // An edit that throws publishes nothing.
    EXPECT_THROW(f.dataset->edit_tables([&](Dataset_tables& t) {
        register_layer_id(t.layers, "lost", scoped(o_layer, b, 0));
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    // The edit threw after registering "lost", and the name is not found afterwards.
    EXPECT_EQ(f.dataset->find_layer_by_name("lost"), invalid_obj_id);
}

}  // namespace
