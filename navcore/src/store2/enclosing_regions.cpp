/*
 * Finds the administrative regions that contain a geographic point. find_enclosing_regions
 * converts the point to map units and runs a spatial region query over a small square, on
 * admin-area layers only. Each path hit is collected by Enclosing_regions_sink::add.
 * evaluate_results then keeps only the paths that enclose the point and whose hierarchy link gives
 * an address with components, and fills in the address and distance. The entries are sorted by
 * region_order both before and after that step.
 */
#include "navcore/store2/enclosing_regions.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_address.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/path_geometry.h"
#include "navcore/store2/path_query.h"
#include "navcore/text_match.h"
#include "platform/log.h"

namespace navcore {

// Orders by more address components first, then by higher level, then by smaller distance.
bool region_order(const Region_entry& a, const Region_entry& b) {
    if (a.components != b.components) return a.components > b.components;
    if (a.level != b.level) return a.level > b.level;
    return a.distance < b.distance;
}

Enclosing_regions_sink::Enclosing_regions_sink(Global_dataset& dataset, Map_point point, Geo_point position,
                                               Object_kinds kinds)
    : dataset_(dataset), point_(point), position_(position), kinds_(std::move(kinds)) {
    regions_.reserve(64);
}

obj_id Enclosing_regions_sink::layer_of(obj_id path) const {
    return dataset_.to_global_id(make_layer_obj_id(obj_item_index(path), obj_db_slot(path) << 20));
}

bool Enclosing_regions_sink::add(obj_id path) {
    // Only the path and level are stored here; the address, components and distance are filled by
    // evaluate_results.
    regions_.push_back({path, kinds_.level(layer_of(path)), {}, 0, 0});
    return true;
}

// Entries are checked in their current order, so the sort beforehand decides which ones count
// toward max_count. Regions on the admin:district layer are kept but not counted, and a max_count
// of 0 means no limit. Example: with max_count 2 and entries district, city, state, all three are
// kept and the loop stops after state.
bool Enclosing_regions_sink::evaluate_results(uint32_t max_count) {
    std::vector<Region_entry> kept;
    uint32_t counted = 0;
    for (const Region_entry& entry : regions_) {
        const Map_path& path = dataset_.objects().get_path(entry.path);
        obj_id layer = layer_of(entry.path);
        String layer_name = layer ? dataset_.layer_name(layer) : String();
        bool encloses = path.encloses(point_);
        char id_text[24];
        std::snprintf(id_text, sizeof id_text, "%016" PRIx64, entry.path);
        platform::log_printf(
            "Enclosing_regions_sink::evaluate_results(): evaluating path %s (layer %s, path.encloses(mapOrigin) %d)",
            id_text, layer_name.c_str(), int(encloses));
        if ((path.first_hier_link == invalid_obj_id && path.second_hier_link == invalid_obj_id) || !encloses)
            continue;
        // The second link wins when both are set.
        obj_id object = path.second_hier_link != invalid_obj_id ? path.second_hier_link : path.first_hier_link;
        int32_t components = 0;
        Shared_ptr<Json::Value> address = hier_address_json(dataset_, object, components);
        if (components < 1) continue;
        kept.push_back({entry.path, kinds_.level(layer), address, components, distance_to_path(path, position_)});
        if (layer_name != "admin:district") ++counted;
        if (max_count != 0 && counted >= max_count) break;
    }
    platform::log_printf("Enclosing_regions_sink::evaluate_results(): evaluated %d objects (evaluated_count %d)",
                         int(kept.size()), int(counted));
    regions_ = std::move(kept);
    return true;
}

std::vector<Region_entry> find_enclosing_regions(Global_dataset& dataset, Geo_point position, uint32_t max_count) {
    Map_point point = geo_to_map_point(position.lon, position.lat);
    Enclosing_regions_sink sink(dataset, point, position, Object_kinds::build(dataset));
    // A square of about ten metres around the point.
    double metres_per_unit = map_dx_distance(1, point.x, point.y);
    // This radius is 5 m in map units, giving a square about 10 m across. A radius too large for
    // int32 becomes INT32_MAX, and a zero scale gives radius 0.
    double r = metres_per_unit > 0 ? 5.0 / metres_per_unit : 0;
    Map_rect square = square_around(point, r >= 2147483647.0 ? INT32_MAX : int32_t(r));
    Spatial_query query(square.min_x, square.min_y, square.max_x, square.max_y);
    std::set<obj_id> layers = dataset.find_layers(
        [](std::string_view name, const Layer_record&) { return admin_area_layer_p(name); });
    dataset.sp_index().region_query(query, open_db_slots(dataset.pager()), layers, sink, true);
    sink.sort();
    sink.evaluate_results(max_count);
    // A second sort is needed because evaluation filled the components and distance that
    // region_order compares.
    sink.sort();
    return sink.regions();
}

}  // namespace navcore
