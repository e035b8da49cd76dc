/*
 * Builds a lookup from layer ids to a weight, an optional level and a kind name, using the global
 * dataset. Building layers are found by name, road layers by record type, and administrative
 * layers from a fixed table of names, weights and levels. Lookups of layers that were never
 * entered fall back to no weight, no_level and "other". path_layer maps a path id to the global id
 * of its layer.
 */
#include "navcore/store2/object_kinds.h"

#include "navcore/store2/global_dataset.h"

namespace navcore {

// A layer is a road layer when its record type is 2; the name is ignored.
bool road_layer_p(std::string_view, const Layer_record& record) { return record.type == 2; }

void Object_kinds::enter(obj_id layer, int32_t weight, const char* kind, std::optional<int32_t> level) {
    // Names that the dataset does not know come back as invalid_obj_id and are skipped rather than
    // stored.
    if (layer == invalid_obj_id) return;
    // Earlier rows win.
    weights_.emplace(layer, weight);
    if (level) levels_.emplace(layer, *level);
    kinds_.emplace(layer, kind);
}

Object_kinds Object_kinds::build(const Global_dataset& dataset) {
    Object_kinds t;
    for (const char* name : building_layer_names) t.enter(dataset.find_layer_by_name(name), 1, "building", std::nullopt);
    for (obj_id road : dataset.find_layers(road_layer_p)) t.enter(road, 2, "road", std::nullopt);
    const struct {
        const char* name;
        int32_t weight, level;
    } admin[] = {
        {"admin:industrial area", 5, 12}, {"admin:dacha", 5, 11}, {"admin:village", 5, 11},
        {"admin:hamlet", 5, 11},          {"admin:district", 5, 10}, {"admin:town", 5, 8},
        {"admin:city minor", 5, 7},       {"admin:city major", 5, 7}, {"admin:capital", 5, 6},
        {"admin:region", 10, 4},          {"admin:country", 20, 1},
        // The maps' places inside a municipality that are not its own place:
        // of their kind, ranked lower only by the map style.
        {"admin:town part", 5, 8},        {"admin:village part", 5, 11}, {"admin:hamlet part", 5, 11},
    };
    // Countries weigh 20 and regions 10, against 5 for every smaller admin place; a lower level
    // number means a larger unit.
    for (const auto& row : admin) t.enter(dataset.find_layer_by_name(row.name), row.weight, "admin", row.level);
    return t;
}

std::optional<int32_t> Object_kinds::weight(obj_id layer) const {
    auto it = weights_.find(layer);
    // A layer that was not entered has no weight, which is distinct from a weight of zero.
    return it == weights_.end() ? std::nullopt : std::optional<int32_t>(it->second);
}

int32_t Object_kinds::level(obj_id layer) const {
    auto it = levels_.find(layer);
    return it == levels_.end() ? no_level : it->second;
}

std::string Object_kinds::kind(obj_id layer) const {
    auto it = kinds_.find(layer);
    return it == kinds_.end() ? "other" : it->second;
}

obj_id Object_kinds::path_layer(const Global_dataset& dataset, obj_id path_id) {
    // The path id's item index is taken as the layer index, keeping the id's high part, and the
    // result is converted to a global id.
    return dataset.to_global_id(make_layer_obj_id(obj_item_index(path_id), obj_id_high(path_id)));
}

}  // namespace navcore
