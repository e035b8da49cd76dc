// Route_nav's route model and what it sets up in the rules: the manoeuvre
// list, the rules' reload, the guidance parameters and the fix variables.
#include <cmath>

#include "guidance_lisp.h"
#include "navcore/guidance_functions.h"
#include "navcore/ecl.h"
#include "navcore/env.h"
#include "navcore/route_nav.h"
#include "navcore/router/route.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/route_span.h"
#include "navcore/router/router.h"
#include "platform/log.h"

namespace navcore {
namespace {

// The parameters the rules may change, in the order they are read.
struct Parameter_variable {
    const char* name;
    int32_t Route_nav_fix_parameters::*field;
    // The symbol found at the last refresh: every route change refreshes,
    // and fourteen lookups by name each time showed in its cost.
    cl_object kept = nullptr;
};
Parameter_variable parameter_variables[] = {
    {"*REROUTE-THRESHOLD*", &Route_nav_fix_parameters::reroute_threshold},
    {"*REROUTE-MAX-ROUTE-DISTANCE*", &Route_nav_fix_parameters::reroute_max_route_distance},
    {"*COURSE-FIX-MAX-SPEED*", &Route_nav_fix_parameters::course_fix_max_speed},
    {"*FULL-FIX-START-DIST*", &Route_nav_fix_parameters::full_fix_start_dist},
    {"*FULL-FIX-MAX-DIST*", &Route_nav_fix_parameters::full_fix_max_dist},
    {"*UNREL-GPS-DATA-REROUTE-TIMEOUT*", &Route_nav_fix_parameters::unrel_gps_data_reroute_timeout},
    {"*INVALID-FIX-TIME-REROUTE-TIMEOUT*", &Route_nav_fix_parameters::invalid_fix_time_reroute_timeout},
    {"*REVERSE-SPEED-THRESHOLD*", &Route_nav_fix_parameters::reverse_speed_threshold},
    {"*REVERSE-MOVEMENT-REROUTE-TIMEOUT*", &Route_nav_fix_parameters::reverse_movement_reroute_timeout},
    {"*POINT-THRESHOLD*", &Route_nav_fix_parameters::point_threshold},
    {"*ROUTE-FINISH-ROUTE-DIST*", &Route_nav_fix_parameters::route_finish_route_dist},
    {"*DEFAULT-USER-WIDE-MM-TOL*", &Route_nav_fix_parameters::default_user_wide_mm_tol},
    {"*DEFAULT-USER-NARROW-MM-TOL*", &Route_nav_fix_parameters::default_user_narrow_mm_tol},
    {"*CURRENT-STREET-MAX-LOOKAHEAD*", &Route_nav_fix_parameters::current_street_max_lookahead},
};

Lisp_symbol current_speed{"*CURRENT-SPEED*"}, current_heading{"*CURRENT-HEADING*"},
    route_direction{"*ROUTE-DIRECTION*"}, point_direction{"*POINT-DIRECTION*"}, route_distance{"*ROUTE-DISTANCE*"},
    point_distance{"*POINT-DISTANCE*"};
Lisp_symbol idle_recalc_cycle_variable{"*IDLE-ROUTE-RECALC-CYCLE*"};
cl_object key_points_variable = nullptr;

struct Key_points_array {
    cl_object variable;
    cl_fixnum length;
};

// Runs inside the protect frame, as an evaluated form would.
cl_object set_key_points_array(void* arg) {
    auto* request = static_cast<Key_points_array*>(arg);
    cl_object array = cl_make_array(1, ecl_make_fixnum(request->length));
    cl_set(request->variable, array);
    return array;
}

// Compass radians -> counter-clockwise whole degrees from east in
// [-180, 180), in single precision as the rules have always received it.
int32_t heading_degrees(double compass) {
    const float h = float(compass);
    const float x = 4.712389f - h;
    float a = x - float(std::floor(double(x * 0.15915494f))) * 6.2831855f - 3.1415927f;
    const float y = a + 3.1415927f;
    a = y - float(std::floor(double(y * 0.15915494f))) * 6.2831855f - 3.1415927f;
    return int32_t(a * 57.29578f);
}

}  // namespace

void Route_nav::update_route(const Shared_ptr<Route>& route) {
    Mutex_guard markers_guard(marker_lock);
    Mutex_guard guard(route_lock);
    if (route.get() == current_route_.get()) return;
    reload_fresh_.store(false);
    manoeuvres.clear();
    route_points.clear();
    markers.clear();
    if (route) {
        route_points = route->key_points;
        manoeuvres.reserve(route_points.size() + route->segments.size());
        Shared_ptr<Router> router = Env_ref::get().router;
        Shared_ptr<CRouter> crouter = router ? router->crouter() : Shared_ptr<CRouter>();
        Route_span span = make_whole_route_span(*route);
        // Where each route point lies: usually the segment that carries its
        // index; a point on the piece of the point before it (a route that
        // stays on one road) lies on that one.
        const std::vector<int32_t> key_segments = key_point_segments(*route);
        int32_t c = 0;
        while (span.next()) {
            const Route_segment& segment = span.current_segment();
            if (segment.hint_index != -1) c = segment.hint_index;
            Manoeuvre m;
            m.path = segment.path;
            m.route_offset = segment.start;
            m.path_id = segment.path ? segment.path->id : 0;
            m.length = segment.path ? segment.path->length : 0;
            m.kind = Manoeuvre::inside;
            m.direction = segment.direction;
            m.route_point_index = c;
            if (crouter) crouter->get_junction_roads(segment.edge_index, m.adjacent_roads);
            manoeuvres.push_back(m);
            for (size_t k = 1; k < key_segments.size(); ++k) {
                if (key_segments[k] != span.current_segment_index) continue;
                c = int32_t(k);
                Manoeuvre point = m;
                point.route_offset = route_points.at(k).hint.mean_offset();
                point.kind = k + 1 == route_points.size() ? Manoeuvre::finish : Manoeuvre::via;
                point.route_point_index = c;
                manoeuvres.push_back(std::move(point));
            }
        }
    }
    current_route_ = route;
}

void Route_nav::reload_rules() {
    Mutex_guard guard(route_lock);
    if (functions_pending_) {
        functions_pending_ = false;
        register_lisp_functions();
    }
    last_commited_kp_messages_.exchange(0);
    last_commited_kp_.exchange(0);
    if (Shared_ptr<Route_manager> manager = Env_ref::get().route_manager) {
        Mutex_guard manager_guard(manager->props_lock);
        current_db_slot_.exchange(manager->map_db());
    }
    // What "(setq *key-points* (make-array n))" does, without reading and
    // compiling that text at every route change.
    Ecl& ecl = Ecl::instance();
    Key_points_array request{ecl.intern_symbol("*KEY-POINTS*", key_points_variable), cl_fixnum(manoeuvres.size())};
    if (request.variable != ECL_NIL) ecl.call_protected(set_key_points_array, &request);
    for (Manoeuvre& m : manoeuvres) m.reset_passes();
    update_parameters();
}

void Route_nav::update_parameters() {
    Ecl::instance();
    Mutex_guard guard(parameters_lock);
    // The symbols found last time serve while they still are the current
    // package's: rules loaded again keep them, an uninterned one is looked
    // up afresh (and fails when it is gone).
    for (Parameter_variable& v : parameter_variables)
        lisp_to_int(lisp_value(Ecl::instance().find_symbol(v.name, v.kept)), v.name, parameters.*v.field);
}

void Route_nav::read_idle_cycle() {
    int32_t cycle = default_idle_cycle_ms;
    try {
        if (lisp_booted() && !read_lisp_int(idle_recalc_cycle_variable, cycle)) cycle = default_idle_cycle_ms;
    } catch (const std::exception& e) {
        platform::log_printf("Route_nav: *IDLE-ROUTE-RECALC-CYCLE*: %s", e.what());
        cycle = default_idle_cycle_ms;
    }
    idle_cycle_ms_ = cycle;
}

void Route_nav::publish_fix_variables() {
    // The rules must define all six; the engine sets the first two.
    for (Lisp_symbol* s : {&current_speed, &current_heading, &route_direction, &point_direction, &route_distance,
                           &point_distance})
        s->get();
    Mutex_guard guard(route_lock);
    const Location_data& l = current_route_ref.location;
    set_lisp_value(current_speed.get(), ecl_make_fixnum(cl_fixnum(std::trunc(l.speed))));
    set_lisp_value(current_heading.get(), ecl_make_fixnum(heading_degrees(l.heading)));
}

void Route_nav::register_lisp_functions() {
    platform::log_printf("Route_nav::register_lisp_functions()");
    register_guidance_functions();
}

}  // namespace navcore
