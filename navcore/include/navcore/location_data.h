#pragma once
// Location_data: one position fix as route guidance handles it, the raw fix
// together with what map matching made of it and the speeds of the matched
// road. A plain value: it owns nothing and is copied bytewise; it lives in
// a Route_hint or on the stack, protected by whoever holds the hint.
//
// Headings are compass headings (radians, clockwise from north); map
// positions are 32-bit map units; speeds are metres per second.
#include <cstdint>

#include "navcore/store2/obj_id.h"

namespace navcore {

struct Location_data {
    enum Flag : int32_t {
        reliable = 0x01,
        course_valid = 0x02,
        speed_valid = 0x08,
        edge_speeds_assigned = 0x40,
        heading_from_mm = 0x80,  // last_accurate_heading came from mm_heading
    };

    uint32_t time = 0;   // tick count (ms, low 32 bits) when made
    uint32_t time2 = 0;  // read right after `time`
    double geo_lon = 0, geo_lat = 0;  // radians
    int32_t map_x = 0, map_y = 0;
    double heading = 0;
    double last_accurate_heading = 0;
    double speed = 0;
    double road_speed = 0;  // of the matched road, for the direction of travel
    double jam_speed = 0;   // traffic speed of the matched road, same direction
    double reserved = 0;
    double accuracy = 0;
    double mm_geo_lon = 0, mm_geo_lat = 0;
    int32_t mm_x = 0, mm_y = 0;
    double mm_heading = 0;
    obj_id edge_id = 0;     // the matched path; 0 not matched
    uint8_t direction = 0;  // 1 along the path's stored points
    double mm_offset = 0;   // along the matched path, as map matching measures it
    int32_t flags = 0;

    Location_data() = default;
    // A position without a fix: reliable, at the point, nothing matched.
    Location_data(int32_t x, int32_t y, double accuracy);
    static Location_data from_fix(int32_t x, int32_t y, double heading, double speed, double accuracy,
                                  int32_t flags);
    // The same with the two ticks read from the caller's clock.
    static Location_data from_fix(int32_t x, int32_t y, double heading, double speed, double accuracy,
                                  int32_t flags, uint32_t time, uint32_t time2);

    // Takes a map-matching result, the matched road's speed for the
    // direction of travel (through the calling thread's dataset) and its
    // traffic speed from the current jam table, which must exist. Without
    // a jam entry the traffic speed keeps its value. The first call also
    // makes the matched heading the last accurate one.
    void assign_mm_data(double mm_lon, double mm_lat, int32_t x, int32_t y, double mm_heading_value, obj_id edge,
                        uint8_t dir, double offset);

};

// Every field but mm_offset. Inline: the router compares route hints, and
// the record's other operations belong to guidance.
inline bool operator==(const Location_data& a, const Location_data& b) {
    return a.time == b.time && a.time2 == b.time2 && a.geo_lon == b.geo_lon && a.geo_lat == b.geo_lat &&
           a.map_x == b.map_x && a.map_y == b.map_y && a.heading == b.heading &&
           a.last_accurate_heading == b.last_accurate_heading && a.speed == b.speed && a.road_speed == b.road_speed &&
           a.jam_speed == b.jam_speed && a.reserved == b.reserved && a.accuracy == b.accuracy &&
           a.mm_geo_lon == b.mm_geo_lon && a.mm_geo_lat == b.mm_geo_lat && a.mm_x == b.mm_x && a.mm_y == b.mm_y &&
           a.mm_heading == b.mm_heading && a.edge_id == b.edge_id && a.direction == b.direction &&
           a.flags == b.flags;
}

}  // namespace navcore
