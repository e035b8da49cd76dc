/*
 * Yields the hierarchy objects linked from the paths nearest to a position, one result per step.
 * The query feeds first_, which orders paths by their box distance, and second_ refines those with
 * exact distances. get_item takes the nearest path, measures its distance, and queues one result
 * for each hierarchy link not reported before; a path with no links gets a path-only result.
 */
#include "navcore/store2/nn_obj_cursor.h"

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/path_geometry.h"
#include "platform/log.h"

namespace navcore {

// first_ reads query_ and second_ reads first_, so these members must be constructed in that
// order.
NN_obj_cursor::NN_obj_cursor(Global_dataset& dataset, Geo_point position, std::set<obj_id> layers,
                             std::set<obj_id> requested, String name, double distance)
    : dataset_(dataset),
      position_(position),
      point_(geo_to_map_point(position.lon, position.lat)),
      query_(dataset, point_, distance, std::move(layers), std::move(requested), std::move(name)),
      first_(point_, query_),
      second_(point_, first_, dataset.objects()) {}

NN_obj_cursor::NN_obj_cursor(Global_dataset& dataset, Geo_point position, const std::set<obj_id>& layers,
                             const std::set<obj_id>& requested, double distance)
    : NN_obj_cursor(dataset, position, layers, translate_requested_ids(dataset, requested), String(), distance) {}

// Searches every layer with no tag filter.
NN_obj_cursor::NN_obj_cursor(Global_dataset& dataset, Geo_point position, String name, double distance)
    : NN_obj_cursor(dataset, position,
                    dataset.find_layers([](std::string_view, const Layer_record&) { return true; }), {},
                    std::move(name), distance) {}

bool NN_obj_cursor::get_item() {
    if (!second_.refill()) {
        platform::log_printf("NN_obj_cursor::get_item(): end");
        return false;
    }
    obj_id path_id = second_.front()->id;
    const Map_path& path = dataset_.objects().get_path(path_id);
    // A path that encloses the point is at distance 0.
    double distance = path.encloses(point_) ? 0 : distance_to_path(path, position_);
    obj_id first = path.first_hier_link, second = path.second_hier_link;
    // A path whose two links are the same object gives one result, marked for both links.
    if (first != invalid_obj_id && reported_.insert(first).second)
        results_.push_back({first, {path_id, distance, first == second ? nn_both_links : nn_first_link, 0}});
    if (second != invalid_obj_id && second != first && reported_.insert(second).second)
        results_.push_back({second, {path_id, distance, nn_second_link, 0}});
    if (first == invalid_obj_id && second == invalid_obj_id)
        results_.push_back({invalid_obj_id, {path_id, distance, nn_path_only, 0}});
    second_.pop_front();
    return true;
}

bool NN_obj_cursor::step() {
    while (results_.empty())
        if (!get_item()) return false;
    current_ = results_.front();
    results_.pop_front();
    return true;
}

}  // namespace navcore
