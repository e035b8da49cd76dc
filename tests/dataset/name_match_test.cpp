// The name matcher's flags and test, the evaluations with and without house
// numbers, the best tag per object, and search record merging.
#include <gtest/gtest.h>

#include "dataset/dataset_fixture.h"
#include "dataset/keyword_fixture.h"
#include "mapbuild/map_writer.h"
#include "navcore/store2/house_number.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/name_match.h"

using namespace navcore;

namespace {

// A keyword as the parser makes it, without dataset lookups.
Keyword kw(const std::string& text) {
    Keyword k;
    k.text = String(text);
    // The compared form is lowercased with ё folded to е, while text keeps what was typed.
    k.search_text = fold_letter_io(lowercase_name(text));
    // Encoded the same way as the normalized names fed to the matcher, so keyword and name share
    // one encoding.
    k.encoded_text = navtest::bocu(std::string(k.search_text));
    for (char c : k.search_text)
        if (c >= '0' && c <= '9') k.has_digits = true;
    // A short number has a digit and under four bytes: "12" is one, "1234" is not.
    k.short_number = k.has_digits && k.search_text.size() < 4;
    // House numbers are set only when the first byte is a digit, so "k" inside a number run gets
    // none.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') k.house_numbers = {normalize_house_number(text)};
    return k;
}

// Tag ids default to slot 0; the matcher tests pass slot 3 to agree with the scope.
obj_id tag(uint32_t index, uint32_t slot = 0) { return make_integral_obj_id(o_tag, slot, index); }

struct Matcher_case {
    const char* normalized;
    uint32_t tag_number;   // 0xFFFFFFFF: none
    uint32_t region_code;  // 0: none
    bool passes;
};

}  // namespace

TEST(Name_matcher, AllKeywordsTest) {
    std::vector<Keyword> keywords{kw("lenina"), kw("mosk")};
    // mosk can be accounted for by tag 4 or region 77, both in slot 3.
    keywords[1].tag_ids.insert(tag(4, 3));
    keywords[1].region_codes.emplace(3, 77);
    // Slot 3, all keywords, and the keyword whose scan found the name; only the others must be
    // accounted for.
    Name_match_scope scope{3, &keywords, &keywords[0]};
    const Matcher_case cases[] = {
        {"lenina\tmoskovskaya", 0xFFFFFFFF, 0, true},
        {"lenina", 0xFFFFFFFF, 0, false},
        {"lenina\tmos", 0xFFFFFFFF, 0, false},  // shorter than the keyword
        {"lenina", 4, 0, true},                   // a tag accounts for mosk
        {"lenina", 0xFFFFFFFF, 77, true},         // so does a region
        {"lenina", 5, 78, false},
    };
    for (const Matcher_case& c : cases) {
        Name_matcher m(&scope, false, Identity_obj_id_translator::instance());
        // Names arrive encoded with words separated by tabs; a keyword must begin a word, so mos
        // cannot account for mosk.
        auto n = navtest::bocu(c.normalized);
        m.normalized_name(n.data(), uint32_t(n.size()));
        // 0xFFFFFFFF reports no tag, as in the case table.
        m.tag(0, c.tag_number);
        if (c.region_code) m.region(0, c.region_code);
        EXPECT_EQ(m.all_keywords_p(), c.passes) << c.normalized;
        EXPECT_EQ(m.flags()[0], 0u);  // the own keyword is never flagged
        EXPECT_FALSE(m.wants_rest());  // test mode reads no objects
    }
    // A house number counts without flags; one keyword is never tested.
    std::vector<Keyword> with_number{kw("lenina"), kw("12")};
    Name_match_scope numbers{3, &with_number, &with_number[0]};
    Name_matcher m(&numbers, false, Identity_obj_id_translator::instance());
    auto n = navtest::bocu("lenina");
    m.normalized_name(n.data(), uint32_t(n.size()));
    EXPECT_TRUE(m.all_keywords_p());
    // What no word, tag or region accounts for must be one house number: a
    // run from a word that starts with a digit, with a word of the name
    // outside it, before or after.
    struct Number_case {
        std::vector<std::string> words;
        size_t own;
        const char* normalized;
        bool in_region;  // the name lies in the region "hill" names
        bool passes;
    };
    // Traced: with own 1 on "oak", 13 is left and starts with a digit, so it passes; with own 0 on
    // "13th", oak is left and is no number; for 13 oak hill outside the region, 13 and hill are
    // not one run; for oak 11 k 1, the run 11 k 1 follows the word oak.
    const Number_case number_cases[] = {
        {{"13", "oak"}, 1, "oak", false, true},
        {{"13", "oak"}, 0, "13th", false, false},  // found through the number, the street's word missing
        {{"13", "oak"}, 0, "13th\toak", false, true},
        {{"13", "oak", "hill"}, 1, "oak", true, true},
        {{"13", "oak", "hill"}, 1, "oak", false, false},
        {{"hill", "13", "oak"}, 2, "oak", false, false},
        {{"oak", "11", "k", "1"}, 0, "oak", false, true},
        {{"oak", "hill"}, 0, "oak", false, false},
    };
    for (const Number_case& c : number_cases) {
        std::vector<Keyword> words;
        for (const std::string& w : c.words) words.push_back(kw(w));
        // hill is the only region keyword, coded 77 in slot 3.
        for (Keyword& k : words)
            if (k.text == "hill") k.region_codes.emplace(3, 77);
        Name_match_scope in{3, &words, &words[c.own]};
        Name_matcher numbered(&in, false, Identity_obj_id_translator::instance());
        auto name = navtest::bocu(c.normalized);
        numbered.normalized_name(name.data(), uint32_t(name.size()));
        if (c.in_region) numbered.region(0, 77);
        EXPECT_EQ(numbered.all_keywords_p(), c.passes) << c.normalized << ", own " << c.own;
    }
    // With one keyword, the own one, nothing is left to test, so even a name without zzz passes.
    std::vector<Keyword> one{kw("zzz")};
    Name_match_scope single{3, &one, &one[0]};
    Name_matcher lone(&single, false, Identity_obj_id_translator::instance());
    lone.normalized_name(n.data(), uint32_t(n.size()));
    EXPECT_TRUE(lone.all_keywords_p());
}

TEST(Name_matcher, PerNameModeCollectsNamesWithFreshIds) {
    std::vector<Keyword> keywords{kw("oak")};
    Name_match_scope scope{2, &keywords, &keywords[0]};
    // Per-name mode gets no scope at construction; bind supplies it, here with slot 2.
    Name_matcher m(nullptr, true, Identity_obj_id_translator::instance());
    m.bind(&scope);
    auto n = navtest::bocu("oak");
    m.normalized_name(n.data(), uint32_t(n.size()));
    // Kept to check that the next name gets a new record id.
    obj_id first = m.name_record().id;
    EXPECT_TRUE(m.wants_rest());
    // Objects are keyed by tag: tag number 7 becomes an o_tag id in the bound slot 2, and
    // 0xFFFFFFFF becomes 0.
    m.object(0, 7, make_hier_obj_id(make_page_id(2, 9), 4));
    m.object(1, 0xFFFFFFFF, make_hier_obj_id(make_page_id(2, 9), 8));
    m.object(2, 7, 0);  // ignored
    m.name_text("Oak");
    EXPECT_EQ(m.name_record().objects.size(), 2u);
    EXPECT_EQ(m.name_record().objects.count(make_integral_obj_id(o_tag, 2, 7)), 1u);
    EXPECT_EQ(m.name_record().objects.count(0), 1u);
    EXPECT_EQ(m.name_record().normalized_name, "oak");
    // Each normalized_name call starts a fresh record, with a new id and no objects.
    m.normalized_name(n.data(), uint32_t(n.size()));
    EXPECT_NE(m.name_record().id, first);
    EXPECT_TRUE(m.name_record().objects.empty());
}

TEST(Name_matcher, MergesEqualNamesKeepingTheMixedCaseDisplay) {
    Map_hier_name a{1, 0, "OAK STREET", "oak\tstreet", {{tag(1), 10}}};
    Map_hier_name b{2, 0, "Oak Street", "oak\tstreet", {{tag(1), 10}, {tag(2), 11}}};
    Map_hier_name c{3, 0, "Oak street", "oak\tstreet", {}};
    ASSERT_TRUE(mergeable_p(a, b));
    merge_name_record(a, b);
    EXPECT_EQ(a.display_name, "Oak Street");
    // a had one pair and b two, one of them equal, so the count of three shows that objects are
    // not deduplicated.
    EXPECT_EQ(a.objects.size(), 3u);  // a pair already there is added again
    merge_name_record(a, c);
    // OAK STREET was replaced by b's mixed-case display; c's, also mixed case, does not replace
    // it.
    EXPECT_EQ(a.display_name, "Oak Street");  // the first mixed-case name stays
    Map_hier_name d{4, 0, "Elm", "elm", {}};
    EXPECT_FALSE(mergeable_p(a, d));
    // Records with different normalized names are not mergeable, and merging them throws.
    EXPECT_THROW(merge_name_record(a, d), E_assertion_failed);
}

namespace {

// One street with house numbers under a region, and two more objects.
struct Street_map {
    navtest::Dataset_fixture f;
    mapbuild::Written_map written;
    uint32_t slot = 0;
    std::unique_ptr<Map_objects> objects;

    Street_map() {
        mapbuild::Map_content content;
        // Four objects; only the second has items, 10, 12 and 12a at indexes 0 to 2, and object 0
        // as parent.
        content.hier_objs.resize(4);
        content.hier_objs[1].parents = {{0}};
        for (const char* n : {"10", "12", "12a"}) content.hier_objs[1].items.push_back({n});
        mapbuild::Db_image image = mapbuild::make_metadata_db("{}");
        written = mapbuild::write_map(image, content);
        // The image is opened only after write_map, and written keeps each object's page position
        // for id().
        slot = f.open("a.ndb", image);
        objects = std::make_unique<Map_objects>(*f.pager);
    }
    // Object ids combine the opened slot with the page index and offset the writer recorded.
    obj_id id(int i) const {
        return make_hier_obj_id(make_page_id(slot, written.hier_objs[size_t(i)].page_index),
                                written.hier_objs[size_t(i)].page_offset);
    }
};

}  // namespace

TEST(Name_match, WordsTagsAndHouseNumbers) {
    Street_map map;
    const obj_id street = tag(1), other = tag(2);
    Map_hier_name name{1, 0, "Oak Street", "oak\tstreet", {{street, map.id(1)}}};
    Name_matcher::Flags flags{};

    std::vector<Keyword> words{kw("oak"), kw("str")};
    Hier_search_record r;
    ASSERT_TRUE(evaluate_name_match(words, name, r, flags, *map.objects));
    // Each part names a keyword index and the matched word's byte offset and length: str matches
    // street at offset 4, length 6.
    EXPECT_EQ(r.parts, (std::vector<Match_part>{{11, 0, 0, 3, 0}, {8, 1, 4, 6, 0}}));
    EXPECT_EQ(r.matched_tags, (std::unordered_set<obj_id, Obj_id_hash>{street}));

    std::vector<Keyword> house{kw("oak"), kw("12")};
    Hier_search_record plain, houses;
    // 12 is no word of the name, so only the house evaluation succeeds.
    EXPECT_FALSE(evaluate_name_match(house, name, plain, flags, *map.objects));
    ASSERT_TRUE(evaluate_house_number_match(house, name, houses, flags, *map.objects));
    std::multiset<std::pair<obj_id, uint32_t>> numbers(houses.house_numbers.begin(), houses.house_numbers.end());
    // Item 1 (12) and item 2 (12a) match, since 12 begins 12a; item 0 (10) does not.
    EXPECT_EQ(numbers, (std::multiset<std::pair<obj_id, uint32_t>>{{map.id(1), 1}, {map.id(1), 2}}));
    EXPECT_EQ(houses.house_keyword, "12");
    EXPECT_EQ(houses.lowest_house_number, "12");
    EXPECT_EQ(houses.highest_house_number, "12a");

    // A tag keyword picks the objects filed under its tag.
    Map_hier_name oak{2, 0, "Oak", "oak", {{street, map.id(1)}, {street, map.id(2)}, {other, map.id(3)}}};
    std::vector<Keyword> by_tag{kw("str")};
    by_tag[0].tag_ids.insert(street);
    Hier_search_record t;
    ASSERT_TRUE(evaluate_name_match(by_tag, oak, t, flags, *map.objects));
    // A tag match has no word position and carries the tag, and only the two objects under street
    // are matched.
    EXPECT_EQ(t.parts, (std::vector<Match_part>{{16, 0, 0, 0, street}}));
    EXPECT_EQ(t.matched_tags, (std::unordered_set<obj_id, Obj_id_hash>{street}));
    EXPECT_EQ(t.matched_objects, (std::unordered_set<obj_id, Obj_id_hash>{map.id(1), map.id(2)}));
}

TEST(Name_match, RegionKeywordWithShortNumbersCountsOnlyForHouses) {
    Street_map map;
    Map_hier_name name{1, 0, "Lenina", "lenina", {{tag(1), map.id(1)}}};
    std::vector<Keyword> keywords{kw("central"), kw("12")};
    // Object 0 is the street's parent, so the street lies in this region.
    keywords[0].region_hier_obj_ids.insert(map.id(0));
    Name_matcher::Flags flags{};
    flags[0] = Name_matcher::flag_region;
    Hier_search_record plain, houses;
    // A region word and a short number alone do not pass as a plain name match, only as a house
    // match with both numbers.
    EXPECT_FALSE(evaluate_name_match(keywords, name, plain, flags, *map.objects));
    ASSERT_TRUE(evaluate_house_number_match(keywords, name, houses, flags, *map.objects));
    EXPECT_EQ(houses.matched_objects, (std::unordered_set<obj_id, Obj_id_hash>{map.id(1)}));
    EXPECT_EQ(houses.house_numbers.size(), 2u);
    // With a word keyword beside it, the region counts without houses too.
    std::vector<Keyword> worded{kw("central"), kw("len")};
    worded[0].region_hier_obj_ids.insert(map.id(0));
    Hier_search_record r;
    EXPECT_TRUE(evaluate_name_match(worded, name, r, flags, *map.objects));
}

TEST(Name_match, BestTagPerObjectAndBareTexts) {
    Map_hier_name name{1, 0, "X", "x", {{tag(5), 100}, {tag(9), 100}, {tag(3), 200}, {0, 300}}};
    std::unordered_set<obj_id, Obj_id_hash> out;
    // Object 100 has tags 5 and 9: with no preferred tags, 9 is expected, with 5 preferred, 5;
    // object 300 under tag 0 adds nothing.
    best_tag_per_object(name, {}, out);
    EXPECT_EQ(out, (std::unordered_set<obj_id, Obj_id_hash>{tag(9), tag(3)}));
    out.clear();
    best_tag_per_object(name, {tag(5)}, out);
    EXPECT_EQ(out, (std::unordered_set<obj_id, Obj_id_hash>{tag(5), tag(3)}));

    EXPECT_TRUE(all_keywords_in_words({}, "anything"));
    // ул matches the word "ул." and лен begins Ленина, across letter case; ленинград is longer
    // than any word and fails.
    EXPECT_TRUE(all_keywords_in_words({kw("ул"), kw("лен")}, "Ленина ул."));
    EXPECT_FALSE(all_keywords_in_words({kw("ленинград")}, "Ленина"));
    // ё and е are one letter to the search, whichever side has which.
    EXPECT_TRUE(kw("ёж").starts_text("Ежиха"));
    EXPECT_TRUE(kw("еж").starts_text("Ёжиха"));
    EXPECT_TRUE(all_keywords_in_words({kw("ЁЖИ")}, "Ёжиха"));
}

TEST(Hier_search_record, MergeJoinsTagsAndAppendsParts) {
    Hier_search_record a, b;
    a.matched_tags = {2, 3};
    a.parts = {{8, 0, 0, 3, 0}};
    a.matched_objects = {50};
    b.matched_tags = {1, 2};
    b.parts = {{8, 0, 0, 3, 0}, {16, 1, 0, 0, 2}};
    b.matched_objects = {60};
    b.house_keyword = "12";
    // Tags are joined and parts appended even when equal, but b's objects and house keyword are
    // not carried into a: one object remains and the keyword stays empty.
    a.merge(b);
    EXPECT_EQ(a.matched_tags, (std::unordered_set<obj_id, Obj_id_hash>{1, 2, 3}));
    EXPECT_EQ(a.parts.size(), 3u);
    EXPECT_EQ(a.parts[2].kind, 16u);
    EXPECT_EQ(a.matched_objects.size(), 1u);
    EXPECT_TRUE(a.house_keyword.empty());
}
