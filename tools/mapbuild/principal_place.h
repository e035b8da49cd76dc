#pragma once
// The place a map opens at, the first time it is opened: the capital of
// the data (the one of the lowest administrative level when several are
// there), else its largest settlement, by the rank of its kind (city, town,
// village, hamlet) and then by population. Data without either opens at
// the centre of its box.
#include <string>

#include "mapbuild/osm_extract.h"

namespace mapbuild {

// 4 city, 3 town, 2 village, 1 hamlet, 0 any other kind of place.
int place_rank(const std::string& place);

// The administrative level a `capital` tag gives: "yes" is the country's
// (2), a number its own level (1-12); 0 for no tag or another value.
int capital_level_of(const char* tag);

// Null when no place is a capital or a settlement; the first of equals.
const Osm_place* principal_place(const Extract_list<Osm_place>& places);

}  // namespace mapbuild
