#pragma once
// Addresses of hierarchy objects as the geocoding commands reply them: one
// component per level from the object up to the root of its parent chain,
// and the levels' brief names joined root first into one line.
#include <json/value.h>

#include "navcore/shared_ptr.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Global_dataset;

// The object's name record of kind 0, else of kind 1: in `language` (the
// first), else in language 0 (the last), else the last of the kind. False
// when it has no name of either kind.
bool hier_obj_name_record(Global_dataset& dataset, obj_id hier_obj, obj_id language, Map_name& out);

// {"address": {"components": [...]}, "formattedAddress": "..."}, a null
// value for the id 0; `count` gets the number of components. Names are
// taken in the dataset's "ru_RU" language. Loops in the parent chain end at
// the first repeated parent.
Shared_ptr<Json::Value> hier_address_json(Global_dataset& dataset, obj_id hier_obj, int32_t& count);

}  // namespace navcore
