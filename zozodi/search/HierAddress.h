#pragma once
// Addresses of hierarchy objects (streets, settlements, regions,
// countries): the chain of first parents up to the root, as JSON
// components (lowest level first) and as one formatted line (root first),
// and the names of an object's ancestors for the address-search lists.
//
// Addresses are composed in the dataset's "ru_RU" names whatever the
// user's language is. A level whose brief name equals the level just below
// it (a street named like its village) is left out, and a parent chain
// that loops ends at the first repeated parent.
#include <cstdint>
#include <vector>

#include <json/value.h>

#include "navcore/engine_string.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/obj_id.h"
#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CString.h"

namespace navcore {
class Global_dataset;
class Map_objects;
}  // namespace navcore

namespace zozodi {

// The dataset's id of the "ru_RU" language; 0 when it has none.
navcore::obj_id address_language(const navcore::Global_dataset& dataset);

// The object's main name (kind 0) in `language`, falling back to language
// 0 and then to its last main name; failing that the same among its
// alternative names (kind 1). False when it has neither.
bool hier_obj_name_record(const navcore::Global_dataset& dataset, navcore::Map_objects& objects,
                          navcore::obj_id id, navcore::obj_id language, navcore::Map_name& out);

// A component {"id", "name", "fullName", "tags"} of one level; "name" and
// "fullName" only when the object has a name, "tags" only when one of its
// tags is known to the dataset. `brief` receives the brief name ("" when
// unnamed).
Json::Value hier_address_component(const navcore::Global_dataset& dataset, navcore::Map_objects& objects,
                                   navcore::obj_id id, navcore::obj_id language, navcore::String& brief);

// The walk from `start` up the first parents. Each level named unlike the
// one below it adds its brief name to `names` (lowest first) and, when
// `components` is given, its component (the array is created then).
void walk_hier_address(const navcore::Global_dataset& dataset, navcore::Map_objects& objects,
                       navcore::obj_id start, navcore::obj_id language, Json::Value* components,
                       std::vector<navcore::String>& names);

// The names joined root first: "region, town, street".
std::string formatted_address(const std::vector<navcore::String>& names_lowest_first);

// {"address": {"components": [...]}, "formattedAddress": "..."} in the
// address language; "address" only when a component was added. Null, with
// a count of 0, for the id 0. `count` receives the number of components.
navcore::Shared_ptr<Json::Value> hier_address_json(const navcore::Global_dataset& dataset,
                                                   navcore::Map_objects& objects, navcore::obj_id id,
                                                   int32_t& count);

// Appends the brief names of the object's ancestors (immediate parent
// first, the object itself not included, a name repeating the one before
// it once); true when `out` is not empty afterwards.
bool collect_hier_ancestor_names(const navcore::Global_dataset& dataset, navcore::Map_objects& objects,
                                 navcore::obj_id id, CDynArray<CString>& out, navcore::obj_id language);

}  // namespace zozodi
