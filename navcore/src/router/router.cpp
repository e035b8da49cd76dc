/*
 * Owns the CRouter for the selected routing database and turns map coordinates into Key_point
 * route hints. set_routing_db and ensure_crouter choose the database and rebuild the CRouter,
 * clearing the hint cache each time, so cached hints are only those found since the last database
 * change. create_route_hint first looks in the cache, may take a heading from the position source
 * for a start point, then searches road edges in a square around the point. It rejects points
 * farther than link_radius_m from a road and caches the filled point. The router's state is
 * guarded by the router mutex from navcore_global_mutexes.
 */
#include "navcore/router/router.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/mutex.h"
#include "navcore/named_mutex.h"
#include "navcore/router/crouter.h"
#include "navcore/router/route_hint_search.h"
#include "navcore/router/router_position_source.h"
#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

constexpr double default_hint_radius_m = 100.0;
constexpr double heading_fix_reach_m = 100.0;

// Only the low two bytes of flags enter the key, split into two byte fields, so higher flag bits
// never tell two hints apart.
Hint_key key_of(int32_t x, int32_t y, float heading, uint32_t param1, uint32_t flags, int32_t kind, int32_t param2,
                uint8_t param3, int32_t param4) {
    return {x, y, heading, param1, uint8_t(flags & 0xFF), uint8_t(flags >> 8 & 0xFF), kind, param2, param3, param4};
}

// Saturates to the int32 range, so a coordinate near INT32_MAX plus the radius stays at INT32_MAX.
int32_t clip(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

Router::Router(int options) : options_(options) {}

Router::~Router() = default;

// The new router is stored in env.router. The overload without an Env takes the environment write
// lock for this.
Shared_ptr<Router> Router::create(int options, Env& env) {
    Shared_ptr<Router> router(new Router(options));
    env.router = router;
    return router;
}

Shared_ptr<Router> Router::create(int options) {
    Env_write_lock lock;
    return create(options, lock.env());
}

std::vector<obj_id> Router::get_valid_layers() const {
    Shared_ptr<Global_dataset> dataset = Env_ref::get().dataset;
    if (!dataset) return {};
    // The std::set removes duplicate layer ids and sorts them before they are copied into the
    // vector.
    std::set<obj_id> layers =
        dataset->find_layers([](std::string_view, const Layer_record& record) { return record.type == 2; });
    return {layers.begin(), layers.end()};
}

void Router::set_routing_db(uint32_t db_slot) {
    Mutex_guard guard(navcore_global_mutexes().router);
    routing_db_.exchange(db_slot);
    // Hints refer to edges of a database, so changing the database drops them all.
    hint_cache_.clear();
}

// Points the pager at the selected database and records it in crouter_db_. A new CRouter is built
// only when routing is enabled and a dataset exists; otherwise crouter_ keeps its previous value.
void Router::ensure_crouter() {
    Mutex_guard guard(navcore_global_mutexes().router);
    const uint32_t db = routing_db_.load();
    Env& env = Env_ref::get();
    if (env.dataset) env.dataset->pager().set_current_db(db);
    crouter_db_.exchange(db);
    if (env.routing_enabled && env.dataset) crouter_ = Shared_ptr<CRouter>(new CRouter(env.dataset, db));
    hint_cache_.clear();
}

void Router::clear_hint_cache() {
    Mutex_guard guard(navcore_global_mutexes().router);
    hint_cache_.clear();
}

void Router::set_position_source(Shared_ptr<Router_position_source> source) {
    Mutex_guard guard(navcore_global_mutexes().router);
    position_source_ = std::move(source);
}

Key_point Router::create_route_hint(int32_t x, int32_t y, float heading, uint32_t hint_param1, uint32_t flags,
                                    int32_t kind, int32_t hint_param2, uint8_t hint_param3, int32_t hint_param4,
                                    double radius_m) {
    Mutex_guard guard(navcore_global_mutexes().router);
    if (!crouter_) ensure_crouter();

    if (const Key_point* cached =
            hint_cache_.find(key_of(x, y, heading, hint_param1, flags, kind, hint_param2, hint_param3, hint_param4))) {
        platform::log_printf("create_route_hint(%d, %d): cached", x, y);
        return *cached;
    }

    // A start point without a heading drives off the way the vehicle heads,
    // when it is moving: a fix without a course (a parked car, a walking
    // pace) says nothing of the way the car will leave, even when map
    // matching gave it its road's direction.
    if (kind == Key_point::start && (flags & 0xFF) == 0 && position_source_) {
        // Only a reliable fix within heading_fix_reach_m of the point that also has a valid course
        // supplies the heading. The low flag byte is then set to 1.
        const Location_data here = position_source_->current_hint().location;
        if ((here.flags & Location_data::reliable) &&
            map_point_distance(here.map_x, here.map_y, x, y) < heading_fix_reach_m &&
            (here.flags & Location_data::course_valid)) {
            const double compass = here.heading;
            flags = (flags & ~0xFFu) | 1u;
            heading = bearing_angle_signed(float(compass));
            platform::log_printf("Router::create_route_hint(): set heading to %.1lf deg.",
                                 compass * 180 / std::numbers::pi);
        }
    }

    Key_point point(x, y, heading, hint_param1, flags, kind, hint_param2, hint_param3, hint_param4, 0);
    point.second_byte = uint8_t(flags >> 8 & 0xFF);

    // A radius of 0 selects the 100 m default.
    const double radius = radius_m == 0.0 ? default_hint_radius_m : radius_m;
    // Half-width of the search square in map units: the radius divided by the distance one map
    // unit along x covers at this point. For example, 100 m at 0.5 m per unit gives 200 units, a
    // square 400 units across.
    const int64_t h = int64_t(radius / map_dx_distance(1, x, y));
    const Map_rect rect{clip(int64_t(x) - h), clip(int64_t(y) - h), clip(int64_t(x) + h), clip(int64_t(y) + h)};

    if (kind != Key_point::start && kind != Key_point::via && kind != Key_point::finish) NAVCORE_ASSERT(false);

    const Hint_entry entry = find_route_hint_edges(kind, allow_ipm_finish_, rect, point, crouter_, hint_param1, flags,
                                                   heading, routing_db_.load());
    NAVCORE_ASSERT(entry.valid);
    // A point too far from any road throws E_point_off_routing_map. Its message gives latitude and
    // longitude in degrees (converted from radians) and the distance, and nothing is cached.
    if (double(entry.nearest) > link_radius_m) {
        const Geo_point at = map_point_to_geo(x, y);
        char text[160];
        std::snprintf(text, sizeof text, "(%.6f, %.6f) lies %.0f m from the nearest road of the routing map",
                      at.lat * 180 / std::numbers::pi, at.lon * 180 / std::numbers::pi, double(entry.nearest));
        platform::log_printf("Router::create_route_hint(): point %s", text);
        throw E_point_off_routing_map(text, double(entry.nearest));
    }

    point.road_id = entry.road_id;
    point.linked_road_id = entry.road_id;
    point.edge_a = entry.edge_a;
    point.edge_b = entry.edge_b;
    point.direction = entry.direction;
    point.hint_entry_values = {uint32_t(entry.np_kind), uint32_t(entry.np.x), uint32_t(entry.np.y),
                               uint32_t(entry.ns1), uint32_t(entry.ns2)};
    const Map_path& road = Env_ref::get().dataset->objects().get_path(entry.road_id);
    // A road length is given only for a road with a single part of at least two points; otherwise
    // it is 0.
    point.road_length = road.parts.size() == 1 && road.parts[0].point_count() > 1 ? int32_t(road.parts[0].length()) : 0;
    point.hint_entry_value6 = uint32_t(entry.distance);

    // The key is built from heading and flags as they stand here, after any heading taken from the
    // position source.
    hint_cache_.insert(key_of(x, y, heading, hint_param1, flags, kind, hint_param2, hint_param3, hint_param4), point);
    char id[24];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(entry.road_id));
    platform::log_printf("create_route_hint(%d, %d): nearest: %s weight: %f direction: %d", x, y, id,
                         double(entry.weight), int(entry.direction));
    return point;
}

}  // namespace navcore
