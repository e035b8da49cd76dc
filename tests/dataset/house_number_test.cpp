// House numbers in one normal form, and which stored numbers answer an
// asked one.
#include <gtest/gtest.h>

#include "navcore/store2/house_number.h"

using namespace navcore;

// Each pair is raw text and its normal form: spaces and dots go, building words fold to "к" and
// "с", "лит."/"литера" drop, and letters become lower case. Number words such as "д.", "вл.",
// "Nr", "#" and "№" drop only before the number, so "5 д" keeps its letter.
TEST(House_number, NormalForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"11 к1", "11к1"},        {"11к1", "11к1"},         {"11 корп. 1", "11к1"},  {"11 корпус 1", "11к1"},
        {"11 К 1", "11к1"},       {"36 с13", "36с13"},      {"36 стр. 13", "36с13"}, {"36 строение 13", "36с13"},
        {"5 лит. А", "5а"},       {"5 литера А", "5а"},     {"5А", "5а"},            {"5а", "5а"},
        {"18/28", "18/28"},       {"71-75", "71-75"},       {"12 b", "12b"},         {"3.", "3"},
        {" 7 ", "7"},             {"", ""},
        // Number words before the number, a comma before a building part.
        {"д. 1, к. 1", "1к1"},    {"д.1 к.1", "1к1"},       {"дом 5", "5"},          {"Д. 5", "5"},
        {"вл.4", "4"},            {"вл. 4", "4"},           {"влд. 4", "4"},         {"владение 4", "4"},
        {"Nr. 5", "5"},           {"No. 5", "5"},           {"NR 5", "5"},           {"#5", "5"},
        {"№ 5", "5"},             {"1, к1", "1к1"},         {"86Б с11", "86бс11"},   {"д. 86Б, стр. 11", "86бс11"},
        // Only a leading one: a letter after the number stays a letter.
        {"5 д", "5д"},            {"12 no", "12no"},        {"дом", "дом"},          {"д. ", "д"},
    };
    // The text is streamed on failure so each case names itself.
    for (const auto& [text, normal] : cases) EXPECT_EQ(std::string_view(normalize_house_number(text)), normal) << text;
}

// Cases: stored and asked number, whether stored answers asked, and whether exactly. A stored
// number beginning with the asked one answers inexactly ("323" for "3", "11к1" for "11"); an
// ascending range answers inner and end numbers ("71-75" for "73" and "75"); a descending range
// "6-4" or "7a" answers nothing.
TEST(House_number, StoredAnswersAsked) {
    struct Case {
        const char* stored;
        const char* asked;
        bool matches, exact;
    } cases[] = {
        {"3", "3", true, true},          {"323", "3", true, false},     {"3", "323", false, false},
        {"11к1", "11к1", true, true},    {"11к1", "11", true, false},   {"18/28", "18/28", true, true},
        {"18/28", "18", true, false},    {"71-75", "71-75", true, true}, {"71-75", "73", true, false},
        {"71-75", "75", true, false},    {"71-75", "76", false, false},  {"4-6", "5", true, false},
        {"6-4", "5", false, false},      {"71-75", "7a", false, false},  {"5а", "5а", true, true},
    };
    for (const Case& c : cases) {
        // exact starts opposite to the expected value, so a pass shows that house_number_matches
        // sets it on every call, non-matches included.
        bool exact = !c.exact;
        EXPECT_EQ(house_number_matches(c.stored, c.asked, exact), c.matches) << c.stored << " / " << c.asked;
        EXPECT_EQ(exact, c.exact) << c.stored << " / " << c.asked;
    }
}
