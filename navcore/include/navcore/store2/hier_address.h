#pragma once
// Addresses of hierarchy objects (streets, settlements, regions,
// countries): the chain of first parents up to the root, as JSON
// components (lowest level first) and as one formatted line (root first),
// and the names of an object's ancestors for the address-search lists.
//
// Addresses are composed in the dataset's "ru_RU" names whatever the
// user's language is. A level whose brief name equals the level just below
// it (a street named like its village) is left out, and a parent chain
// that loops ends at the first repeated parent. Objects are read through
// the dataset's object cache.
#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "navcore/engine_string.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Global_dataset;

// The dataset's id of the "ru_RU" language; 0 when it has none.
obj_id address_language(const Global_dataset& dataset);

// The object's name record of kind 0, else of kind 1, each chosen by
// `Global_dataset::find_name`: in `language` (the first), else in language
// 0 (the last), else the last of the kind. False when it has no name of
// either kind.
bool hier_obj_name_record(const Global_dataset& dataset, obj_id hier_obj, obj_id language, Map_name& out);

// The walk from `start` up the first parents. Each level named unlike the
// one below it adds its brief name to `names` (lowest first) and, when
// `components` is given, its component {"id", "name", "fullName", "tags"}
// ("name" and "fullName" only when the object has a name, "tags" only when
// one of its tags is known to the dataset). An unnamed first level is
// therefore left out.
void walk_hier_address(const Global_dataset& dataset, obj_id start, obj_id language, Json::Value* components,
                       std::vector<String>& names);

// The names joined root first: "region, town, street".
std::string formatted_address(const std::vector<String>& names_lowest_first);

// The names from `first` on joined with ", " in their order.
std::string joined_names(const std::vector<String>& names, size_t first = 0);

// {"address": {"components": [...]}, "formattedAddress": "..."} in the
// address language; "address" only when a component was added. Null, with
// a count of 0, for the id 0. `count` receives the number of components.
Shared_ptr<Json::Value> hier_address_json(const Global_dataset& dataset, obj_id hier_obj, int32_t& count);

// Appends the brief names of the object's ancestors (immediate parent
// first, the object itself not included, a name repeating the one before
// it once); true when `out` is not empty afterwards.
bool collect_hier_ancestor_names(const Global_dataset& dataset, obj_id hier_obj, std::vector<String>& out,
                                 obj_id language);

}  // namespace navcore
