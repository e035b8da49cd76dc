// Name search over generated towns: merged and ordered results, house
// numbers, next characters, counts, caps on the query, interruption, the
// time budget, pins and transient names, and concurrent searches.
#include <gtest/gtest.h>
#include <utf8.h>

#include <atomic>
#include <thread>

#include "dataset/town_fixture.h"
#include "navcore/store2/hier_manager.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/hier_query_result.h"
#include "navcore/store2/map_hier_name_cursor.h"
#include "navcore/store2/map_objects.h"

using namespace navcore;

namespace {

// Database a: the region Oakland with Oak Street (houses 1, 2) and Oakwood
// Lane. Database b: the region Oakland with Oak Street (house 5), and the
// region "Oakwood Lane" holding Pine.
const char* oak_scene = R"({"origin": [10, 50], "databases": [
  {"map-id": "a", "languages": ["en_US"], "layers": [{"name": "admin:region"}, {"name": "road", "type": 2}],
   "features": [
     {"layer": "admin:region", "area": [[0, 0], [1000, 0], [1000, 1000], [0, 1000]], "names": {"en_US": "Oakland"}},
     {"layer": "road", "line": [[10, 10], [100, 10]], "names": {"en_US": "Oak Street"}, "houses": ["1", "2"]},
     {"layer": "road", "line": [[10, 50], [100, 50]], "names": {"en_US": "Oakwood Lane"}}]},
  {"map-id": "b", "languages": ["en_US"], "layers": [{"name": "admin:region"}, {"name": "road", "type": 2}],
   "features": [
     {"layer": "admin:region", "area": [[0, 0], [1000, 0], [1000, 1000], [0, 1000]], "names": {"en_US": "Oakland"}},
     {"layer": "road", "line": [[10, 10], [100, 10]], "names": {"en_US": "Oak Street"}, "houses": ["5"]},
     {"layer": "admin:region", "area": [[2000, 0], [3000, 0], [3000, 1000], [2000, 1000]], "names": {"en_US": "Oakwood Lane"}},
     {"layer": "road", "line": [[2010, 10], [2100, 10]], "names": {"en_US": "Pine"}}]}]})";


struct Result {
    std::string name;
    size_t objects;
    Hier_search_record record;
};

std::vector<Result> all_results(Global_dataset& dataset, Name_cursor& cursor) {
    std::vector<Result> out;
    while (cursor.step()) {
        const Map_hier_name* name = dataset.hier_names().find(cursor.current_id());
        EXPECT_NE(name, nullptr);
        if (name) out.push_back({name->display_name.c_str(), name->objects.size(), cursor.current_item()});
    }
    EXPECT_EQ(cursor.current_id(), invalid_obj_id);
    return out;
}

std::vector<std::string> names_of(const std::vector<Result>& results) {
    std::vector<std::string> out;
    for (const Result& r : results) out.push_back(r.name);
    return out;
}

// Each call moves a second on: any time budget runs out at the first look.
Keyword_index::Clock jumping_clock() {
    auto t = std::make_shared<uint64_t>(0);
    return [t] { return *t += 1000; };
}

const std::set<uint32_t> separators{0x20, 0x09, 0x0D, 0x0A, '/', '\\', ',', ':', ';', '-', 0x2116, 0x22, 0x27, '(', ')', '?', '#'};

}  // namespace

TEST(Name_cursor, GroupsFirstThenMergedNamesInNormalisedOrder) {
    navtest::Scene_maps maps(oak_scene);
    Hier_manager_impl manager(maps.f.dataset.get());
    auto result = manager.name_query("oak", 0);
    Name_cursor& cursor = *result->item_cursor();
    std::vector<Result> results = all_results(*maps.f.dataset, cursor);
    // Oakland of both databases is one result; "Oakwood Lane" (a region of
    // b) comes with the groups, so the street of a is a duplicate.
    EXPECT_EQ(names_of(results), (std::vector<std::string>{"Oakland", "Oakwood Lane", "Oak Street"}));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].objects, 2u);
    EXPECT_EQ(results[2].objects, 2u);  // Oak Street of both databases
    EXPECT_EQ(results[2].record.parts.size(), 2u);  // one word match from each
    EXPECT_EQ(cursor.exact_count(), 6);  // names per database, summed: 3 and 3
    EXPECT_FALSE(cursor.step());
}

TEST(Name_cursor, StreetWithHouseNumberReturnsItsNumbers) {
    navtest::Town town;
    Hier_manager_impl manager(town.f.dataset.get());
    auto result = manager.name_query(" Lenina, 12", 0);
    ASSERT_EQ(result->query()->keywords.size(), 2u);
    EXPECT_EQ(result->query()->keywords[0].search_text, "lenina");
    std::vector<Result> results = all_results(*town.f.dataset, *result->item_cursor());
    ASSERT_EQ(names_of(results), std::vector<std::string>{"Lenina"});
    const Hier_search_record& r = results[0].record;
    EXPECT_EQ(r.house_keyword, "12");
    EXPECT_EQ(r.lowest_house_number, "12");
    EXPECT_EQ(r.highest_house_number, "12a");
    EXPECT_EQ(r.house_numbers.size(), 2u);
    // In Russian, with the street type as a further word form.
    auto ru = manager.name_query("ул ленина 10", 0);
    std::vector<Result> ru_results = all_results(*town.f.dataset, *ru->item_cursor());
    ASSERT_EQ(names_of(ru_results), std::vector<std::string>{"Ленина"});
    EXPECT_EQ(ru_results[0].record.lowest_house_number, "10");
    // A region word narrows: the city holds Lenina.
    auto in_city = manager.name_query("городок лен", 0);
    EXPECT_EQ(names_of(all_results(*town.f.dataset, *in_city->item_cursor())), std::vector<std::string>{"Ленина"});
}

// Names that differ only in letter case are records of their own in one
// database: a stop "OAK STREET" beside the street "Oak Street". Each keeps
// its objects, and the street's houses are found beside the stop.
TEST(Name_cursor, RecordsOfOneNormalisedNameAreAllFound) {
    navtest::Scene_maps maps(R"({"origin": [10, 50], "databases": [
      {"map-id": "a", "languages": ["en_US"], "layers": [{"name": "admin:region"}, {"name": "road", "type": 2},
                                                        {"name": "poi"}],
       "features": [
         {"layer": "admin:region", "area": [[0, 0], [1000, 0], [1000, 1000], [0, 1000]], "names": {"en_US": "Oakland"}},
         {"layer": "road", "line": [[10, 10], [100, 10]], "names": {"en_US": "Oak Street"}, "houses": ["1", "2"]},
         {"layer": "poi", "point": [50, 20], "names": {"en_US": "OAK STREET"}},
         {"layer": "poi", "point": [60, 20], "names": {"en_US": "Oak street"}}]}]})");
    Hier_manager_impl manager(maps.f.dataset.get());
    struct Case {
        const char* query;
        size_t objects, houses;  // of the one result
    } cases[] = {
        {"oak street", 3, 0},
        {"oakland oak street", 3, 0},  // a region word: every object matched under it
        {"oak street 2", 1, 1},
        {"oakland oak street 1", 1, 1},
    };
    for (const Case& c : cases) {
        auto result = manager.name_query(c.query, 0);
        Name_cursor& cursor = *result->item_cursor();
        ASSERT_TRUE(cursor.step()) << c.query;
        const Map_hier_name* name = maps.f.dataset->hier_names().find(cursor.current_id());
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(objects_of_name(cursor.current_item(), *name, invalid_obj_id).size(), c.objects) << c.query;
        EXPECT_EQ(cursor.current_item().house_numbers.size(), c.houses) << c.query;
        EXPECT_FALSE(cursor.step()) << c.query;
    }
}

TEST(Name_cursor, NextCharactersFollowTheRule) {
    navtest::Scene_maps maps(oak_scene);
    struct Case {
        const char* text;
        bool jump_clock;
        std::set<uint32_t> expected;
    };
    std::set<uint32_t> oak = separators;
    oak.insert({'l', 'w'});
    const Case cases[] = {
        {"oak", false, oak},
        {"oak ", false, {}},           // ends between words
        {"oak,", false, {}},
        {"oak \xE2\x84\x96", false, {}},  // numero sign
        {"oak 1", false, {}},          // ends in a number
        {"oak", true, {}},             // the scan of the last keyword did not finish
        {"oak street", false, separators},
        {"zzz", false, separators},    // finished, nothing follows
    };
    for (const Case& c : cases) {
        Hier_manager_impl manager(maps.f.dataset.get());
        if (c.jump_clock) manager.set_clock(jumping_clock());
        EXPECT_EQ(manager.name_query(c.text, 500)->next_chars(), c.expected) << c.text;
    }
}

TEST(Name_cursor, ExactCountStaysUnknownUntilEveryDatabaseIsDone) {
    navtest::Scene_maps maps(oak_scene);
    Hier_manager_impl manager(maps.f.dataset.get());
    manager.set_clock(jumping_clock());
    auto result = manager.name_query("oak", 500);
    Name_cursor& cursor = *result->item_cursor();
    EXPECT_EQ(cursor.exact_count(), -1);
    EXPECT_EQ(cursor.approximate_count(), 0);
    ASSERT_TRUE(cursor.step());
    EXPECT_GT(cursor.approximate_count(), 0);
    while (cursor.step()) {
    }
    EXPECT_EQ(cursor.exact_count(), 6);
}

TEST(Name_cursor, InterruptStopsTheScans) {
    navtest::Scene_maps maps(oak_scene);
    Hier_manager_impl manager(maps.f.dataset.get());
    manager.set_clock(jumping_clock());  // nothing queued while building
    auto result = manager.name_query("oak", 500);
    manager.interrupt();
    EXPECT_FALSE(result->item_cursor()->step());
    // The next query clears the flag.
    auto again = manager.name_query("oak", 0);
    EXPECT_EQ(all_results(*maps.f.dataset, *again->item_cursor()).size(), 3u);
}

TEST(Name_cursor, QueriesAreCappedAndSafe) {
    navtest::Scene_maps maps(oak_scene);
    Hier_manager_impl manager(maps.f.dataset.get());
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += "oak" + std::to_string(i) + " ";
    std::string big;
    while (big.size() < 10 * 1024) big += "Ёжик-oak ";
    for (const std::string& text : {hundred, big, std::string(10 * 1024, 'o'), std::string("oak ") + std::string(5000, 'x')}) {
        auto result = manager.name_query(text, 500);
        EXPECT_LE(result->query()->keywords.size(), Keyword_index::max_query_keywords);
        EXPECT_LE(result->query()->text.size(), Keyword_index::max_query_text);
        all_results(*maps.f.dataset, *result->item_cursor());
    }
    EXPECT_EQ(manager.name_query(hundred, 0)->query()->keywords.size(), 32u);
    EXPECT_THROW(manager.name_query("oak \xC3", 0), utf8::exception);
}

TEST(Name_cursor, NoDatabaseMeansNoStates) {
    navtest::Dataset_fixture f;
    Hier_manager_impl manager(f.dataset.get());
    auto result = manager.name_query("oak", 500);
    EXPECT_EQ(result->next_chars(), separators);
    Name_cursor& cursor = *result->item_cursor();
    EXPECT_FALSE(cursor.step());
    EXPECT_EQ(cursor.exact_count(), 0);
    EXPECT_EQ(cursor.approximate_count(), 0);
    // Only separators: no keywords, and the hints stay untouched.
    auto blank = manager.name_query(" ,- ", 500);
    EXPECT_TRUE(blank->query()->keywords.empty());
    EXPECT_TRUE(blank->next_chars().empty());
    EXPECT_FALSE(blank->item_cursor()->step());
}

TEST(Name_cursor, NothingStaysPinnedOrCachedAfterTheCursor) {
    navtest::Scene_maps maps(oak_scene);
    Global_dataset& d = *maps.f.dataset;
    uint32_t pins = maps.f.pager->pin_count();
    {
        Hier_manager_impl manager(&d);
        auto result = manager.name_query("oak", 0);
        auto other = manager.name_query("oak street", 0);
        EXPECT_EQ(all_results(d, *result->item_cursor()).size(), 3u);
        EXPECT_GT(maps.f.pager->pin_count(), pins);
        EXPECT_GT(d.hier_names().size(), 0u);
        // The second cursor's items stay readable after the first is gone.
        result.reset();
        EXPECT_EQ(names_of(all_results(d, *other->item_cursor())), std::vector<std::string>{"Oak Street"});
    }
    EXPECT_EQ(maps.f.pager->pin_count(), pins);
    EXPECT_EQ(d.hier_names().size(), 0u);
}

TEST(Name_cursor, ConcurrentSearchesOnOneDatabase) {
    navtest::Scene_maps maps(oak_scene);
    Global_dataset& d = *maps.f.dataset;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            Hier_manager_impl manager(&d);
            for (int i = 0; i < 10; ++i) {
                auto result = manager.name_query(t % 2 ? "oak" : "oak st", 0);
                size_t n = 0;
                Name_cursor& cursor = *result->item_cursor();
                while (cursor.step()) {
                    const Map_hier_name* name = d.hier_names().find(cursor.current_id());
                    if (!name || name->display_name.empty()) ++wrong;
                    ++n;
                }
                if (n != (t % 2 ? 3u : 1u)) ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Name_cursor, ParentQueryListsMatchingItems) {
    navtest::Town town;
    Global_dataset& d = *town.f.dataset;
    Hier_manager_impl manager(&d);
    auto lenina = manager.name_query("lenina", 0);
    ASSERT_TRUE(lenina->item_cursor()->step());
    const Map_hier_name* name = d.hier_names().find(lenina->item_cursor()->current_id());
    ASSERT_NE(name, nullptr);
    std::unordered_set<obj_id, Obj_id_hash> streets = objects_of_name(lenina->item_cursor()->current_item(), *name, 0);
    ASSERT_EQ(streets.size(), 1u);
    obj_id street = *streets.begin();

    auto items = [&](const char* text) {
        auto result = manager.parent_name_query(street, text);
        std::vector<std::string> out;
        Name_cursor& cursor = *result->item_cursor();
        while (cursor.step()) out.push_back(d.objects().get_hier_obj_item(cursor.current_id()).name.c_str());
        EXPECT_TRUE(result->next_chars().empty());
        return out;
    };
    EXPECT_EQ(items("ул. 12a"), std::vector<std::string>{"12a"});
    EXPECT_EQ(items("ул. 12"), (std::vector<std::string>{"12", "12a"}));
    EXPECT_EQ(items("ул."), (std::vector<std::string>{"10", "12", "12a"}));  // no digit: every item
    EXPECT_EQ(house_number_text("пр-т 12а"), "12а");
    EXPECT_EQ(house_number_text("no number"), "");
}

// The town's "Посёлок" is indexed as поселок: typed with ё or е, in any
// letter case, whole or begun, it finds the name, and as a region word it
// narrows the search to what lies inside it.
TEST(Name_cursor, LetterIoAndLetterIeFindTheSameNames) {
    navtest::Town town;
    Hier_manager_impl manager(town.f.dataset.get());
    struct Case {
        const char* text;
        const char* found;
        uint8_t exact;  // match_exact on the first keyword's part
    };
    const Case cases[] = {
        {"Посёлок", "Посёлок", match_exact}, {"поселок", "Посёлок", match_exact},
        {"ПОСЁЛОК", "Посёлок", match_exact}, {"посЕл", "Посёлок", 0},
        {"посёлок blue", "Blue lake", 0},  // the region word is no word of the name
    };
    for (const Case& c : cases) {
        auto result = manager.name_query(c.text, 0);
        std::vector<Result> results = all_results(*town.f.dataset, *result->item_cursor());
        ASSERT_EQ(names_of(results), std::vector<std::string>{c.found}) << c.text;
        bool exact = false;
        for (const Match_part& part : results[0].record.parts)
            exact = exact || (part.keyword == 0 && (part.kind & match_exact));
        EXPECT_EQ(exact, c.exact != 0) << c.text;
    }
    // House-number results copy the keyword as typed; only the compared form
    // is folded.
    auto upper = manager.name_query("ПОСЁЛОК", 0);
    const Keyword& typed = upper->query()->keywords.at(0);
    EXPECT_EQ(typed.text, "ПОСЁЛОК");
    EXPECT_EQ(typed.search_text, "поселок");
}

TEST(Name_cursor, MatchedTagsAndSeparators) {
    navtest::Town town;
    Global_dataset& d = *town.f.dataset;
    Hier_manager_impl manager(&d);
    EXPECT_EQ(manager.name_query("stre", 0)->matched_tags(), std::set<obj_id>{d.find_tag_by_name("street")});
    EXPECT_TRUE(manager.name_query("zzz", 0)->matched_tags().empty());
    EXPECT_EQ(manager.separator_set(), separators);
    for (uint32_t c : {uint32_t(' '), uint32_t('-'), uint32_t('/'), 0x2116u}) EXPECT_TRUE(manager.is_separator(c));
    for (uint32_t c : {uint32_t('a'), uint32_t('5'), uint32_t('.'), 0x44Fu}) EXPECT_FALSE(manager.is_separator(c));
}
