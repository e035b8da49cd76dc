#pragma once
// The object kinds of the geocoding commands: which layers of the open maps
// are buildings, roads and administrative areas, a weight that orders
// nearest objects, and the administrative level that orders enclosing
// regions (larger levels are smaller areas). Built from the layer names and
// types every time a command runs.
#include <climits>
#include <optional>
#include <string>
#include <unordered_map>

#include "navcore/store2/obj_id.h"

namespace navcore {

class Global_dataset;

class Object_kinds {
public:
    static Object_kinds build(const Global_dataset& dataset);

    // By dataset-wide layer id.
    std::optional<int32_t> weight(obj_id layer) const;
    int32_t level(obj_id layer) const;  // INT32_MAX when the layer has none
    std::string kind(obj_id layer) const;  // "other" when the layer has none

private:
    void enter(obj_id layer, int32_t weight, const char* kind, std::optional<int32_t> level);

    std::unordered_map<obj_id, int32_t, Obj_id_hash> weights_;
    std::unordered_map<obj_id, int32_t, Obj_id_hash> levels_;
    std::unordered_map<obj_id, std::string, Obj_id_hash> kinds_;
};

}  // namespace navcore
