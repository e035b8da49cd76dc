/*
 * Builds Location_data position records and later attaches map-matching results to them. Both ways
 * of creating a record go through place. It stamps both time fields with the current tick count
 * and fills the raw and the map-matched coordinates alike from one map point. from_fix adds
 * heading, speed, accuracy and flags, and its longer form then overwrites the two times.
 * assign_mm_data replaces the matched part with a snapped position on an edge and looks up that
 * edge's road and jam speeds, converted from km/h to m/s.
 */
#include "navcore/location_data.h"

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Times and positions shared by both constructors.
void place(Location_data& d, int32_t x, int32_t y) {
    // The millisecond tick count is cut to 32 bits, so it wraps.
    d.time = uint32_t(platform::tick_count_ms());
    d.time2 = uint32_t(platform::tick_count_ms());
    Geo_point g = map_point_to_geo(x, y);
    // The matched fields start equal to the raw ones, so a record that was never matched still has
    // usable mm values.
    d.geo_lon = d.mm_geo_lon = g.lon;
    d.geo_lat = d.mm_geo_lat = g.lat;
    d.map_x = d.mm_x = x;
    d.map_y = d.mm_y = y;
}

}  // namespace

Location_data::Location_data(int32_t x, int32_t y, double accuracy_value) {
    place(*this, x, y);
    accuracy = accuracy_value;
    // flags is replaced, not combined: this constructor leaves only reliable set.
    flags = reliable;
}

Location_data Location_data::from_fix(int32_t x, int32_t y, double heading, double speed, double accuracy,
                                      int32_t flags) {
    Location_data d;
    place(d, x, y);
    d.heading = d.mm_heading = heading;
    // The heading counts as accurate only when course_valid is set; otherwise
    // last_accurate_heading starts at 0.
    d.last_accurate_heading = (flags & course_valid) ? heading : 0;
    d.speed = speed;
    d.accuracy = accuracy;
    d.flags = flags;
    return d;
}

Location_data Location_data::from_fix(int32_t x, int32_t y, double heading, double speed, double accuracy,
                                      int32_t flags, uint32_t time_value, uint32_t time2_value) {
    // The times stamped by place are replaced by the caller's.
    Location_data d = from_fix(x, y, heading, speed, accuracy, flags);
    d.time = time_value;
    d.time2 = time2_value;
    return d;
}

void Location_data::assign_mm_data(double mm_lon, double mm_lat, int32_t x, int32_t y, double mm_heading_value,
                                   obj_id edge, uint8_t dir, double offset) {
    mm_geo_lon = mm_lon;
    mm_geo_lat = mm_lat;
    mm_x = x;
    mm_y = y;
    mm_heading = mm_heading_value;
    edge_id = edge;
    direction = dir;
    mm_offset = offset;
    // heading_from_mm is set once, so only the first matching makes the matched heading the last
    // accurate one. The log turns radians into degrees.
    if (!(flags & heading_from_mm)) {
        last_accurate_heading = mm_heading;
        flags |= heading_from_mm;
        platform::log_printf("Location_data::assign_mm_data(): set last_accurate_heading to mm heading (%.1lf deg.)",
                             mm_heading * 57.29577951308232);
    }
    Env& env = Env_ref::get();
    NAVCORE_ASSERT(env.dataset);
    const Map_path& path = env.dataset->objects().get_path(edge_id);
    // speed() takes the travel direction and gives km/h; multiplying by 1/3.6 gives m/s, so 72
    // becomes 20.
    road_speed = double(path.speed(direction != 0)) * (1 / 3.6);

    Shared_ptr<Jam_table_ref> holder = env.jam_table_ref;
    Shared_ptr<Jam_table> jams = holder->get();
    // jam_speed changes only when the path's traffic source has an entry. The record read is
    // forward_record+1 for a nonzero direction and backward_record+1 otherwise.
    if (const Jam_table::Value* v = jams->find(path.traffic_source_id()))
        jam_speed = double((*v)[direction ? Jam_table::forward_record + 1 : Jam_table::backward_record + 1]) * (1 / 3.6);
    // Set even when no jam entry was found, in which case jam_speed keeps its earlier value.
    flags |= edge_speeds_assigned;
}

}  // namespace navcore
