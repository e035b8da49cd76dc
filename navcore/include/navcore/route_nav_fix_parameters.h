#pragma once
// Route_nav_fix_parameters: the thresholds and time-outs that tune route
// following and message display, with their built-in defaults. Guidance
// keeps the master block (refreshed from the rules' variables when the
// rules load); route following copies it at the start of every fix.
#include <cstdint>

#include "navcore/mutex.h"

namespace navcore {

struct Route_nav_fix_parameters {
    int32_t off_route_threshold = 100;  // m; never refreshed
    int32_t reroute_threshold = 100;    // m
    int32_t reroute_max_route_distance = 500;
    int32_t course_fix_max_speed = 4;  // km/h
    int32_t full_fix_start_dist = 2000;
    int32_t full_fix_max_dist = 10000;
    int32_t unrel_gps_data_reroute_timeout = 5;    // s
    int32_t invalid_fix_time_reroute_timeout = 10;  // s
    int32_t reverse_speed_threshold = 4;            // km/h
    int32_t reverse_movement_reroute_timeout = 5;   // s
    int32_t point_threshold = 300;
    int32_t route_finish_route_dist = 40;
    int32_t spare_12 = 10;
    int32_t default_map_wide_mm_tol = 60;
    int32_t default_map_narrow_mm_tol = 60;
    int32_t default_user_wide_mm_tol = 0;
    int32_t default_user_narrow_mm_tol = 0;
    int32_t current_street_max_lookahead = 500;

    // The whole block copied while `lock` is held.
    static Route_nav_fix_parameters snapshot(const Route_nav_fix_parameters& source, CMutex& lock) {
        Mutex_guard guard(lock);
        return source;
    }

    friend bool operator==(const Route_nav_fix_parameters&, const Route_nav_fix_parameters&) = default;
};

}  // namespace navcore
