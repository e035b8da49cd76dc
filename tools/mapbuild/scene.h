#pragma once
// Scenes: a small town described in JSON and turned into map databases.
// Positions are metres east and north of the scene's origin; names are
// given per language; a seeded grid adds filler streets for dense maps.
//
// {
//   "origin": [lon, lat],                  degrees
//   "databases": [{
//     "map-id": "town",
//     "props": {"base-map-id": "...", ...},  copied into the metadata's
//                                          "props" ("map-id" added unless given)
//     "block-size": 500,                     metres; one block per square
//     "languages": ["ru_RU", "en_US"],       numbered in this order
//     "layers": [{"name": "road", "type": 2}, ...],
//     "name-classes": [{"name": "street", "texts": {"ru_RU": [5 texts]}}],
//     "tags": [{"name": "city", "flags": 1, "display": {"ru_RU": "..."},
//               "texts": ["..."], "layers": ["admin:city"]}],
//     "features": [{"layer": "road", "line" | "area" | "point": ...,
//                   "names": {"ru_RU": "..."}, "name-class": "street",
//                   "tags": ["city"], "houses": ["10", "12a"]},
//                  {"highway": "residential", "line": ..., "oneway": "yes",
//                   "maxspeed": "30", ...}],  a road of the network: the
//                   road rules' tags as members; its layer comes from
//                   the rules (added when the scene lacks it)
//     "grid": {"layer": "road", "streets": 20, "spacing": 100, "seed": 7,
//              "name-class": "street", "at": [x, y]}
//   }]
// }
// Every named feature becomes a hierarchy object of its path (paths keep only
// the links the scene gives, with no object), with
// the house numbers as items on that path; its parent is the smallest
// larger "admin:*" area whose box holds the feature's first point. The
// keyword trees are built from these objects' names.
// Roads ("highway" features) are cut at the points they share and carry
// the routing graph, as roads of map data do (road_network.h).
// Content the format cannot hold, or an unknown layer, language, class or
// tag, is refused with std::invalid_argument.
#include <string>
#include <vector>

#include "mapbuild/complete_db.h"

namespace mapbuild {

std::vector<Database_spec> read_scene(const std::string& json_text);

// Map units per metre at the scene's origin (both axes, Mercator).
double scene_units_per_metre(const std::string& json_text);

}  // namespace mapbuild
