// Route following on a scene route computed by the router: route point
// progress, the route status, matching fixes to the route, rerouting, the
// route change, and a fix that fails.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "nav_scene_fixture.h"
#include "navcore/exception_reporter.h"
#include "navcore/router/route.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/page_id.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;
using navtest::compass_east;
using navtest::compass_west;

// A main road east from the origin to 12.5 km in three roads (the first
// and last one-way, so that the route leaves its start eastwards), a side road
// south at 500 m, and a road parallel to the first two 30 m north.
const char* roads = R"({"highway": "residential", "oneway": "yes", "line": [[0, 0], [500, 0]]},
    {"highway": "residential", "line": [[500, 0], [1000, 0]]},
    {"highway": "residential", "oneway": "yes", "line": [[1000, 0], [12500, 0]]},
    {"highway": "residential", "line": [[500, 0], [500, -400]]},
    {"highway": "residential", "line": [[0, 30], [1000, 30]]})";

struct Heard : Route_nav_fix_listener {
    std::vector<std::string>* out;
    std::string name;
    Heard(std::vector<std::string>* o, std::string n) : out(o), name(std::move(n)) {}
    void notify(const Key_point& point, const Route_point_progress& p) override {
        char b[96];
        std::snprintf(b, sizeof b, "%s kind %d state %d %.0f", name.c_str(), point.kind, p.state, p.distance);
        out->push_back(b);
    }
};

class Route_following : public navtest::Nav_scene_test {
protected:
    // The start's easting, and the route offset of a place on the main
    // road.
    static constexpr double start_east = 100;
    static double offset_at(double east) { return east - start_east; }

    // Start at 100 m, a via point at 700 m (5 m off the road) and the finish
    // at 12,100 m. The route runs from the start's place to the finish's,
    // so its offsets are the eastings less the start's (offset_at).
    Shared_ptr<Route> main_route() {
        set_up(navtest::road_scene(roads));
        return route_through({{100, 0}, {700, 5}, {12100, 0}});
    }
    // Fixes once a second along the main road from `from` by `step` metres.
    void drive(double from, double step, int fixes, double compass, double speed, double north = 0) {
        for (int i = 0; i < fixes; ++i) {
            fix_at(from + i * step, north, compass, speed);
            now += 1000;
        }
    }
    int reroutes(const navtest::LogCapture& log, const std::string& what) {
        int n = 0;
        for (const std::string& line : log.lines())
            if (line.find(what) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(Route_following, TheRouterMadeTheRouteOfTheScene) {
    Shared_ptr<Route> route = main_route();
    ASSERT_TRUE(route);
    ASSERT_EQ(route->key_points.size(), 3u);
    // From the start's place to the finish's: offsets from the start.
    EXPECT_NEAR(route->key_points[0].hint.mean_offset(), 0, 2);
    EXPECT_NEAR(route->key_points[1].hint.mean_offset(), offset_at(700), 2);
    EXPECT_NEAR(route->key_points[2].hint.mean_offset(), offset_at(12100), 2);
    EXPECT_NEAR(fix_->route_status().route_length, offset_at(12100), 2);
}

TEST_F(Route_following, RoutePointProgress) {
    Shared_ptr<Route> route = main_route();
    std::vector<std::string> heard;
    // Set order is by address: note which listener comes first.
    Shared_ptr<Route_nav_fix_listener> a(new Heard(&heard, "a")), b(new Heard(&heard, "b"));
    fix_->add_listener(a);
    fix_->add_listener(b);
    const std::string first = a.get() < b.get() ? "a" : "b", second = first == "a" ? "b" : "a";
    const double via = route->key_points[1].hint.mean_offset();

    struct Case {
        double ahead;  // of the via point, metres
        int state;
        std::vector<std::string> heard;  // for the first listener
    } cases[] = {
        {60, 1, {"kind 1 state 3", "kind 2 state 1", "kind 3 state 1"}},
        {40, 2, {"kind 2 state 2"}},
        {-40, 2, {}},
        {-60, 3, {"kind 2 state 3"}},
    };
    for (const Case& c : cases) {
        heard.clear();
        fix_at(start_east + via - c.ahead, 0, compass_east, 10);
        now += 1000;
        std::vector<Route_point_progress> p = fix_->route_point_progress();
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[1].state, c.state) << c.ahead;
        EXPECT_NEAR(p[1].distance, c.ahead, 1) << c.ahead;
        std::vector<std::string> from_first;
        for (size_t i = 0; i < heard.size(); ++i) {
            ASSERT_EQ(heard[i].substr(0, 1), i % 2 == 0 ? first : second) << heard[i];
            if (i % 2 == 0) from_first.push_back(heard[i].substr(2, 14));
        }
        EXPECT_EQ(from_first, c.heard) << c.ahead;
    }

    // A route point without a valid hint: state 0, distance 0.
    Shared_ptr<Route> copy(new Route(*route));
    copy->key_points[1].hint.valid = 0;
    manager_->set_current_route(copy);
    fix_->update_route(false, copy);
    fix_at(500, 0, compass_east, 10);
    std::vector<Route_point_progress> p = fix_->route_point_progress();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1], Route_point_progress());
    EXPECT_EQ(p[0].state, 3);
}

TEST_F(Route_following, RouteStatus) {
    Shared_ptr<Route> route = main_route();
    // Slower than 5 km/h: the speed multipliers stay 1.
    fix_at(200, 0, compass_east, 1.0);
    Route_status s = fix_->route_status();
    EXPECT_EQ(s.distance_driven, 0);
    EXPECT_EQ(s.time_driven, 0);
    EXPECT_NEAR(s.remaining_distance, 11900, 2);
    now += 30'000;
    fix_at(300, 0, compass_east, 1.0);
    s = fix_->route_status();
    EXPECT_NEAR(s.distance_driven, 100, 1);
    EXPECT_EQ(s.time_driven, 0);
    now += 25'000;
    fix_at(400, 0, compass_east, 1.0);
    s = fix_->route_status();
    EXPECT_NEAR(s.distance_driven, 200, 1);
    EXPECT_DOUBLE_EQ(s.time_driven, 25);
    EXPECT_NEAR(s.remaining_distance, 11700, 2);

    // Remaining time: 100 m on the first road, 500 on the second, 11,100
    // on the third, at the roads' speeds unless the third has jams.
    Map_objects& objects = scene_->objects();
    const Map_path& first = objects.get_path(route->segments.front().path->id);
    const Map_path& third = objects.get_path(route->segments.back().path->id);
    const double road_kmh = first.speed(true);
    ASSERT_GT(road_kmh, 0);
    ASSERT_EQ(third.speed(true), road_kmh);
    struct Case {
        const char* what;
        int forward_jam, backward_jam;  // -1: no entry
        double third_kmh;
    } cases[] = {
        {"road speeds", -1, -1, road_kmh},
        {"the jam speed of the driven direction", 20, 40, 20},
        {"a jam speed of 0 counts 60 km/h", 0, 40, 60},
    };
    for (const Case& c : cases) {
        Shared_ptr<Jam_table> table(new Jam_table);
        if (c.forward_jam >= 0) {
            Jam_table::Value& v = table->entry(third.traffic_source_id());
            v[Jam_table::forward_record + 1] = uint8_t(c.forward_jam);
            v[Jam_table::backward_record + 1] = uint8_t(c.backward_jam);
        }
        jams_->set(table);
        now += 1000;
        fix_at(400, 0, compass_east, 1.0);
        const double expected = 600 / (road_kmh / 3.6) + 11100 / (c.third_kmh / 3.6);
        EXPECT_NEAR(fix_->route_status().remaining_time, expected, expected * 0.001) << c.what;
    }

    // An unreliable fix is measured from the route's start.
    now += 1000;
    fix_at(450, 0, compass_east, 1.0, -1);
    s = fix_->route_status();
    EXPECT_NEAR(s.remaining_distance, offset_at(12100), 2);
    EXPECT_NEAR(s.distance_driven, 200, 1);
    EXPECT_FALSE(fix_->get_current_hint().valid);
    EXPECT_EQ(fix_->get_current_hint().mean_offset(), 0);
}

TEST_F(Route_following, MatchingFixesToTheRoute) {
    Shared_ptr<Route> route = main_route();
    navtest::LogCapture log;
    // On a road of the route: its segment.
    fix_at(300, 1, compass_east, 10);
    Route_hint h = fix_->get_current_hint();
    ASSERT_TRUE(h.valid);
    EXPECT_TRUE(h.on_route);
    EXPECT_NEAR(h.mean_offset(), offset_at(300), 1.5);
    EXPECT_NEAR(h.norm_distance, 1, 1);
    EXPECT_EQ(h.route.lock().get(), route.get());
    {
        Unique_lock lock(fix_->history().lock);
        EXPECT_EQ(fix_->history()[0], h);  // the newest entry took it
    }
    // On the parallel road, not on the route: the nearest segment by box.
    now += 1000;
    fix_at(300, 30, compass_east, 10);
    h = fix_->get_current_hint();
    ASSERT_TRUE(h.valid);
    EXPECT_NEAR(h.norm_distance, 30, 1.5);
    EXPECT_NEAR(h.mean_offset(), offset_at(300), 1.5);
    // Far from every road: still placed on the route, 150 m off it.
    now += 1000;
    fix_at(2000, 150, compass_east, 10);
    h = fix_->get_current_hint();
    ASSERT_TRUE(h.valid);
    EXPECT_NEAR(h.norm_distance, 150, 1.5);
    EXPECT_NEAR(h.mean_offset(), offset_at(2000), 1.5);
    // Unreliable: not matched.
    now += 1000;
    fix_at(300, 0, compass_east, 10, -1);
    h = fix_->get_current_hint();
    EXPECT_FALSE(h.valid);
    EXPECT_EQ(h.start_offset, 0);
    EXPECT_EQ(h.end_offset, 0);
    EXPECT_TRUE(log.contains("invalid fix, skipping"));
}

TEST_F(Route_following, ReroutesByTimer) {
    struct Case {
        const char* what;
        double from, step, north, compass, speed;
        int reverse_timeout;  // s
        const char* expected;  // the first reroute line; null: none
        int fixes;
    } cases[] = {
        {"a road that is not on the route", 100, 10, 30, compass_east, 10, 5,
         "valid non-route fix reroute (9000 ms)", 12},
        {"the right road the wrong way", 900, -10, 0, compass_west, 10, 60,
         "valid non-route fix reroute (9000 ms)", 12},
        {"moving backwards along the route", 900, -10, 0, compass_west, 10, 5, "reverse movement reroute (6000 ms)",
         12},
        {"more than 100 m off the route", 2000, 10, 150, compass_east, 10, 5,
         "over reroute threshold reroute (3000 ms)", 12},
        {"too slow for a valid course", 2000, 1, 150, compass_east, 1.0, 5, nullptr, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main_route();
        {
            Mutex_guard guard(nav_->parameters_lock);
            nav_->parameters.reverse_movement_reroute_timeout = c.reverse_timeout;
        }
        navtest::LogCapture log;
        int first_at = -1;
        for (int i = 0; i < c.fixes && first_at < 0; ++i) {
            fix_at(c.from + i * c.step, c.north, c.compass, c.speed);
            now += 1000;
            if (fix_->pending_reroute_request()) first_at = i;
        }
        if (!c.expected) {
            EXPECT_EQ(first_at, -1);
        } else {
            EXPECT_TRUE(log.contains(c.expected));
            EXPECT_EQ(reroutes(log, "reroute ("), 1);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(Route_following, NoRerouteWhenDisabledOrBusy) {
    main_route();
    fix_->reroute_enabled = false;
    navtest::LogCapture log;
    drive(2000, 10, 15, compass_east, 10, 150);
    EXPECT_FALSE(fix_->pending_reroute_request());
    EXPECT_EQ(reroutes(log, "reroute ("), 0);

    // Enabled again while the route manager has work waiting: the reroute
    // is skipped with its reasons.
    fix_->reroute_enabled = true;
    manager_->place(Shared_ptr<Work_item>(new Remove_route_request));
    drive(2150, 10, 4, compass_east, 10, 150);
    EXPECT_FALSE(fix_->pending_reroute_request());
    EXPECT_TRUE(log.contains("reroute(): rerouting skipped (reroute_enabled 1, route 1, route_ref.valid 1, "
                             "route_ref.location.flags b, route doesn't contain current segment, "
                             "route_manager->busy() 1)"));
}

TEST_F(Route_following, TheRerouteRequest) {
    // Driving backwards near the via point; the reroute comes at the sixth
    // fix, 50 m back from the first.
    struct Case {
        const char* what;
        double last_x, north;  // where the reroute happens
        bool via_kept;
    } cases[] = {
        {"via point 30 m behind", 730, 0, false},
        {"via point 30 m ahead", 670, 0, false},
        {"via point 60 m ahead", 640, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shared_ptr<Route> route = main_route();
        navtest::LogCapture log;
        for (int i = 0; i <= 6 && !fix_->pending_reroute_request(); ++i) {
            fix_at(c.last_x + 10 * (6 - i), c.north, compass_west, 12.5);
            now += 1000;
        }
        Shared_ptr<Route_request_base> request = fix_->pending_reroute_request();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->kind(), 2);
        EXPECT_EQ(request->priority(), 1);
        EXPECT_FALSE(request->enable_partial_reroute);
        EXPECT_TRUE(request->flush_first_leg);
        EXPECT_TRUE(request->keep_position);
        EXPECT_EQ(manager_->pending_count(), 1u);
        const std::vector<Key_point>& points = request->key_points;
        ASSERT_EQ(points.size(), c.via_kept ? 3u : 2u);
        const Key_point& start = points[0];
        const Map_point at = scene_->at(c.last_x, c.north);
        EXPECT_EQ(start.x, at.x);
        EXPECT_EQ(start.y, at.y);
        EXPECT_NEAR(start.heading, -std::numbers::pi, 1e-5);  // west as a map angle
        EXPECT_EQ(std::bit_cast<float>(start.hint_param1), 12.5f);
        EXPECT_EQ(start.hint_param2, 2500);
        EXPECT_EQ(start.hint_param3, 1);
        EXPECT_EQ(start.hint_param4, 0);
        EXPECT_EQ(start.heading_valid, 1);
        EXPECT_EQ(start.kind, Key_point::start);
        EXPECT_EQ(start.relink, 1);
        EXPECT_EQ(points.back().kind, Key_point::finish);
        EXPECT_EQ(points.back().x, route->key_points[2].x);
        EXPECT_EQ(log.contains("reroute(): restoring hint 1 (was: 3 total)"), c.via_kept);
        EXPECT_TRUE(log.contains("reroute(): restoring hint 2 (was: 3 total)"));
        TearDown();
        SetUp();
    }
}

TEST_F(Route_following, AViaPointBehindStaysWhenTheVehicleIsFarOff) {
    // 150 m off the route, more than 10 times the via point's 5 m from its
    // road: the via point 30 m behind stays.
    main_route();
    navtest::LogCapture log;
    drive(710, 10, 4, compass_east, 10, 150);
    ASSERT_TRUE(fix_->pending_reroute_request());
    EXPECT_EQ(fix_->pending_reroute_request()->key_points.size(), 3u);
    EXPECT_TRUE(log.contains("reroute(): restoring hint 1 (was: 3 total)"));
}

TEST_F(Route_following, ARouteChangeRestartsTimersAndStatus) {
    Shared_ptr<Route> route = main_route();
    // Two seconds over the threshold: one more would reroute.
    drive(2000, 10, 3, compass_east, 10, 150);
    ASSERT_FALSE(fix_->pending_reroute_request());
    ASSERT_FALSE(fix_->route_point_progress().empty());
    fix_->update_route(false, route);
    EXPECT_TRUE(fix_->route_point_progress().empty());
    // A recent reliable fix: the remaining distance stays as it was.
    EXPECT_NEAR(fix_->route_status().remaining_distance, 12100 - 2020, 2);
    drive(2030, 10, 3, compass_east, 10, 150);
    EXPECT_FALSE(fix_->pending_reroute_request());  // timers started again

    fix_->update_route(true, route);
    Route_status s = fix_->route_status();
    EXPECT_EQ(s.distance_driven, 0);
    EXPECT_EQ(s.time_driven, 0);
    EXPECT_EQ(s.remaining_time, 0);
    EXPECT_EQ(s.remaining_distance, 0);  // a reliable fix within 10 s
    EXPECT_NEAR(s.route_length, offset_at(12100), 2);
    now += 10'000;  // the newest fix is 10 s old now
    fix_->update_route(true, route);
    EXPECT_NEAR(fix_->route_status().remaining_distance, offset_at(12100), 2);
    // The time to the finish along with it, at the roads' speed.
    const double road_kmh = scene_->objects().get_path(route->segments.front().path->id).speed(true);
    EXPECT_NEAR(fix_->route_status().remaining_time, offset_at(12100) / (road_kmh / 3.6), 1);
    fix_->update_route(true, Shared_ptr<Route>());
    EXPECT_EQ(fix_->route_status(), Route_status());
}

std::vector<std::string> reported;
void record_report(const std::string& reason) { reported.push_back(reason); }

TEST_F(Route_following, AFailingFixIsReportedAndTheNextOneWorks) {
    Shared_ptr<Route> route = main_route();
    // A route over a road piece whose path cannot be read.
    Shared_ptr<Route> broken(new Route(*route));
    Shared_ptr<Edge_geometry> piece(new Edge_geometry(*broken->segments.back().path));
    piece->id = make_path_obj_id(make_page_id(scene_->slot, 100000), 0, 0);
    broken->segments.back().path = piece;
    manager_->set_current_route(broken);
    reported.clear();
    set_exception_reporter(&record_report);
    fix_at(300, 0, compass_east, 10);
    set_exception_reporter(nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("Route_nav_fix::update_gps_data()"), std::string::npos) << reported[0];
    // Every lock is free again.
    EXPECT_TRUE(fix_->history().lock.try_lock());
    fix_->history().lock.unlock();
    EXPECT_NO_THROW(fix_->route_status());

    manager_->set_current_route(route);
    now += 1000;
    fix_at(310, 0, compass_east, 10);
    EXPECT_NEAR(fix_->get_current_hint().mean_offset(), offset_at(310), 1.5);
    EXPECT_NEAR(fix_->route_status().remaining_distance, 11790, 2);
}

// A fix at the very edge of the map units (a receiver's garbage that got
// through, saturated on its way to map units) is matched without integer
// overflow, and the next good fix is followed as ever.
TEST_F(Route_following, AFixAtTheEdgeOfTheMapUnitsMatchesWithoutOverflow) {
    Shared_ptr<Route> route = main_route();
    const Map_point on_road = scene_->at(300, 0);
    for (Map_point edge : {Map_point{INT32_MAX, on_road.y}, Map_point{INT32_MIN, on_road.y},
                           Map_point{on_road.x, INT32_MAX}, Map_point{INT32_MAX, INT32_MIN}}) {
        matcher_->update(edge.x, edge.y, 0.0f, 10.0f, 0.55f, true);
        fix_->update_gps_data(edge.x, edge.y, compass_east, 10, 1, 5, matcher_.get(), matcher_->current_match());
        now += 1000;
    }
    fix_at(310, 0, compass_east, 10);
    EXPECT_NEAR(fix_->get_current_hint().mean_offset(), offset_at(310), 1.5);
}

TEST_F(Route_following, DefaultParametersBeforeAnyRefresh) {
    main_route();
    EXPECT_EQ(fix_->parameters(), Route_nav_fix_parameters());
    EXPECT_EQ(fix_->parameters().off_route_threshold, 100);
    EXPECT_EQ(fix_->parameters().reroute_threshold, 100);
    EXPECT_EQ(fix_->parameters().course_fix_max_speed, 4);
    {
        Mutex_guard guard(nav_->parameters_lock);
        nav_->parameters.reroute_threshold = 160;
    }
    // Every fix takes a fresh copy: 150 m off is within the threshold now.
    drive(2000, 10, 6, compass_east, 10, 150);
    EXPECT_EQ(fix_->parameters().reroute_threshold, 160);
    EXPECT_FALSE(fix_->pending_reroute_request());
}

TEST_F(Route_following, NothingWithoutAnOpenMap) {
    main_route();
    {
        Env_write_lock lock;
        lock.env().pager = Shared_ptr<Store2_pager>();
    }
    fix_at(300, 0, compass_east, 10);
    EXPECT_FALSE(fix_->get_current_hint().valid);
    Unique_lock lock(fix_->history().lock);
    EXPECT_TRUE(fix_->history().empty());
}

}  // namespace
