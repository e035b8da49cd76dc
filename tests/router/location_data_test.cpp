// Location records of route guidance: the two constructors, taking a
// map-matching result with the matched road's speeds from the map and the
// jam table, equality; and the route-following state's current position
// and listeners.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/location_data.h"
#include "navcore/route_nav_fix.h"
#include "navcore/router/edge_geometry.h"
#include "navcore/store2/jam_table.h"
#include "scene_fixture.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;

// The map-point constructor derives both the raw and the map-matched geographic position from the
// same map point. It sets only the reliable flag and leaves the edge, direction and heading at
// zero.
TEST(Location_data, ConstructorsPlaceThePositionAndSetTheirFlags) {
    Location_data p(1000000, -2000000, 7.5);
    Geo_point g = map_point_to_geo(1000000, -2000000);
    EXPECT_EQ(p.geo_lon, g.lon);
    EXPECT_EQ(p.geo_lat, g.lat);
    EXPECT_EQ(p.mm_geo_lon, g.lon);
    EXPECT_EQ(p.mm_geo_lat, g.lat);
    EXPECT_EQ(p.map_x, 1000000);
    EXPECT_EQ(p.mm_y, -2000000);
    EXPECT_EQ(p.accuracy, 7.5);
    EXPECT_EQ(p.flags, Location_data::reliable);
    EXPECT_EQ(p.edge_id, 0u);
    EXPECT_EQ(p.direction, 0);
    EXPECT_EQ(p.heading, 0);
    EXPECT_LE(p.time, p.time2);

    // With course_valid among the flags, from_fix takes the heading 2.0 as the last accurate
    // heading. Without it, that field stays 0, while heading and mm_heading take 2.0 in both
    // cases.
    struct Case {
        int32_t flags;
        double last_accurate;
    } cases[] = {{Location_data::reliable | Location_data::course_valid | Location_data::speed_valid, 2.0},
                 {Location_data::reliable | Location_data::speed_valid, 0}};
    for (const Case& c : cases) {
        Location_data f = Location_data::from_fix(10, 20, 2.0, 13.5, 4, c.flags);
        EXPECT_EQ(f.heading, 2.0);
        EXPECT_EQ(f.mm_heading, 2.0);
        EXPECT_EQ(f.last_accurate_heading, c.last_accurate);
        EXPECT_EQ(f.speed, 13.5);
        EXPECT_EQ(f.road_speed, 0);
        EXPECT_EQ(f.accuracy, 4);
        EXPECT_EQ(f.flags, c.flags);
        EXPECT_EQ(f.mm_x, 10);
        EXPECT_EQ(f.mm_y, 20);
    }
}

TEST(Location_data, EqualityIgnoresOnlyTheOffsetAlongTheEdge) {
    Location_data a = Location_data::from_fix(10, 20, 1.0, 5, 3, 1);
    Location_data b = a;
    // Changing only the offset along the edge keeps the records equal. Changing jam_speed or time2
    // breaks equality.
    b.mm_offset = 44;
    EXPECT_TRUE(a == b);
    b.jam_speed = 1;
    EXPECT_FALSE(a == b);
    // b is reset to a, so only time2 differs in the next check.
    b = a;
    b.time2 += 1;
    EXPECT_FALSE(a == b);
}

// The engine environment of the test thread with a map and a jam table;
// the previous one comes back afterwards.
class Location_data_on_a_map : public navtest::Routing_state_test {
protected:
    // Saves the environment's dataset and jam table holder, because install replaces both and
    // TearDown must put them back.
    void SetUp() override {
        Routing_state_test::SetUp();
        Env& env = Env_ref::get();
        saved_dataset_ = env.dataset;
        saved_jams_ = env.jam_table_ref;
    }
    void TearDown() override {
        {
            Env_write_lock lock;
            lock.env().dataset = saved_dataset_;
            lock.env().jam_table_ref = saved_jams_;
        }
        Routing_state_test::TearDown();
    }
    void install(const Shared_ptr<Global_dataset>& dataset, const Shared_ptr<Jam_table_ref>& jams) {
        Env_write_lock lock;
        lock.env().dataset = dataset;
        lock.env().jam_table_ref = jams;
    }

    Shared_ptr<Global_dataset> saved_dataset_;
    Shared_ptr<Jam_table_ref> saved_jams_;
};

TEST_F(Location_data_on_a_map, MatchedRoadSpeedsFromTheMapAndTheJamTable) {
    navtest::Road_scene scene(navtest::road_scene(
        R"({"highway": "secondary", "maxspeed": "50", "maxspeed:backward": "30", "line": [[0, 0], [100, 0]]},
           {"highway": "residential", "maxspeed": "40", "line": [[0, 200], [100, 200]]})"));
    obj_id jammed = scene.path_starting_at(scene.at(0, 0));
    obj_id free_road = scene.path_starting_at(scene.at(0, 200));
    ASSERT_NE(jammed, free_road);

    // The jam entry is keyed by the path's traffic source id. Slots forward_record+1 and
    // backward_record+1 hold km/h, so 36 km/h becomes 36/3.6 = 10 m/s and 18 km/h becomes 18/3.6 =
    // 5 m/s.
    Shared_ptr<Jam_table> table(new Jam_table);
    Jam_table::Value& v = table->entry(scene.objects().get_path(jammed).traffic_source_id());
    v[Jam_table::forward_record + 1] = 36;   // km/h
    v[Jam_table::backward_record + 1] = 18;
    Shared_ptr<Jam_table_ref> jams(new Jam_table_ref);
    jams->replace(table);
    install(scene.f.dataset, jams);

    // Direction 1 is along the line and uses maxspeed: 50/3.6 ≈ 13.89 m/s. Direction 0 uses
    // maxspeed:backward: 30/3.6 ≈ 8.33 m/s. The free road has no jam entry, so jam_speed keeps the
    // 7 set just before the call.
    struct Case {
        const char* what;
        obj_id edge;
        uint8_t direction;
        double road_speed, jam_speed;
    } cases[] = {
        {"along", jammed, 1, 50 / 3.6, 10},
        {"against", jammed, 0, 30 / 3.6, 5},
        {"no jam entry: the traffic speed stays", free_road, 1, 40 / 3.6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Location_data d = Location_data::from_fix(1, 2, 0.5, 10, 3, Location_data::reliable);
        d.jam_speed = 7;
        // The checks below show where the arguments land: the geographic pair goes to mm_geo_*, 11
        // and 12 to the map-matched point, then the edge, the direction and 33.5 as mm_offset.
        d.assign_mm_data(0.1, 0.2, 11, 12, 1.25, c.edge, c.direction, 33.5);
        EXPECT_DOUBLE_EQ(d.road_speed, c.road_speed);
        EXPECT_DOUBLE_EQ(d.jam_speed, c.jam_speed);
        EXPECT_TRUE(d.flags & Location_data::edge_speeds_assigned);
        EXPECT_EQ(d.edge_id, c.edge);
        EXPECT_EQ(d.direction, c.direction);
        EXPECT_EQ(d.mm_offset, 33.5);
        EXPECT_EQ(d.mm_x, 11);
        EXPECT_EQ(d.mm_geo_lat, 0.2);
    }
    EXPECT_NEAR(50 / 3.6, 13.8889, 1e-4);

    // The matched heading becomes the last accurate one only once.
    navtest::LogCapture log;
    // Only the reliable flag is set, so last_accurate_heading starts unset. The first call sets it
    // to the matched heading, 1.0 rad (57.3 degrees). The second call changes mm_heading to 2.0
    // but leaves it at 1.0.
    Location_data d = Location_data::from_fix(1, 2, 0.5, 10, 3, Location_data::reliable);
    d.assign_mm_data(0, 0, 1, 2, 1.0, jammed, 1, 0);
    EXPECT_EQ(d.last_accurate_heading, 1.0);
    EXPECT_TRUE(d.flags & Location_data::heading_from_mm);
    EXPECT_TRUE(log.contains("Location_data::assign_mm_data(): set last_accurate_heading to mm heading (57.3 deg.)"));
    d.assign_mm_data(0, 0, 1, 2, 2.0, jammed, 1, 0);
    EXPECT_EQ(d.last_accurate_heading, 1.0);
    EXPECT_EQ(d.mm_heading, 2.0);

    // Without a jam table holder the record refuses.
    install(scene.f.dataset, Shared_ptr<Jam_table_ref>());
    // With an empty jam table holder installed, assign_mm_data throws E_assertion_failed, whose
    // text names the null check px != 0.
    try {
        d.assign_mm_data(0, 0, 1, 2, 2.0, jammed, 1, 0);
        ADD_FAILURE() << "no jam table";
    } catch (const E_assertion_failed& e) {
        EXPECT_NE(std::string(e.what()).find("px != 0"), std::string::npos) << e.what();
    }
}

TEST_F(Location_data_on_a_map, RoadPiecePointsComeFromTheMapUnlessItHasItsOwn) {
    navtest::Road_scene scene(navtest::road_scene(R"({"highway": "residential", "line": [[0, 0], [50, 0], [100, 0]]})"));
    install(scene.f.dataset, Shared_ptr<Jam_table_ref>(new Jam_table_ref));
    Edge_geometry piece;
    piece.id = scene.path_starting_at(scene.at(0, 0));
    const std::vector<Map_point>& stored = scene.objects().get_path(piece.id).parts.at(0).points;
    // Comparing addresses shows that points() hands back the stored part's own vector, both with
    // and without an explicit object store. Once own_points is filled, points() returns own_points
    // instead.
    EXPECT_EQ(&piece.points(), &stored);
    EXPECT_EQ(&piece.points(scene.objects()), &stored);
    piece.own_points = {scene.at(10, 0), scene.at(20, 0)};
    EXPECT_EQ(piece.points(), piece.own_points);
}

struct Recording_listener : Route_nav_fix_listener {
    std::vector<const Route_nav_fix_listener*>* calls;
    explicit Recording_listener(std::vector<const Route_nav_fix_listener*>* c) : calls(c) {}
    // Checks that notify passes through the key point and progress handed to notify_listeners,
    // then records which listener was called.
    void notify(const Key_point& point, const Route_point_progress& progress) override {
        EXPECT_EQ(point.hint_index, 3);
        EXPECT_EQ(progress.state, 2);
        calls->push_back(this);
    }
};

TEST(Route_nav_fix, ListenersAreCalledInSetOrderAndANullOneIsRefused) {
    Route_nav_fix fix;
    std::vector<const Route_nav_fix_listener*> calls;
    std::vector<Shared_ptr<Route_nav_fix_listener>> listeners;
    for (int i = 0; i < 4; ++i) listeners.emplace_back(new Recording_listener(&calls));
    // Listeners are added in reverse order, and listeners[0] is added twice. The expected calls
    // are the four listeners sorted by address, so the fix calls them in pointer order and the
    // duplicate adds no call.
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) fix.add_listener(*it);
    fix.add_listener(listeners[0]);  // once only

    Key_point point;
    point.hint_index = 3;
    fix.notify_listeners(point, {2, 15.0});
    std::vector<const Route_nav_fix_listener*> expected;
    for (auto& l : listeners) expected.push_back(l.get());
    std::sort(expected.begin(), expected.end(), std::less<const void*>());
    EXPECT_EQ(calls, expected);

    // After one listener is removed, three calls remain.
    fix.remove_listener(listeners[2]);
    calls.clear();
    fix.notify_listeners(point, {2, 15.0});
    EXPECT_EQ(calls.size(), 3u);

    // add_listener accepts a null pointer. The assertion fires only when notify_listeners reaches
    // it.
    fix.add_listener(Shared_ptr<Route_nav_fix_listener>());
    try {
        fix.notify_listeners(point, {2, 15.0});
        ADD_FAILURE() << "a null listener was called";
    } catch (const E_assertion_failed& e) {
        EXPECT_NE(std::string(e.what()).find("px != 0"), std::string::npos) << e.what();
    }
}

TEST(Route_nav_fix, CurrentPositionIsReadAndWrittenFromTwoThreads) {
    Route_nav_fix fix;
    Shared_ptr<Edge_geometry> piece(new Edge_geometry);
    EXPECT_TRUE(fix.get_current_hint() == Route_hint{});

    // The writer keeps the two offsets and the distance equal in every
    // hint; a reader must never see them apart.
    constexpr int rounds = 2000;
    // Counts reads in which the fields disagree, or in which a valid hint carries a road piece
    // other than the shared one.
    std::atomic<int> torn{0};
    std::thread writer([&] {
        for (int i = 1; i <= rounds; ++i) {
            Route_hint h(Location_data{}, i, i, 1, 1, Weak_ptr<Route>(), piece);
            fix.set_current_hint(h);
        }
    });
    std::thread reader([&] {
        for (int i = 0; i < rounds; ++i) {
            Route_hint h = fix.get_current_hint();
            if (h.start_offset != h.end_offset || h.start_offset != h.norm_distance) ++torn;
            if (h.valid && h.road_piece.get() != piece.get()) ++torn;
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // The writer has been joined, so this read sees its last hint, whose start offset is the final
    // round, 2000.
    Route_hint last = fix.get_current_hint();
    EXPECT_EQ(last.start_offset, rounds);
    EXPECT_EQ(piece.use_count(), 3);  // the test's, the fix's and the copy above
}

}  // namespace
