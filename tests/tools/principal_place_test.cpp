// Where a map opens: the data's capital of the lowest level, else its
// largest settlement, else nothing (the builder then takes the centre of
// the data's box); and the capital levels the `capital` tag gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapbuild/principal_place.h"

namespace {

// One input place: its name, its place tag value, its capital level (0 for none) and its
// population.
struct Place {
    const char* name;
    const char* kind;
    int capital_level;
    uint64_t population;
};

TEST(Principal_place, CapitalOfTheLowestLevelElseTheLargestSettlement) {
    struct Case {
        const char* what;
        std::vector<Place> places;
        const char* expected;  // nullptr: none
    };
    // The rows set a priority. The lowest non-zero capital level beats any population: 2 beats a
    // larger city, and 4 beats 6. Among capitals of one level, settlement rank comes before
    // population, so a city of 50000 beats a town of 100000. Without a capital, rank still comes
    // first, so a town of 300 beats a village of 90000. Full ties keep the first place.
    const Case cases[] = {
        {"no places", {}, nullptr},
        {"no settlement", {{"Ried", "locality", 0, 0}, {"Au", "isolated_dwelling", 0, 0}}, nullptr},
        {"the country's capital over a larger city",
         {{"Big", "city", 0, 900000}, {"Capital", "town", 2, 5000}, {"Other", "town", 0, 9000}}, "Capital"},
        {"a region's capital over a district's",
         {{"District", "town", 6, 20000}, {"Region", "town", 4, 10000}, {"Big", "city", 0, 400000}}, "Region"},
        {"a capital of any kind of place", {{"Town", "town", 0, 100}, {"Seat", "suburb", 2, 0}}, "Seat"},
        {"two capitals of one level: the larger settlement",
         {{"Small", "town", 2, 100000}, {"Large", "city", 2, 50000}}, "Large"},
        {"no capital: rank before population",
         {{"Village", "village", 0, 90000}, {"Town", "town", 0, 300}, {"Hamlet", "hamlet", 0, 0}}, "Town"},
        {"equal rank: population", {{"A", "town", 0, 4000}, {"B", "town", 0, 6000}, {"C", "town", 0, 5000}}, "B"},
        {"equals: the first", {{"First", "village", 0, 0}, {"Second", "village", 0, 0}}, "First"},
    };
    for (const Case& c : cases) {
        mapbuild::Extract_list<mapbuild::Osm_place> places;
        for (const Place& p : c.places) {
            mapbuild::Osm_place place;
            place.names.name = p.name;
            place.place = p.kind;
            place.capital_level = p.capital_level;
            place.population = p.population;
            places.push_back(place);
        }
        const mapbuild::Osm_place* chosen = mapbuild::principal_place(places);
        if (!c.expected) {
            EXPECT_EQ(chosen, nullptr) << c.what;
        } else {
            ASSERT_NE(chosen, nullptr) << c.what;
            EXPECT_EQ(chosen->names.name, c.expected) << c.what;
        }
    }
}

TEST(Principal_place, CapitalLevelsOfTheTag) {
    // "yes" means level 2, and a plain number from 2 to 12 is taken as it is. Null, empty, "no",
    // 0, 13, lists, signs and trailing letters all give 0.
    const std::pair<const char*, int> cases[] = {
        {"yes", 2}, {"2", 2}, {"4", 4}, {"12", 12}, {nullptr, 0}, {"", 0},
        {"no", 0},  {"0", 0}, {"13", 0}, {"4;6", 0}, {"-2", 0},  {"2a", 0},
    };
    // A null tag is printed as "(none)" in failure messages.
    for (const auto& [tag, level] : cases) EXPECT_EQ(mapbuild::capital_level_of(tag), level) << (tag ? tag : "(none)");
}

}  // namespace
