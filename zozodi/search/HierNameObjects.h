#pragma once
// The distinct objects that carry a hierarchy name, whatever the tags under
// which the name lists them.
#include <unordered_set>

#include "navcore/store2/hier_name.h"
#include "navcore/store2/obj_id.h"

namespace zozodi {

std::unordered_set<navcore::obj_id, navcore::Obj_id_hash> copy_hier_name_objects(const navcore::Map_hier_name& name);

}  // namespace zozodi
