#pragma once
// The object kinds of the geocoding commands: which layers of the open maps
// are buildings, roads and administrative areas, a weight that orders
// nearest objects, and the administrative level that orders enclosing
// regions (larger levels are smaller areas). Built from the layer names and
// types every time a command runs, keyed by dataset-wide layer ids; a plain
// value, so copies are independent.
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Global_dataset;

// The layers whose records say they hold roads (layer type 2).
bool road_layer_p(std::string_view name, const Layer_record& record);

// The layer names of buildings and address points, in table order.
constexpr const char* building_layer_names[] = {"struct:house", "struct:building", "struct:building industrial",
                                                "struct:address point"};

class Object_kinds {
public:
    static constexpr int32_t no_level = INT32_MAX;

    static Object_kinds build(const Global_dataset& dataset);

    // By dataset-wide layer id.
    std::optional<int32_t> weight(obj_id layer) const;
    int32_t level(obj_id layer) const;  // no_level when the layer has none
    std::string kind(obj_id layer) const;  // "other" when the layer has none

    // The dataset-wide layer of a path: its item index is the layer index
    // within the path's database. 0 when the dataset does not know it.
    static obj_id path_layer(const Global_dataset& dataset, obj_id path_id);

private:
    // Earlier rows win: a value already entered for a layer stays.
    void enter(obj_id layer, int32_t weight, const char* kind, std::optional<int32_t> level);

    std::unordered_map<obj_id, int32_t, Obj_id_hash> weights_;
    std::unordered_map<obj_id, int32_t, Obj_id_hash> levels_;
    std::unordered_map<obj_id, std::string, Obj_id_hash> kinds_;
};

}  // namespace navcore
