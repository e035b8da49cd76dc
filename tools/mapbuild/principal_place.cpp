/*
 * Chooses the place a map opens at: capital_level_of reads a capital tag as a level, place_rank
 * ranks a settlement's kind, and principal_place keeps the place with the largest tuple of both
 * and population.
 */
#include "mapbuild/principal_place.h"

#include <cstdlib>
#include <cstring>
#include <tuple>

namespace mapbuild {

int place_rank(const std::string& place) {
    if (place == "city") return 4;
    if (place == "town") return 3;
    if (place == "village") return 2;
    if (place == "hamlet") return 1;
    return 0;
}

int capital_level_of(const char* tag) {
    if (!tag) return 0;
    if (std::strcmp(tag, "yes") == 0) return 2;
    char* end = nullptr;
    const long level = std::strtol(tag, &end, 10);
    // Trailing text ("4a") or a level outside 1 to 12 reads as no capital.
    if (end == tag || *end != '\0' || level < 1 || level > 12) return 0;
    return int(level);
}

const Osm_place* principal_place(const Extract_list<Osm_place>& places) {
    // Larger is better: a capital over any settlement, a lower level over a
    // higher one, then rank and population.
    auto key = [](const Osm_place& p) {
        return std::make_tuple(p.capital_level > 0, -p.capital_level, place_rank(p.place), p.population);
    };
    const Osm_place* best = nullptr;
    for (const Osm_place& p : places) {
        if (p.capital_level == 0 && place_rank(p.place) == 0) continue;
        // Strict comparison keeps the first of equal places.
        if (!best || key(p) > key(*best)) best = &p;
    }
    return best;
}

}  // namespace mapbuild
