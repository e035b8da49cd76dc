// Normalisation, keywords with their regions and next characters, and the
// keyword trees the writer builds, read back in all three payload forms.
#include <gtest/gtest.h>

#include <utf8.h>

#include <set>

#include "dataset/keyword_fixture.h"
#include "dataset/town_fixture.h"
#include "navcore/store2/db_indexes.h"
#include "navcore/store2/keyword_index.h"

using namespace navcore;

namespace {

// Three regions whose names start with "oak", each holding a street; the
// scene's second database repeats the first under another map id.
std::string oak_scene(bool two_databases, bool regions = true) {
    // MAPID is replaced per database below; the tag "oaktree" applies to roads, and the last road
    // "Pine" carries it.
    std::string db = R"({"map-id": "MAPID", "languages": ["en_US"],
        "layers": [{"name": "admin:region"}, {"name": "road", "type": 2}],
        "tags": [{"name": "oaktree", "display": {"en_US": "oaktree"}, "layers": ["road"]}],
        "features": [)";
    // Without the three regions, the database has no parent keyword tree, as
    // DatabaseWithoutParentTreeAddsNoRegion checks.
    if (regions)
        db += R"({"layer": "admin:region", "area": [[0, 0], [1000, 0], [1000, 1000], [0, 1000]], "names": {"en_US": "Oak"}},
            {"layer": "admin:region", "area": [[2000, 0], [3000, 0], [3000, 1000], [2000, 1000]], "names": {"en_US": "Oaks"}},
            {"layer": "admin:region", "area": [[4000, 0], [5000, 0], [5000, 1000], [4000, 1000]], "names": {"en_US": "Oakland"}},)";
    db += R"({"layer": "road", "line": [[10, 10], [100, 10]], "names": {"en_US": "Elm Street"}},
            {"layer": "road", "line": [[2010, 10], [2100, 10]], "names": {"en_US": "Elm Street"}},
            {"layer": "road", "line": [[4010, 10], [4100, 10]], "names": {"en_US": "Pine"}, "tags": ["oaktree"]}]})";
    // Both copies come from one text, so databases "a" and "b" hold the same objects under two map
    // ids; replace swaps the 5 characters of MAPID.
    std::string first = db, second = db;
    first.replace(first.find("MAPID"), 5, "a");
    second.replace(second.find("MAPID"), 5, "b");
    return R"({"origin": [10, 50], "databases": [)" + first + (two_databases ? "," + second : "") + "]}";
}

// Each database's keyword payloads longer than `limit` go to linked pages.
navtest::Scene_options inline_payload_limit(uint32_t limit) {
    navtest::Scene_options options;
    options.adjust = [limit](mapbuild::Database_spec& spec) { spec.keywords.max_inline_payload = limit; };
    return options;
}

}  // namespace

// Separators (space, comma, hyphen, parentheses, numero sign) become one tab per run, letters are
// lowercased and "ё" folds to "е"; a trailing separator stays as a tab, and "." is kept, as in
// "ул.".
TEST(Keyword_index, NormalisesNames) {
    const std::pair<const char*, const char*> cases[] = {
        {" -Oak Street, Hill", "oak\tstreet\thill"},
        {"Ёж", "еж"},
        {"a  ,b", "a\tb"},
        {"abc ", "abc\t"},
        {"--", "\t"},
        {"", ""},
        {"MIR\xE2\x84\x96" "5", "mir\t5"},  // numero sign
        {"Ленина (ул.)", "ленина\tул.\t"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(normalize_name(in), out) << in;
    // fold_separators folds separators and "ё" to "е" but keeps case, so "Ё" stays.
    EXPECT_EQ(fold_separators(" Ёё x"), "\tЁе\tx");
    // A truncated sequence and an invalid byte throw the utf8 library's own exceptions.
    EXPECT_THROW(normalize_name("ab\xC3"), utf8::not_enough_room);
    EXPECT_THROW(normalize_name("\xFF"), utf8::invalid_utf8);
    EXPECT_TRUE(is_name_separator(0x2116));
    EXPECT_FALSE(is_name_separator('.'));
    // The no-break space 0xA0 is not a separator, while 0x2116, the numero sign, is.
    EXPECT_FALSE(is_name_separator(0xA0));
}

// has_digits means any digit; short_number holds for "12" and "a1" but not "1234"; a word with
// digits gets no next characters.
TEST(Keyword_index, NumbersGetFlagsAndNoHints) {
    navtest::Town town;
    struct Case {
        const char* text;
        bool digits, short_number;
    } cases[] = {{"12", true, true}, {"1234", true, false}, {"a1", true, true}, {"abc", false, false}};
    for (const Case& c : cases) {
        Keyword k(*town.f.dataset, c.text, c.text);
        EXPECT_EQ(k.has_digits, c.digits) << c.text;
        EXPECT_EQ(k.short_number, c.short_number) << c.text;
        if (c.digits) {
            EXPECT_TRUE(k.next_chars.empty()) << c.text;
        }
    }
    // Tags give hints to words: "г" continues as "город" (city).
    Keyword g(*town.f.dataset, "г", "г");
    EXPECT_TRUE(g.next_chars.count(U'о'));
    EXPECT_FALSE(g.tag_ids.empty());
}

TEST(Keyword_index, RegionsAndNextCharactersFromParentKeywords) {
    navtest::Scene_maps maps(oak_scene(true));
    // The pin count is taken before building the Keyword and checked after it.
    uint32_t pins = maps.f.pager->pin_count();
    Keyword oak(*maps.f.dataset, "Oak", "oak");
    EXPECT_EQ(maps.f.pager->pin_count(), pins);  // the scans unpinned what they pinned
    std::set<std::pair<uint32_t, uint32_t>> codes;
    // Region codes 1 to 3 in each slot: the three regions of both databases give six pairs.
    for (uint32_t s : maps.slots)
        for (uint32_t c : {1u, 2u, 3u}) codes.emplace(s, c);
    EXPECT_EQ(oak.region_codes, codes);
    // "oak" matches Oak, Oaks and Oakland in both databases, six objects.
    EXPECT_EQ(oak.region_hier_obj_ids.size(), 6u);
    // "oaks" and "oakland" continue, the region "oak" itself adds nothing;
    // the tag "oaktree" adds 't'.
    EXPECT_EQ(oak.next_chars, (std::set<uint32_t>{'l', 's', 't'}));
    EXPECT_EQ(oak.tag_ids.size(), 3u);  // dataset-wide and in both databases

    Keyword oaks(*maps.f.dataset, "oaks", "oaks");
    // "oaks" matches only region Oaks in each database, and no longer word continues it.
    EXPECT_EQ(oaks.region_codes.size(), 2u);
    EXPECT_TRUE(oaks.next_chars.empty());
    Keyword none(*maps.f.dataset, "zz", "zz");
    EXPECT_TRUE(none.region_codes.empty() && none.region_hier_obj_ids.empty() && none.next_chars.empty());
}

TEST(Keyword_index, DatabaseWithoutParentTreeAddsNoRegion) {
    navtest::Scene_maps maps(oak_scene(false, false));
    // With no regions, the parent keyword tree is absent; only the tag still adds 't'.
    EXPECT_FALSE(maps.f.dataset->db_indexes(maps.slots[0])->parent_keyword_btree_available());
    Keyword oak(*maps.f.dataset, "oak", "oak");
    EXPECT_TRUE(oak.region_codes.empty());
    EXPECT_EQ(oak.next_chars, (std::set<uint32_t>{'t'}));
}

// Overlong texts are cut so encoded_text stays within keyword_max_encoded_length, search_text
// stays a prefix of the text, and encoded_text is exactly its encoding; no region matches a cut
// text, not even one beginning "oak".
TEST(Keyword_index, OverlongKeywordsAreCutToTheBound) {
    navtest::Scene_maps maps(oak_scene(false));
    std::string cyrillic;
    for (int i = 0; i < 3000; ++i) cyrillic += (i % 2 ? "я" : "ж");
    for (const std::string& text : {std::string(5000, 'a'), std::string(4069, 'o'), std::string(4070, 'o'), cyrillic,
                                    "oak" + std::string(9000, 'x')}) {
        Keyword k(*maps.f.dataset, text, text);
        EXPECT_LE(k.encoded_text.size(), keyword_max_encoded_length);
        EXPECT_EQ(k.encoded_text, navtest::bocu(std::string(k.search_text)));
        EXPECT_TRUE(std::string_view(text).substr(0, k.search_text.size()) == std::string_view(k.search_text));
        EXPECT_TRUE(k.region_codes.empty());
    }
    // 4069 single-byte characters fit whole.
    EXPECT_EQ(Keyword(*maps.f.dataset, std::string(4069, 'o'), std::string(4069, 'o')).search_text.size(), 4069u);
}

TEST(Keyword_index, WriterPayloadsReadBackInEveryForm) {
    // Limit 2048 keeps payloads inline; with limit 16 every keyword entry is linked, since
    // linked_entries must equal keyword_entries.
    for (uint32_t inline_limit : {2048u, 16u}) {
        SCOPED_TRACE(inline_limit);
        navtest::Scene_maps maps(oak_scene(false), inline_payload_limit(inline_limit));
        auto& pager = *maps.f.pager;
        uint32_t s = maps.slots[0];
        auto oak = navtest::keyword_entries(pager, s, "oak");
        // Entries come in key order: oak, oakland, oaks.
        ASSERT_EQ(oak.size(), 3u);
        EXPECT_EQ(oak[0].key, "oak");
        EXPECT_EQ(oak[1].key, "oakland");
        EXPECT_EQ(oak[2].key, "oaks");
        for (const auto& e : oak) {
            EXPECT_TRUE(e.group);  // names of regions
            EXPECT_EQ(e.linked, inline_limit == 16u);
        }
        EXPECT_EQ(oak[1].names, std::vector<std::string>{"Oakland"});
        // Both streets named "Elm Street" share one record, which lists
        // both regions and both objects.
        auto elm = navtest::keyword_entries(pager, s, "elm");
        ASSERT_EQ(elm.size(), 1u);
        EXPECT_FALSE(elm[0].group);
        EXPECT_EQ(elm[0].names, std::vector<std::string>{"Elm Street"});
        // The word "street" also has one entry shared by both streets.
        EXPECT_EQ(navtest::keyword_entries(pager, s, "street").size(), 1u);
        // The parent keyword tree holds the three region words too; read from this root, the
        // entries carry only keys.
        EXPECT_EQ(navtest::keyword_entries(pager, s, "oak", Store2_pager::default_parent_keyword_btree_root_page_index).size(), 3u);
        EXPECT_EQ(maps.built[0].keywords.linked_entries, inline_limit == 16u ? maps.built[0].keywords.keyword_entries : 0u);
    }
}
