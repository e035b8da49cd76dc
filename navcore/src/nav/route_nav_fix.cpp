/*
 * Places each GPS fix on the current route and keeps the derived state up to date. handle_fix
 * matches the fix to route segments and records it in a ten-minute history. It then recomputes
 * key-point progress and the route status (distance and time driven, remaining distance and time),
 * and runs timers that decide when to ask the route manager for a new route. The history, the
 * timers and the last street share the history lock. Status, progress, the current hint, the
 * pending reroute and the listeners each have their own mutex, and their getters return copies
 * taken under it. update_route resets the timers and seeds the status for a new route. reroute
 * starts a request at the current hint and keeps the old key points still ahead.
 */
#include "navcore/route_nav_fix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/exception_reporter.h"
#include "navcore/geo_math.h"
#include "navcore/route_nav.h"
#include "navcore/router/map_fixed_pos.h"
#include "navcore/router/mm_edge.h"
#include "navcore/router/route.h"
#include "navcore/router/route_guidance.h"
#include "navcore/router/route_linking.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/route_request.h"
#include "navcore/router/route_span.h"
#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/street_name.h"
#include "navcore/street_name_sink.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace navcore {
namespace {

constexpr double pi = std::numbers::pi;
// A route point within this many metres of the vehicle's route offset is
// near it.
constexpr double near_point_m = 50;
// How long the history keeps fixes, s.
constexpr double history_window_s = 600;
// A speed the route status assumes where it knows none, km/h.
constexpr double assumed_speed_kmh = 60;

// Compass heading (clockwise from north) <-> map angle (counter-clockwise
// from east), both radians; the result lies in [-pi, pi).
double turn_angle(double a) {
    // The result is pi/2 - a reduced to [-pi, pi), so the same function converts both ways. For
    // example, compass 0 (north) gives pi/2, and compass pi/2 (east) gives 0.
    double x = std::fmod(3 * pi / 2 - a, 2 * pi);
    // fmod keeps the sign of its first operand, so a negative remainder is first moved into [0,
    // 2pi).
    if (x < 0) x += 2 * pi;
    return x - pi;
}

// For example, map angle 0 (east) gives pi/2, and map angle pi (west) gives -pi/2, which becomes
// 3pi/2.
double compass_of_map_angle(double a) {
    double h = turn_angle(a);
    return h < 0 ? h + 2 * pi : h;
}

// Squared map distances from `p` to the nearest and to the farthest point
// of a box.
double near_box_d2(const Map_rect& b, Map_point p) {
    // On each axis the gap is zero while p lies within the box's range, so a point inside the box
    // gives 0.
    double dx = p.x < b.min_x ? double(b.min_x) - p.x : p.x > b.max_x ? double(p.x) - b.max_x : 0;
    double dy = p.y < b.min_y ? double(b.min_y) - p.y : p.y > b.max_y ? double(p.y) - b.max_y : 0;
    return dx * dx + dy * dy;
}

double far_box_d2(const Map_rect& b, Map_point p) {
    // On each axis the larger gap to either edge is used. For example, a box spanning x 0..10 and
    // p.x 3 give dx 7.
    double dx = std::max(std::fabs(double(p.x) - b.min_x), std::fabs(double(p.x) - b.max_x));
    double dy = std::max(std::fabs(double(p.y) - b.min_y), std::fabs(double(p.y) - b.max_y));
    return dx * dx + dy * dy;
}

// Both weak references must reach the same living route. A hint whose route has expired never
// matches, not even another expired one.
bool same_route(const Route_hint& a, const Route_hint& b) {
    Shared_ptr<Route> ra = a.route.lock();
    return ra && ra.get() == b.route.lock().get();
}

// The addition is done in unsigned arithmetic, so a timer wraps around instead of overflowing a
// signed int.
int32_t add_ms(int32_t timer, int32_t dt) { return int32_t(uint32_t(timer) + uint32_t(dt)); }

// Seconds to drive the route from offset `from` to `to` (metres): each
// piece at its jam speed where the jam table has one, else at its road's
// speed, each scaled by what the history learnt of the driver; a piece of
// no known speed at an assumed one. Reads paths.
double driving_time(const Route& route, double from, double to, const Speed_multipliers& mult) {
    Env& env = Env_ref::get();
    Shared_ptr<Jam_table> jams;
    // With no jam table reference, every piece falls back to its road speed.
    if (env.jam_table_ref) jams = env.jam_table_ref->get();
    double seconds = 0;
    Route_span span(route, from, to);
    while (span.next()) {
        const Route_segment& segment = span.current_segment();
        double speed_kmh = 0;
        if (segment.path && segment.path->id != invalid_obj_id && env.dataset) {
            const Map_path& path = env.dataset->objects().get_path(segment.path->id);
            const Jam_table::Value* jam = jams ? jams->find(path.traffic_source_id()) : nullptr;
            if (jam)
                speed_kmh = double((*jam)[segment.direction ? Jam_table::forward_record + 1
                                                            : Jam_table::backward_record + 1]) *
                            mult.predicted_speed_mult;
            else
                speed_kmh = double(path.speed(segment.direction != 0)) * mult.speed_limit_mult;
        }
        // Zero from any branch gives 60 km/h. This covers a segment without a path, no dataset,
        // and a zero jam or road speed.
        if (speed_kmh == 0) speed_kmh = assumed_speed_kmh;
        // Dividing km/h by 3.6 gives m/s. For example, 500 m at 60 km/h takes 500 / 16.67 = 30 s.
        seconds += segment.path ? segment.path->length / (speed_kmh / 3.6) : 0;
    }
    return seconds;
}

// The offsets of the route's first and last key points (its start and its
// finish); the whole route where they are not linked.
std::pair<double, double> key_point_span(const Route& route) {
    double length = 0;
    for (const Route_segment& s : route.segments)
        if (s.path) length += s.path->length;
    double first = 0, last = length;
    // The start offset counts only when the first key point's hint is valid; otherwise it stays 0.
    if (!route.key_points.empty() && route.key_points.front().hint.valid)
        first = route.key_points.front().hint.mean_offset();
    for (const Key_point& point : route.key_points)
        if (point.kind == Key_point::finish && point.hint.valid) last = point.hint.mean_offset();
    // Clamping keeps the span from being negative.
    if (last < first) last = first;
    return {first, last};
}

}  // namespace

Route_nav_fix::Route_nav_fix(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(platform::tick_count_ms)), history_(clock_) {}

Route_nav_fix::~Route_nav_fix() = default;

void Route_nav_fix::update_gps_data(int32_t x, int32_t y, double heading, double speed, double reliability,
                                    double accuracy, const MapFixedPos_t* matched, const Mm_edge* candidate) {
    // A failed check or an unreadable path ends this fix only; the guards
    // inside have released every lock by the time it gets here.
    try {
        // Every step of a fix runs inside this try, so one bad fix is reported and the next fix
        // starts afresh.
        handle_fix(x, y, heading, speed, reliability, accuracy, matched, candidate);
    } catch (const std::exception& e) {
        report_exception(std::string("Route_nav_fix::update_gps_data(): ") + e.what());
    }
}

void Route_nav_fix::handle_fix(int32_t x, int32_t y, double heading, double speed, double reliability,
                               double accuracy, const MapFixedPos_t* matched, const Mm_edge* candidate) {
    // With no map open, the fix is dropped without touching the history or the timers.
    if (!map_is_open()) return;
    Env& env = Env_ref::get();
    if (Shared_ptr<Route_nav> nav = env.route_nav)
        parameters_ = Route_nav_fix_parameters::snapshot(nav->parameters, nav->parameters_lock);
    Shared_ptr<Route> route = env.route_manager ? env.route_manager->get_route() : Shared_ptr<Route>();
    const bool has_route = route && !route->segments.empty();

    obj_id edge_id = invalid_obj_id;
    uint8_t direction = 0;
    double mm_offset = 0;
    if (candidate) {
        edge_id = candidate->edge_id;
        // The direction is flipped when the candidate does not allow forward travel.
        direction = candidate->forward_allowed ? candidate->direction : uint8_t(!candidate->direction);
        mm_offset = candidate->offset_along();
    }

    // The timers and the last street belong to the history lock: the route
    // manager's thread restarts them.
    Unique_lock history_lock(history_.lock);
    // This call sits under the history lock because last_street_ belongs to it.
    update_current_street_name(edge_id);

    int32_t flags = 0;
    // A positive reliability marks the fix reliable with a valid speed. The course is valid only
    // at or above course_fix_max_speed, converted from km/h to m/s (for example, 10 km/h becomes
    // 2.78 m/s).
    if (reliability > 0) {
        flags = Location_data::reliable | Location_data::speed_valid;
        if (speed >= parameters_.course_fix_max_speed / 3.6) flags |= Location_data::course_valid;
    }
    const uint32_t t1 = uint32_t(clock_());
    const uint32_t t2 = uint32_t(clock_());
    Location_data location = Location_data::from_fix(x, y, heading, speed, accuracy, flags, t1, t2);

    // When the heading does not come from map matching, the last accurate heading is taken from a
    // recent course-valid fix in the history. The log converts it from radians to degrees.
    if (!(location.flags & Location_data::heading_from_mm)) {
        if (const Route_hint* recent = history_.find_recent_course_valid(30)) {
            location.last_accurate_heading = recent->location.last_accurate_heading;
            platform::log_printf("set last_accurate_heading to %.1lf s old value (%.1lf deg.)",
                                 double(uint32_t(t1 - recent->location.time)) / 1000.0,
                                 location.last_accurate_heading * 57.29577951308232);
        }
    }

    bool route_has_mm_edge = false;
    // Map-matched data is added only with both a matched position and a candidate edge.
    // route_has_mm_edge later drives the non-route timer.
    if (matched && edge_id != invalid_obj_id) {
        Map_point p = matched->snapped_point();
        Geo_point g = map_point_to_geo(p.x, p.y);
        location.assign_mm_data(g.lon, g.lat, p.x, p.y, compass_of_map_angle(matched->direction()), edge_id,
                                direction, mm_offset);
        route_has_mm_edge = route && route_has_edge(*route, edge_id, direction);
    }

    Route_hint route_ref;
    route_ref.location = location;

    // Purging comes first, so prev lies within the window. prev is read before push_front, so it
    // is the previous fix and not this one.
    history_.purge(history_window_s, route);
    const Location_data prev = history_.newest_or_empty().location;
    history_.push_front(route_ref);

    if ((location.flags & Location_data::reliable) && has_route) {
        route_ref = match_to_route(route, location, edge_id);
        // The unmatched entry pushed above is replaced only when the match is on the route.
        if (route_ref.on_route) history_.replace_newest(route_ref);
    }
    // The current hint is set even without a route, so get_current_hint always reflects the latest
    // fix.
    set_current_hint(route_ref);
    if (!has_route) return;

    update_progress(*route, route_ref);
    update_status(route, location, prev, route_ref);

    // Timers.
    const int32_t now = int32_t(uint32_t(clock_()));
    // dt is 0 on the first fix after reset_timers. Unsigned subtraction keeps it right across a
    // tick-count wrap.
    dt_ = has_last_update_ ? int32_t(uint32_t(now) - uint32_t(last_update_)) : 0;
    last_update_ = now;
    has_last_update_ = true;
    const int32_t dt = dt_;
    const bool reliable = reliability > 0;
    const bool course_valid = reliable && speed > parameters_.course_fix_max_speed / 3.6;
    // A failed match also counts as over the threshold.
    const bool over_threshold = !(route_ref.valid && route_ref.norm_distance <= parameters_.reroute_threshold);
    // Each timer adds dt while its condition holds and drops to 0 as soon as it fails. A
    // reliability of exactly 0 clears both reliability timers.
    rel_under_threshold_time_ = reliability < 0 ? add_ms(rel_under_threshold_time_, dt) : 0;
    rel_over_threshold_time_ = reliable ? add_ms(rel_over_threshold_time_, dt) : 0;
    course_valid_time_ = course_valid ? add_ms(course_valid_time_, dt) : 0;
    unmatched_fix_time_ = reliable && !route_ref.valid ? add_ms(unmatched_fix_time_, dt) : 0;
    // Once unmatched_fix_time_ passes the timeout (given in seconds), it starts again from 0.
    if (unmatched_fix_time_ > parameters_.invalid_fix_time_reroute_timeout * 1000) unmatched_fix_time_ = 0;
    const int32_t delay = reroute_delay.load();
    // Rerouting needs a course that has been valid for longer than reroute_delay.
    const bool allow_reroutes = reroute_enabled.load() && reliable && course_valid_time_ > delay;
    platform::log_printf("reroute_enabled %d, rel_under_threshold_time %dms, rel %lf, reroute_delay %d",
                         int(reroute_enabled.load()), rel_under_threshold_time_, reliability, delay);
    platform::log_printf("rel_over_threshold_time %dms, course_valid_time %dms, allow_reroutes %d",
                         rel_over_threshold_time_, course_valid_time_, int(allow_reroutes));

    // An invalid match ends the fix here. The over-threshold, reverse and non-route timers keep
    // their values until the next valid match.
    if (!route_ref.valid) {
        platform::log_printf("invalid fix, skipping");
        return;
    }

    over_reroute_threshold_time_ = over_threshold ? add_ms(over_reroute_threshold_time_, dt) : 0;
    double advance = 0;
    // advance is measured only between the two newest entries on the same route. A negative value
    // means the vehicle moved backwards along it.
    if (history_.size() >= 2 && same_route(history_[0], history_[1]))
        advance = history_[0].mean_offset() - history_[1].mean_offset();
    reverse_movement_time_ = reliable && advance < 0 && speed > parameters_.reverse_speed_threshold / 3.6
                                 ? add_ms(reverse_movement_time_, dt)
                                 : 0;
    valid_non_route_fix_time_ =
        edge_id != invalid_obj_id && !route_has_mm_edge && course_valid ? add_ms(valid_non_route_fix_time_, dt) : 0;
    platform::log_printf("valid non-route fix time %d ms", valid_non_route_fix_time_);

    // At most one reroute fires per fix, and only its own timer is reset. The checks run in order:
    // non-route first (after four times the delay, e.g. 8000 ms for a 2000 ms delay), then reverse
    // movement, then the over-threshold timer.
    if (allow_reroutes && valid_non_route_fix_time_ > 4 * delay) {
        platform::log_printf("valid non-route fix reroute (%d ms)", valid_non_route_fix_time_);
        valid_non_route_fix_time_ = 0;
        reroute(edge_id, direction);
    } else if (allow_reroutes && reverse_movement_time_ > parameters_.reverse_movement_reroute_timeout * 1000) {
        platform::log_printf("reverse movement reroute (%d ms)", reverse_movement_time_);
        reverse_movement_time_ = 0;
        reroute(edge_id, direction);
    } else if (allow_reroutes && over_reroute_threshold_time_ > delay && over_threshold && reliable) {
        platform::log_printf("over reroute threshold reroute (%d ms)", over_reroute_threshold_time_);
        over_reroute_threshold_time_ = 0;
        reroute(edge_id, direction);
    }
}

Route_hint Route_nav_fix::match_to_route(const Shared_ptr<Route>& route, const Location_data& location,
                                         obj_id edge_id) const {
    std::vector<Route_hint> candidates;
    if (edge_id != invalid_obj_id) {
        // The route's segments_by_road index maps a road to the indices of the segments on it.
        auto [first, last] = route->segments_by_road.equal_range(edge_id);
        std::vector<uint32_t> on_path;
        for (auto it = first; it != last; ++it) on_path.push_back(it->second);
        std::sort(on_path.begin(), on_path.end());  // driving order, whatever the index's
        for (uint32_t i : on_path) add_hint_candidate_on_edge(route, route->segments[i], location, candidates);
    }
    // Both bounds are squared map distances, compared with each box's nearest point.
    if (candidates.empty()) {
        // Off the route's roads: every segment whose box lies about as near
        // as the nearest, or within the fix's accuracy.
        const Map_point p{location.map_x, location.map_y};
        // Converts the fix accuracy from metres into map units at p.
        const double metres_per_unit = map_dx_distance(1, p.x, p.y);
        double nearest_far = std::numeric_limits<double>::infinity();
        for (const Route_segment& s : route->segments)
            if (s.path) nearest_far = std::min(nearest_far, far_box_d2(s.path->box, p));
        double accuracy_units = metres_per_unit > 0 ? location.accuracy / metres_per_unit : 0;
        // The limit is the larger of twice the smallest farthest-corner distance and the squared
        // accuracy. For example, 100 and an accuracy of 20 units give 400, which admits boxes
        // within 20 units.
        const double limit = std::max(2 * nearest_far, accuracy_units * accuracy_units);
        for (const Route_segment& s : route->segments)
            if (s.path && near_box_d2(s.path->box, p) <= limit)
                add_hint_candidate_on_edge(route, s, location, candidates);
    }
    std::vector<Route_hint> best = select_best_hint_candidates(location.accuracy, candidates);
    sort_hints_by_offset_distance(best, 0);
    // Hints whose offset distance lies within the fix accuracy of the smallest are kept, and the
    // one with the smallest is returned.
    const double first = best.front().offset_distance(0);
    std::vector<Route_hint> kept;
    for (const Route_hint& h : best)
        if (h.offset_distance(0) - first <= location.accuracy) kept.push_back(h);
    NAVCORE_ASSERT(!kept.empty());
    return kept.front();
}

void Route_nav_fix::update_progress(const Route& route, const Route_hint& position) {
    Unique_lock lock(progress_mutex_);
    // The old entries are kept so that changes of state can be found.
    const std::vector<Route_point_progress> previous = progress_;
    progress_.resize(route.key_points.size());
    const double f = position.mean_offset();
    for (size_t i = 0; i < route.key_points.size(); ++i) {
        const Key_point& point = route.key_points[i];
        Route_point_progress entry;
        if (point.hint.valid) {
            const double p = point.hint.mean_offset();
            entry.distance = p - f;
            // State 1 means more than 50 m ahead, 2 within 50 m, and 3 more than 50 m passed. For
            // example, a point at 1000 gives 2 at offset 960 and 3 at 1060. An invalid hint leaves
            // the default entry.
            entry.state = f > p + near_point_m ? 3 : f > p - near_point_m ? 2 : 1;
        }
        progress_[i] = entry;
        // Listeners run while progress_mutex_ is held. They are called on a state change or for an
        // index that did not exist before.
        if (i >= previous.size() || previous[i].state != entry.state) notify_listeners(point, entry);
    }
}

void Route_nav_fix::update_status(const Shared_ptr<Route>& route, const Location_data& location,
                                  const Location_data& prev, const Route_hint& position) {
    const Speed_multipliers mult = history_.speed_multipliers(history_window_s);
    platform::log_printf("speed_limit_mult %.2lf, predicted_speed_mult %.2lf", mult.speed_limit_mult,
                         mult.predicted_speed_mult);
    // ref is the offset of a recent fix near the route, or 0 when there is none.
    const Route_hint* near = history_.find_recent_near_route(parameters_.off_route_threshold, 0);
    const double ref = near ? near->mean_offset() : 0;
    double finish = -1;
    for (const Key_point& point : route->key_points)
        if (point.kind == Key_point::finish && point.hint.valid) finish = point.hint.mean_offset();
    const double f = position.mean_offset();

    // The time to the finish, read before the status lock: it reads paths.
    double remaining_time = 0;
    // The driving time is computed only when the finish lies ahead of both ref and the position,
    // and it is computed before the status lock is taken.
    if (finish >= ref && finish >= f) remaining_time = driving_time(*route, f, finish, mult);

    Unique_lock lock(status_mutex_);
    if (location.flags & Location_data::reliable) {
        // Distance is added only between two consecutive reliable fixes.
        if (prev.flags & Location_data::reliable)
            status_.distance_driven +=
                great_circle_distance(prev.geo_lon, prev.geo_lat, location.geo_lon, location.geo_lat);
        const bool both_speed_valid =
            (location.flags & Location_data::speed_valid) && (prev.flags & Location_data::speed_valid);
        // The time field is used when both fixes have a valid speed, otherwise time2. The signed
        // cast keeps a wrapped difference right, and gaps outside 0..25 s are not counted.
        const double dt_s = both_speed_valid ? double(int32_t(location.time - prev.time)) / 1000.0
                                             : double(int32_t(location.time2 - prev.time2)) / 1000.0;
        if (dt_s >= 0 && dt_s <= 25) status_.time_driven += dt_s;
    }
    // A finish behind ref leaves the remaining values as they were. A finish between ref and the
    // position sets the remaining time to 0.
    if (finish >= ref) {
        status_.remaining_distance = finish - f;
        status_.remaining_time = remaining_time;
    }
}

bool Route_nav_fix::on_routing_map(const Location_data& l, obj_id edge_id) {
    Env& env = Env_ref::get();
    const uint32_t db = env.route_manager ? env.route_manager->map_db() : 0;
    // Without a routing map or a dataset, the fix counts as on the map.
    if (db == 0 || !env.dataset) return true;
    // Matched to a road of another map: the vehicle drives there.
    if (edge_id != invalid_obj_id && obj_db_slot(edge_id) != db) return false;
    // The routing map's bounding box is fetched only when the routing map changes.
    if (routing_box_db_ != db) {
        routing_box_ = env.dataset->get_db_bbox(db);
        routing_box_db_ = db;
    }
    const auto [west, south, east, north] = routing_box_;
    if (west == 0 && south == 0 && east == 0 && north == 0) return true;  // a map without objects
    const Geo_point at = map_point_to_geo(l.map_x, l.map_y);
    // The routing map reaches as far as a point may lie from its roads.
    const double lat_margin = Router::link_radius_m / 6371000.0;
    const double lon_margin = lat_margin / std::max(std::cos(at.lat), 0.01);
    return at.lat >= south - lat_margin && at.lat <= north + lat_margin && at.lon >= west - lon_margin &&
           at.lon <= east + lon_margin;
}

void Route_nav_fix::reroute(obj_id edge_id, uint8_t direction) {
    const Route_hint hint = get_current_hint();
    if (!on_routing_map(hint.location, edge_id)) {
        // The route belongs to a map the vehicle is not on: it stays as it
        // is, and so does its start.
        platform::log_printf("reroute(): rerouting skipped (the fix lies off the routing map)");
        return;
    }
    Shared_ptr<Route> r = hint.route.lock();
    Shared_ptr<Route_manager> manager = Env_ref::get().route_manager;
    // A current route that already contains the matched edge is not replaced.
    const bool contains = r && route_has_edge(*r, edge_id, direction);
    const bool busy = !manager || manager->busy();
    if (!reroute_enabled.load() || !r || !hint.valid || !(hint.location.flags & Location_data::reliable) ||
        contains || busy) {
        platform::log_printf(
            "reroute(): rerouting skipped (reroute_enabled %d, route %d, route_ref.valid %d, route_ref.location.flags "
            "%x, route %s current segment, route_manager->busy() %d)",
            int(reroute_enabled.load()), int(bool(r)), int(hint.valid), unsigned(hint.location.flags),
            contains ? "contains" : "doesn't contain", int(busy));
        return;
    }
    const Location_data& l = hint.location;
    // The heading is the fix's course when valid, otherwise the last accurate heading. It counts
    // as valid when the course is valid or the heading came from map matching.
    const double compass = (l.flags & Location_data::course_valid) ? l.heading : l.last_accurate_heading;
    const uint32_t heading_valid = (l.flags & (Location_data::course_valid | Location_data::heading_from_mm)) ? 1 : 0;
    // turn_angle turns the compass heading into a map angle. The speed's float bits travel as a
    // uint32_t.
    Key_point start(l.map_x, l.map_y, float(turn_angle(compass)), std::bit_cast<uint32_t>(float(l.speed)),
                    heading_valid, Key_point::start, 2500, 1, 0, 1);
    start.second_byte = (l.flags & 0x04) ? 1 : 0;
    std::vector<Key_point> points{start};
    const int total = int(r->key_points.size());
    // Index 0, the old start, is skipped. A point is kept if it lies more than 50 m ahead, or if
    // the vehicle's norm distance exceeds min(10 × the point's, 100). For example, 40 against a
    // point's 3 exceeds 30, so the point is kept.
    for (int i = 1; i < total; ++i) {
        const Key_point& point = r->key_points[size_t(i)];
        if (point.hint.mean_offset() > hint.mean_offset() + near_point_m ||
            hint.norm_distance > std::min(10 * point.hint.norm_distance, 100.0)) {
            platform::log_printf("reroute(): restoring hint %d (was: %d total)", i, total);
            points.push_back(point);
        }
    }
    Shared_ptr<Route_request_base> request = make_reroute_request(std::move(points));
    {
        Unique_lock lock(reroute_mutex_);
        // The request is recorded before it is sent, so pending_reroute_request can return it even
        // while the manager is still working on it.
        pending_reroute_ = request;
    }
    manager->send(Shared_ptr<Work_item>(request));
}

void Route_nav_fix::update_current_street_name(obj_id edge_id) {
    // Repeated fixes on the same edge do nothing.
    if (!street_name_sink_ || edge_id == last_street_) return;
    Shared_ptr<Route_manager> manager = Env_ref::get().route_manager;
    Shared_ptr<Route_display> display = manager ? manager->display() : Shared_ptr<Route_display>();
    bool named = false;
    if (edge_id != invalid_obj_id) {
        Shared_ptr<Global_dataset> dataset = Env_ref::get().dataset;
        named = dataset && !dataset->objects().get_path(edge_id).names.empty();
    }
    if (named) {
        String name = street_name(edge_id);
        if (display) display->set_current_street_name(name);
        street_name_sink_->show(name);
        street_name_sink_->set_edge(edge_id);
    } else {
        if (display) display->set_current_street_name(String());
        street_name_sink_->hide();
    }
    // The edge is remembered even when it has no name, so the sink is not hidden again on every
    // fix.
    last_street_ = edge_id;
}

void Route_nav_fix::reset_timers() {
    // update_route calls this under the history lock. Clearing last_street_ makes the next fix
    // show the street again.
    rel_under_threshold_time_ = rel_over_threshold_time_ = course_valid_time_ = 0;
    over_reroute_threshold_time_ = valid_non_route_fix_time_ = 0;
    reverse_movement_time_ = unmatched_fix_time_ = 0;
    last_update_ = dt_ = 0;
    has_last_update_ = false;
    last_street_ = invalid_obj_id;
}

void Route_nav_fix::update_route(bool reset_position, const Shared_ptr<Route>& route) {
    bool recent = false;
    Speed_multipliers mult;
    {
        Unique_lock lock(history_.lock);
        reset_timers();
        if (route) {
            // A reliable fix recent enough means the next fix will set the remaining values, so
            // they are not seeded here.
            recent = history_.find_recent_reliable(10) != nullptr;
            mult = history_.speed_multipliers(history_window_s);
        }
    }
    // Without a recent fix to place on it, what is left of a new route is
    // all of it, from its start to its finish: in metres and in time alike,
    // so that both are known from the moment the route is made.
    double length = 0, remaining = 0, remaining_time = 0;
    // The route figures are computed outside the locks, because driving_time reads paths; the
    // status lock is held only to write them.
    if (route) {
        for (const Route_segment& s : route->segments)
            if (s.path) length += s.path->length;
        if (!recent) {
            const auto [first, last] = key_point_span(*route);
            remaining = last - first;
            remaining_time = driving_time(*route, first, last, mult);
        }
    }
    {
        Unique_lock lock(status_mutex_);
        // reset_position also clears the distance and time driven.
        if (reset_position) status_ = Route_status();
        if (route) {
            status_.route_length = length;
            if (!recent) {
                status_.remaining_distance = remaining;
                status_.remaining_time = remaining_time;
            }
        }
    }
    Unique_lock lock(progress_mutex_);
    // Clearing the progress makes the next update_progress notify every key point.
    progress_.clear();
}

obj_id Route_nav_fix::find_last_named_edge(double max_age_s, Map_objects& objects) {
    Unique_lock lock(history_.lock);
    const Route_hint* entry = history_.find_recent_named(max_age_s, objects);
    if (!entry) return invalid_obj_id;
    // The age in the log is the number of whole seconds since that fix.
    platform::log_printf("find_last_named_edge(): edge %lld (age %.1lf s)", static_cast<long long>(entry->location.edge_id),
                         double((uint32_t(clock_()) - entry->location.time) / 1000));
    return entry->location.edge_id;
}

void Route_nav_fix::record_at(obj_id edge, int64_t tick_ms) {
    Route_hint hint;
    // A bare entry that carries only the time, the edge and the flags.
    hint.location.time = hint.location.time2 = uint32_t(tick_ms);
    hint.location.edge_id = edge;
    hint.location.flags = Location_data::reliable | Location_data::edge_speeds_assigned;
    Unique_lock lock(history_.lock);
    history_.push_front(hint);
}

Route_status Route_nav_fix::route_status() {
    Unique_lock lock(status_mutex_);
    return status_;
}

void Route_nav_fix::set_route_status(const Route_status& status) {
    Unique_lock lock(status_mutex_);
    status_ = status;
}

std::vector<Route_point_progress> Route_nav_fix::route_point_progress() {
    Unique_lock lock(progress_mutex_);
    return progress_;
}

Shared_ptr<Route_request_base> Route_nav_fix::pending_reroute_request() {
    Unique_lock lock(reroute_mutex_);
    return pending_reroute_;
}

Route_hint Route_nav_fix::get_current_hint() {
    Unique_lock lock(hint_mutex_);
    return current_hint_;
}

void Route_nav_fix::set_current_hint(const Route_hint& hint) {
    Unique_lock lock(hint_mutex_);
    current_hint_ = hint;
}

void Route_nav_fix::add_listener(const Shared_ptr<Route_nav_fix_listener>& listener) {
    Unique_lock lock(listener_mutex_);
    listeners_.insert(listener);
}

void Route_nav_fix::remove_listener(const Shared_ptr<Route_nav_fix_listener>& listener) {
    Unique_lock lock(listener_mutex_);
    listeners_.erase(listener);
}

void Route_nav_fix::notify_listeners(const Key_point& point, const Route_point_progress& progress) {
    Unique_lock lock(listener_mutex_);
    for (const Shared_ptr<Route_nav_fix_listener>& listener : listeners_) listener->notify(point, progress);
}

}  // namespace navcore
