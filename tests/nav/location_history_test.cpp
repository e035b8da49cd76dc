// The location history's lookups, speed multipliers and purge, on entries
// made by hand with ages read from an injected clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "navcore/location_history.h"
#include "navcore/router/route.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;

// Five million ms is large enough that now minus every age used below, up to 700,000 ms, stays
// positive before the cut to 32 bits.
constexpr int64_t now_ms = 5'000'000;

struct History : ::testing::Test {
    int64_t now = now_ms;
    // The history reads the time through this lambda, so a test moves the clock by assigning now.
    // The lambda holds this, so the fixture must outlive the history, which it does because the
    // history is a member.
    Location_history history{[this] { return now; }};

    // Pushes an entry `age_ms` old (pushed oldest first: newest ends first).
    Route_hint& add(int64_t age_ms, int32_t flags = Location_data::reliable) {
        Route_hint h;
        // Both time fields get the low 32 bits of now minus the age.
        h.location.time = h.location.time2 = uint32_t(now - age_ms);
        h.location.flags = flags;
        history.push_front(h);
        // push_front puts the entry at index 0, so entries pushed oldest first end up newest
        // first. The const_cast lets the test edit the stored entry in place through the history's
        // indexing.
        return const_cast<Route_hint&>(history[0]);
    }
};

TEST_F(History, AgesCountInWholeSecondsAndStopTheWalk) {
    struct Case {
        const char* what;
        double max_age;
        int64_t age_ms;      // of the only entry, which matches
        bool found;
    } cases[] = {
        {"30.9 s counts as 30 and ends the search", 30, 30'900, false},
        {"29.9 s counts as 29 and is examined", 30, 29'900, true},
        {"whole seconds equal to max_age end it", 30, 30'000, false},
        {"max_age 0 examines any age", 0, 590'000, true},
    };
    // Ages are cut to whole seconds before the comparison. 30,900 ms counts as 30 s, which is not
    // below a max_age of 30, so the search stops there even though the entry matches. A max_age of
    // 0 sets no limit.
    for (const Case& c : cases) {
        history.clear();
        add(c.age_ms);
        EXPECT_EQ(history.find_recent_reliable(c.max_age) != nullptr, c.found) << c.what;
    }
}

// The walk runs newest first and stops at the first entry that reaches max_age, matching or not:
// the 30 s unreliable entry ends it before the reliable 40 s one is reached.
TEST_F(History, AnEntryAtTheAgeLimitHidesOlderMatches) {
    add(40'000);                                  // matches, but lies behind
    add(30'000, 0);                               // at the limit: ends the walk
    add(1'000, 0);
    EXPECT_EQ(history.find_recent_reliable(30), nullptr);
    EXPECT_NE(history.find_recent_reliable(0), nullptr);
    // Tick counts wrap: ages are unsigned differences of their low 32 bits.
    now = int64_t(1) << 32 | 500;
    // now is 2^32 + 500, whose low 32 bits are 500, and the entry's time is 2^32 − 1500. Their
    // unsigned difference is 2000 ms, or 2 s, which is found under a limit of 3 but not under a
    // limit of 2.
    history.clear();
    Route_hint& wrapped = add(0);
    wrapped.location.time = uint32_t(-1500);  // 2 s before the wrap
    EXPECT_NE(history.find_recent_reliable(3), nullptr);
    EXPECT_EQ(history.find_recent_reliable(2), nullptr);
}

TEST_F(History, EachConditionPicksTheNewestMatchingEntry) {
    Route_hint& course = add(9'000, Location_data::reliable | Location_data::course_valid);
    course.location.heading = 1;
    Route_hint& near = add(8'000);
    near.valid = 1;
    near.on_route = 1;
    near.norm_distance = 20;
    Route_hint& newer_course = add(7'000, Location_data::reliable | Location_data::course_valid);
    newer_course.location.heading = 2;
    Route_hint& off = add(6'000);  // valid, on the route, but too far
    off.valid = 1;
    off.on_route = 1;
    off.norm_distance = 150;
    Route_hint& not_on = add(5'000);  // near, but not on the route
    not_on.valid = 1;
    not_on.norm_distance = 1;
    add(4'000, 0);  // unreliable, newest

    ASSERT_NE(history.find_recent_course_valid(0), nullptr);
    EXPECT_EQ(history.find_recent_course_valid(0)->location.heading, 2);
    ASSERT_NE(history.find_recent_reliable(0), nullptr);
    EXPECT_EQ(history.find_recent_reliable(0)->location.time, uint32_t(now - 5'000));
    ASSERT_NE(history.find_recent_near_route(100, 0), nullptr);
    EXPECT_EQ(history.find_recent_near_route(100, 0)->norm_distance, 20);
    EXPECT_EQ(history.find_recent_near_route(200, 0)->norm_distance, 150);
    EXPECT_EQ(history.find_recent_near_route(19.9, 0), nullptr);
}

// An empty history gives a default Route_hint. replace_newest overwrites index 0 only and keeps
// the size, and it throws on an empty history.
TEST_F(History, NewestEntryAndItsReplacement) {
    EXPECT_EQ(history.newest_or_empty(), Route_hint());
    add(2'000).norm_distance = 1;
    add(1'000).norm_distance = 2;
    EXPECT_EQ(history.newest_or_empty().norm_distance, 2);
    Route_hint h;
    h.norm_distance = 7;
    history.replace_newest(h);
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].norm_distance, 7);
    EXPECT_EQ(history[1].norm_distance, 1);
    history.clear();
    EXPECT_THROW(history.replace_newest(h), std::exception);
}

TEST_F(History, SpeedMultipliers) {
    constexpr int32_t assigned = Location_data::reliable | Location_data::edge_speeds_assigned;
    struct Sample {
        int64_t age_ms;
        double speed, road, jam;
        int32_t flags = assigned;
    };
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        double road_mult, jam_mult;
    };
    std::vector<Sample> at_road, at_twice, slow;
    for (int i = 0; i < 10; ++i) {
        at_road.push_back({i * 1000, 10, 10, 10});
        at_twice.push_back({i * 1000, 20, 10, 0});
        slow.push_back({i * 1000, 1.38, 10, 10});
    }
    // The expected values fit 250 plus the sum of speed over road speed, divided by 250 plus the
    // number of samples used. Ten samples at twice the road speed give 270/260, one at 20 over 10
    // gives 252/251, and the same sample over a jam speed of 5 gives 254/251. A jam speed of 0,
    // missing edge speeds or speeds under 5 km/h leave 1.
    const Case cases[] = {
        {"empty", {}, 1.0, 1.0},
        {"all below 5 km/h", slow, 1.0, 1.0},
        {"ten at the road speed", at_road, 260.0 / 260, 260.0 / 260},
        {"ten at twice the road speed, no jams", at_twice, 270.0 / 260, 1.0},
        {"without edge speeds", {{0, 20, 10, 10, Location_data::reliable}}, 1.0, 1.0},
        {"599,999 ms counts", {{599'999, 20, 10, 5}}, 252.0 / 251, 254.0 / 251},
        {"600,000 ms ends the window", {{600'000, 20, 10, 5}, {1'000, 10, 10, 10}}, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        history.clear();
        for (const Sample& s : c.samples) {
            Route_hint& h = add(s.age_ms, s.flags);
            h.location.speed = s.speed;
            h.location.road_speed = s.road;
            h.location.jam_speed = s.jam;
        }
        Speed_multipliers m = history.speed_multipliers(600);
        EXPECT_DOUBLE_EQ(m.speed_limit_mult, c.road_mult) << c.what;
        EXPECT_DOUBLE_EQ(m.predicted_speed_mult, c.jam_mult) << c.what;
    }
}

TEST_F(History, PurgeDropsOldEntriesAndForeignRouteLinks) {
    Shared_ptr<Route> current(new Route), other(new Route);
    auto linked = [&](int64_t age, const Shared_ptr<Route>& route) {
        Route_hint& h = add(age);
        h.valid = 1;
        h.on_route = 1;
        h.start_offset = h.end_offset = 123;
        h.route = route;
        h.location.speed = double(age);
    };
    linked(700'000, current);
    linked(600'000, current);  // 600 s: removed with everything older
    linked(599'999, other);
    // route holds only a link read through lock(), so the route made for this entry is gone as
    // soon as the call returns.
    linked(300'000, Shared_ptr<Route>(new Route));  // a route that is gone
    linked(200'000, current);
    add(100'000).location.speed = 1;  // never linked

    navtest::LogCapture log;
    // purge returns the count that remains. The 600 s and 700 s entries go, and the entry linked
    // to current keeps its link. The entries linked to another or a vanished route are unlinked,
    // made invalid with offset 0. Each speed holds its entry's age, which tells the survivors
    // apart.
    EXPECT_EQ(history.purge(600, current), 4u);
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[0].location.speed, 1);
    EXPECT_EQ(history[1].location.speed, 200'000);
    EXPECT_TRUE(history[1].valid);
    EXPECT_EQ(history[1].mean_offset(), 123);
    for (size_t i : {2u, 3u}) {
        EXPECT_FALSE(history[i].valid) << i;
        EXPECT_EQ(history[i].mean_offset(), 0) << i;
        EXPECT_EQ(history[i].route.lock().get(), nullptr) << i;
    }
    EXPECT_EQ(history[3].location.speed, 599'999);  // the location stays
    EXPECT_TRUE(log.contains("Location_history::purge(max_age: 600.000000): 4 items remain"));
}

}  // namespace
