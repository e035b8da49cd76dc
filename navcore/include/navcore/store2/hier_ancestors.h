#pragma once
// The ancestor test of keyword matching: whether some ancestor of a
// hierarchy object (its parents, their parents, ...) is among the objects a
// keyword matched. The object itself does not count.
#include <unordered_set>

#include "navcore/store2/obj_id.h"

namespace navcore {

class Map_objects;

// Walks the parents depth first, in stored order. Each object is visited
// once, so parent links that loop in a damaged database end the walk.
bool ancestor_matches(const std::unordered_set<obj_id, Obj_id_hash>& matched, obj_id hier_obj,
                      Map_objects& objects);

}  // namespace navcore
