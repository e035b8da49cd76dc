/*
 * Tests how the routing controller reacts to map-dataset events and to position fixes. On map
 * opening it publishes guidance and route following again and routes a kept plan; when the map
 * goes it clears both. Each host position is handed to route following together with the matcher
 * and its candidate, and a lone destination is routed from the current position at the first
 * accurate fix. RecordingNavFix records every fix it is handed under a mutex, and
 * PositionEventTest builds the controller over it.
 */
#include <cmath>
#include <mutex>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/router/map_fixed_pos.h"
#include "platform/wait.h"
#include "route/route_fixture.h"
#include "support/log_capture.h"

namespace routetest {
namespace {

TEST_F(RouterTest, MapOpenedPublishesAgainAndRoutesAPlanOfTwoOrMorePoints) {
    CRouterMain& c = controller();
    // With routing disabled the plan is refused but kept, so the later MapOpened has a plan to
    // route.
    setRoutingEnabled(false);
    c.route(makePlan({{47.1f, 9.5f}, {47.2f, 9.6f}}));  // refused, but kept
    setRoutingEnabled(true);
    {
        // Clears both published objects under the environment's write lock, so that the equality
        // checks after MapOpened prove it published them again.
        navcore::Env_write_lock lock;
        lock.env().route_nav = nullptr;
        lock.env().nav_fix = nullptr;
    }
    c.changed(IMapDatasetListener::MapOpened);
    EXPECT_EQ(navcore::Env_ref::get().route_nav.get(), c.routeNav().get());
    EXPECT_EQ(navcore::Env_ref::get().nav_fix.get(), c.routeNavFix().get());
    // Routing again started guidance's thread: it has booted (or given up
    // booting the rules) once it acknowledges a command.
    c.routeNav()->send_command(navcore::Route_nav::cmd_idle, platform::infinite);
    setGuidanceThread(false);
    auto items = pending();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->kind(), 1);

    manager->drop_pending();
    // A plan of a single point must not be routed on MapOpened.
    c.route(makePlan({{47.2f, 9.6f}}));
    c.changed(IMapDatasetListener::MapOpened);
    setGuidanceThread(false);
    EXPECT_TRUE(pending().empty());
}

TEST_F(RouterTest, MapGoingDropsGuidanceRouteAndResetsRouteFollowing) {
    CRouterMain& c = controller();
    navcore::Shared_ptr<navcore::Route_nav> nav = c.routeNav();
    // Gives guidance a route point, set under its route lock, and route following a status, so
    // that the resets on MapWillBeDestroyed can be seen: slot 0, no points and the default status.
    nav->drop_route(5);
    {
        navcore::Mutex_guard guard(nav->route_lock);
        nav->route_points.emplace_back();
    }
    navcore::Route_status status;
    status.route_length = 900;
    status.remaining_time = 60;
    c.routeNavFix()->set_route_status(status);

    navtest::LogCapture log;
    c.changed(IMapDatasetListener::MapWillBeDestroyed);
    EXPECT_TRUE(log.contains("CRouterMain::changed(MapWillBeDestroyed)"));
    EXPECT_EQ(nav->current_db_slot(), 0u);
    {
        navcore::Mutex_guard guard(nav->route_lock);
        EXPECT_TRUE(nav->route_points.empty());
    }
    EXPECT_EQ(c.routeNavFix()->route_status(), navcore::Route_status());
}

// Route following that records each fix it is handed.
class RecordingNavFix : public navcore::Route_nav_fix {
public:
    // One entry per call, with each argument of update_gps_data kept as given, the pointers
    // included.
    struct Fix {
        int32_t x, y;
        double heading, speed, reliability, accuracy;
        const navcore::MapFixedPos_t* matcher;
        const navcore::Mm_edge* candidate;
    };
    void update_gps_data(int32_t x, int32_t y, double heading, double speed, double reliability, double accuracy,
                         const navcore::MapFixedPos_t* matcher, const navcore::Mm_edge* candidate) override {
        // The mutex guards fixes_ against concurrent reads. fixes() returns a copy, so callers can
        // iterate over it without holding the lock.
        std::lock_guard<std::mutex> guard(lock_);
        fixes_.push_back({x, y, heading, speed, reliability, accuracy, matcher, candidate});
    }
    std::vector<Fix> fixes() {
        std::lock_guard<std::mutex> guard(lock_);
        return fixes_;
    }

private:
    std::mutex lock_;
    std::vector<Fix> fixes_;
};

class PositionEventTest : public RouterTest {
protected:
    // The controller over route following that records its fixes.
    CRouterMain& recordingController() {
        // Builds the controller over `following` instead of its own route following, with
        // guidance's thread stopped.
        router = std::make_unique<CRouterMain>(*host, *locationManager, *profile, &RouterTest::testClock, following);
        setGuidanceThread(false);
        return *router;
    }
    navcore::Shared_ptr<RecordingNavFix> following{new RecordingNavFix};
};

// Accuracy below 15 maps to quality 1 (8 and 14.9). An accuracy of 15 or more, or 0, maps to -1.
// Each delivered fix must add exactly one recorded fix, with the host's position and heading, the
// speed of 7.25 and the accuracy as given.
TEST_F(PositionEventTest, PositionEventHandsTheHostPositionBeforeMatchingToRouteFollowing) {
    struct Case {
        double accuracy;
        int32_t quality;
    } cases[] = {{8, 1}, {14.9, 1}, {15.0, -1}, {40, -1}, {0.0, -1}};
    CRouterMain& c = recordingController();
    ASSERT_EQ(c.routeNavFix().get(), following.get());
    deliver(hosttest::makeFix(47.1, 9.5, 3, 0.5, 6));  // the first valid fix opens the intake
    int64_t tick = 2000;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.accuracy);
        const size_t before = following->fixes().size();
        const CLocationFix fix = hosttest::makeFix(47.12, 9.51, 7.25, 1.5, k.accuracy);
        deliver(fix, tick += 1000);
        const std::vector<RecordingNavFix::Fix> fixes = following->fixes();
        ASSERT_EQ(fixes.size(), before + 1);
        const RecordingNavFix::Fix& got = fixes.back();
        EXPECT_EQ((navcore::Map_point{got.x, got.y}), host->fixPosition());
        // The position is the float-precision projection of the fix's degrees, which is exactly
        // what the host holds.
        EXPECT_EQ((navcore::Map_point{got.x, got.y}), navcore::geo_to_map_point(float(fix.longitude), float(fix.latitude)));
        EXPECT_EQ(got.heading, double(host->currentHeading()));
        EXPECT_EQ(got.speed, 7.25);
        EXPECT_EQ(got.reliability, double(k.quality));
        EXPECT_EQ(got.accuracy, k.accuracy);
        EXPECT_EQ(got.matcher, nullptr);
        EXPECT_EQ(got.candidate, nullptr);
        // What the controller reads for the event is what it hands over.
        const RoutePositionUpdate u = c.positionUpdate();
        EXPECT_EQ((navcore::Map_point{u.x, u.y}), (navcore::Map_point{got.x, got.y}));
        EXPECT_EQ(u.quality, k.quality);
    }

    // An extrapolated position between fixes is handed over as well.
    host->gpsThread().setExtrapolate(true);
    const size_t before = following->fixes().size();
    // A timeout 2000 ms after the last fix makes the GPS thread extrapolate. It hands over one
    // more fix, at a position other than the last fix before the extrapolation.
    host->gpsThread().step(CGPSThreadProc::Wake::Timeout, tick + 2000);
    ASSERT_TRUE(host->isExtrapolated());
    std::vector<RecordingNavFix::Fix> fixes = following->fixes();
    ASSERT_EQ(fixes.size(), before + 1);
    EXPECT_EQ((navcore::Map_point{fixes.back().x, fixes.back().y}), host->fixPosition());
    EXPECT_NE((navcore::Map_point{fixes.back().x, fixes.back().y}),
              (navcore::Map_point{fixes[before - 1].x, fixes[before - 1].y}));
    host->gpsThread().setExtrapolate(false);

    // With a matcher that has no candidate yet.
    host->setMapFixedPosForTest(new navcore::MapFixedPos_t({}));
    deliver(hosttest::makeFix(47.12, 9.51, 7.25, 1.5, 8), tick += 5000);
    fixes = following->fixes();
    EXPECT_EQ(fixes.back().matcher, host->getMapFixedPos());
    EXPECT_NE(fixes.back().matcher, nullptr);
    EXPECT_EQ(fixes.back().candidate, nullptr);
    // The first-fix event hands nothing over and routes nothing.
    const size_t handed = fixes.size();
    c.changed(IMapDatasetListener::FirstValidFix);
    EXPECT_EQ(following->fixes().size(), handed);
    EXPECT_TRUE(pending().empty());
    host->setMapFixedPosForTest(nullptr);
}

// On an open map a fix on a road has a match candidate: route following
// gets the matcher's current candidate with the fix.
TEST_F(PositionEventTest, PositionEventHandsTheMatchCandidateToRouteFollowing) {
    recordingController();
    ASSERT_TRUE(host->openMapDataset(CString(writeMap("town.map", "").c_str())));
    // Along the east-west road of the town, 100 m east of the crossing.
    const double lon = 9.5 + 100.0 / (navcore::earth_radius_m * std::cos(47.1 * M_PI / 180)) * 180 / M_PI;
    // Two fixes heading east (π/2) at 10 m/s and 5 m accuracy, the second about 15 m farther east,
    // give the matcher a candidate on the road.
    deliver(hosttest::makeFix(47.1, lon, 10, M_PI / 2, 5));
    deliver(hosttest::makeFix(47.1, lon + 0.0002, 10, M_PI / 2, 5), 2000);
    const std::vector<RecordingNavFix::Fix> fixes = following->fixes();
    ASSERT_FALSE(fixes.empty());
    ASSERT_NE(host->getMatchCandidate(), nullptr);
    EXPECT_EQ(fixes.back().matcher, host->getMapFixedPos());
    EXPECT_EQ(fixes.back().candidate, host->getMatchCandidate());
}

// A lone destination is routed from the current position at the first
// accurate fix after an inaccurate one or none.
TEST_F(RouterTest, LoneDestinationIsRoutedFromTheFirstAccurateFix) {
    struct Step {
        double accuracy;
        bool routes;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"accurate first fix", {{6, true}, {6, false}}},
        {"unknown accuracy counts as accurate", {{-1, true}}},
        {"after an inaccurate fix", {{30, false}, {20, false}, {14.9, true}}},
        {"once only", {{6, true}, {30, false}, {6, false}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from a new controller and an empty queue, so a route queued in an
        // earlier case is not counted.
        dropController();
        manager->drop_pending();
        CRouterMain& c = controller();
        deliver(hosttest::makeFix(47.11, 9.51, 0, 0, 6));
        const navcore::Map_point here = host->currentPosition();
        const RoutePoint target{47.3f, 9.7f};
        c.route(makePlan({target}));
        for (const Step& s : k.steps) {
            const size_t before = pending().size();
            locationManager->onLocation(hosttest::makeFix(47.2, 9.6, 0, 0, s.accuracy));
            EXPECT_EQ(pending().size(), before + (s.routes ? 1 : 0)) << s.accuracy;
            manager->drop_pending();
        }
        const CRoutePlan plan = c.routePlan();
        ASSERT_EQ(plan.points.size(), 2u);
        // The plan starts at the position of the earlier fix (here), not at the fix that triggered
        // the route, converted to single-precision degrees; its id is -1.
        const GeoDegrees geo = CMapDataset::mapToDegrees(here);
        EXPECT_EQ(plan.points[0], (RoutePoint{float(geo.lat), float(geo.lon)}));
        EXPECT_EQ(plan.points[1], target);
        EXPECT_EQ(plan.id, -1);
    }
}

TEST_F(RouterTest, LoneDestinationWaitsWhenItIsAStartOrAfterAnAccurateFix) {
    CRouterMain& c = controller();
    // A start: nothing is routed.
    c.route(makePlan({{47.3f, 9.7f}}));
    // With the start flag set, even an accurate first fix leaves the lone destination waiting.
    c.setHasStart(true);
    c.onLocation(hosttest::makeFix(47.2, 9.6, 0, 0, 6));
    EXPECT_TRUE(pending().empty());
    // An accurate fix after an accurate one routes nothing either.
    c.setHasStart(false);
    c.onLocation(hosttest::makeFix(47.2, 9.6, 0, 0, 6));
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(c.routePlan().points.size(), 1u);
    // A plan of two points is never rebuilt.
    c.onLocation(hosttest::makeFix(47.2, 9.6, 0, 0, 30));
    c.route(makePlan({{47.1f, 9.5f}, {47.3f, 9.7f}}));
    manager->drop_pending();
    c.setHasStart(false);
    c.onLocation(hosttest::makeFix(47.2, 9.6, 0, 0, 6));
    EXPECT_TRUE(pending().empty());
}

}  // namespace
}  // namespace routetest
