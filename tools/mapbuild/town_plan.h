#pragma once
// Town plans: a town laid out from a short JSON description (the demo town
// in resources/ is one), expanded into the same extract that OpenStreetMap
// data gives, so that it goes through the same mapping. Positions are
// metres east and north of the origin.
//
// {
//   "town": {"name": "...", "place": "town", "origin": [lon, lat],
//            "size": [east, north], "spacing": 120, "segment": 4},
//   "country": "...", "region": "...",
//   "districts": ["north name", "south name"],     split at the river
//   "street-kinds": ["улица", ...], "street-names": ["...", ...],
//   "river": {"name": "...", "north": 1260, "width": 30},
//   "parks": [{"name": "...", "box": [x0, y0, x1, y1]}],
//   "pois": [{"name": "...", "at": [x, y], "category": "fuel"}],
//   "drive": [[x, y], ...]      the demo replay's route (nmea-gen); not read here
// }
// A point of interest with a "category" (a name of the category table) is
// a point of interest of that category; without one it is a named amenity
// of no category, as in OpenStreetMap data.
// Streets run along a square grid, each line cut into streets of
// `segment` blocks; houses stand along both sides with odd numbers on the
// left and even on the right, every fourth as an address point.
#include <string>

#include "mapbuild/osm_extract.h"

namespace mapbuild {

bool is_town_plan(const std::string& json_text);

// Refuses a plan it cannot lay out with std::invalid_argument.
Osm_extract read_town_plan(const std::string& json_text);

}  // namespace mapbuild
