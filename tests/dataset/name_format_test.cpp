// Display forms of names: status words of name classes, tag display names
// in brackets, the bare name.
#include <gtest/gtest.h>

#include <stdexcept>

#include "dataset/dataset_fixture.h"
#include "navcore/store2/decoded_map_block.h"
#include "navcore/store2/map_path.h"

using namespace navcore;

namespace {

obj_id global(Obj_type type, uint32_t index) { return make_integral_obj_id(type, 0, index); }

// Registers two languages, three name classes with per-language word texts, and a tag with a
// Russian display name, all in one opened database.
class Name_format_test : public ::testing::Test {
protected:
    navtest::Dataset_fixture f;
    uint32_t db = f.open_empty("a.ndb");
    obj_id ru, en, street, avenue, silent, city;

    void SetUp() override {
        f.dataset->edit_tables([&](Dataset_tables& t) {
            ru = register_language_id(t.languages, "ru_RU", make_integral_obj_id(o_language, db, 0));
            en = register_language_id(t.languages, "en_US", make_integral_obj_id(o_language, db, 1));
            street = register_nameclass_id(t.nameclasses, "street", make_integral_obj_id(o_nameclass, db, 0));
            avenue = register_nameclass_id(t.nameclasses, "avenue", make_integral_obj_id(o_nameclass, db, 1));
            silent = register_nameclass_id(t.nameclasses, "silent", make_integral_obj_id(o_nameclass, db, 2));
            // From the cases, the first two texts are full and brief words put before the name and
            // the next two go after it: street gives "street Lenina" and "st. Lenina", avenue
            // gives "Lenina avenue"; the fifth text never shows in any output.
            t.nameclasses.find(street)->texts_by_language[ru] = {"street", "st.", "", "", "x"};
            t.nameclasses.find(avenue)->texts_by_language[ru] = {"", "", "avenue", "av.", ""};
            t.nameclasses.find(avenue)->texts_by_language[en] = {"", "", "prospect", "pr.", ""};
            // With only the fifth text set, the class adds no word and the cases expect the bare
            // name, with no tag in brackets either.
            t.nameclasses.find(silent)->texts_by_language[ru] = {"", "", "", "", "unused"};
            city = register_tag_id(t.tags, "city", make_integral_obj_id(o_tag, db, 0));
            // A name with no class words gets this text in brackets, as in "Moscow (city)", unless
            // the name already holds it in any letter case.
            t.tags.find(city)->display_names[ru] = "city";
        });
    }
    // A tag of 0 means none; only text, language and class are set on the name.
    String format(const char* text, obj_id language, obj_id name_class, int type, obj_id tag = 0) {
        Map_name name;
        name.text = text;
        name.language = language;
        name.name_class = name_class;
        return f.dataset->formatted_name(name, type, tag);
    }
};

// A language given as en & 0xFFFFFFFF keeps only the low half of the id and still selects the
// English texts, giving "pr.".
TEST_F(Name_format_test, StatusWordsAndTagNames) {
    struct Case {
        const char* text;
        obj_id language;
        obj_id name_class;
        int type;
        obj_id tag;
        const char* expected;
    } cases[] = {
        {"Lenina", ru, street, name_brief, 0, "st. Lenina"},
        {"Lenina", ru, street, name_full, 0, "street Lenina"},
        {"Lenina", ru, avenue, name_full, 0, "Lenina avenue"},
        {"Lenina", ru, avenue, name_brief, 0, "Lenina av."},
        {"Lenina", ru, avenue, 7, 0, "Lenina avenue"},  // unknown types are full
        {"LENINA", ru, street, name_brief, 0, "st. LENINA"},  // names keep their letters
        {"Lenina", ru, street, name_bare, city, "Lenina"},
        {"Lenina", 0, street, name_full, 0, "Lenina"},             // no language
        {"Lenina", en, street, name_full, city, "Lenina"},         // no words in English: default texts
        {"Lenina", ru, silent, name_full, city, "Lenina"},         // both words empty: the tag is not asked
        {"Lenina", ru, global(o_nameclass, 9), name_full, 0, "Lenina"},  // unknown class
        {"Moscow", ru, 0, name_full, city, "Moscow (city)"},
        {"Moscow", ru, 0, name_brief, make_integral_obj_id(o_tag, db, 0), "Moscow (city)"},  // database's tag id
        {"Moscow City", ru, 0, name_full, city, "Moscow City"},
        {"MOSCOW CITY", ru, 0, name_full, city, "MOSCOW CITY"},
        {"Moscow", en, 0, name_full, city, "Moscow"},  // no display name in English
        {"Moscow", ru, 0, name_full, global(o_tag, 5), "Moscow"},
        {"", ru, street, name_full, city, ""},
        {"Lenina", en & 0xFFFFFFFF, avenue, name_brief, 0, "Lenina pr."},  // a bare language index
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c.text, c.language, c.name_class, c.type, c.tag), c.expected)
            << c.text << " type " << c.type << " class " << std::hex << c.name_class;
}

// format_name writes into the given string, replacing what it held.
TEST_F(Name_format_test, OutputIsReplacedAndMayBeTheNameItself) {
    Map_name name;
    name.text = "Lenina";
    name.language = ru;
    name.name_class = street;
    String out = "previous content";
    f.dataset->format_name(name, name_full, out);
    EXPECT_EQ(out, "street Lenina");
    // The output may be the name's own text: bare leaves it unchanged, brief turns it into "st.
    // Lenina".
    f.dataset->format_name(name, name_bare, name.text);
    EXPECT_EQ(name.text, "Lenina");
    f.dataset->format_name(name, name_brief, name.text);
    EXPECT_EQ(name.text, "st. Lenina");

    // The value-initialised link has empty text, so the output is empty although avenue has words
    // for ru.
    Block_path_hier_link link{};
    link.language = ru;
    link.name_class = avenue;
    f.dataset->format_name(link, name_full, out);
    EXPECT_EQ(out, "");  // no text
    link.text = "Mira";
    f.dataset->format_name(link, name_full, out);
    EXPECT_EQ(out, "Mira avenue");
}

}  // namespace
