/*
 * Checks how CRouterMain turns plans and commands into work items on the manager's queue, read
 * back through pending(). route builds a new-route request (kind 1, priority 2) from the plan's
 * points and fixes the destination title and the reroute settings at that moment. queueReroute
 * queues a point-less recalculation (kind 2, priority 1), and queueRemoveRoute clears the plan and
 * queues a removal (kind 3, priority 3). The later cases cover the blocking clearRouteSync,
 * strategy selection without touching stored settings, and the truncation of route totals.
 */
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <json/reader.h>

#include "route/route_fixture.h"
#include "support/log_capture.h"
#include "zozodi/route/RouteSettings.h"

namespace routetest {
namespace {

// Returns null for an item that is not a route request, so callers assert the result before using
// it.
navcore::Route_request_base* asRequest(const navcore::Shared_ptr<navcore::Work_item>& item) {
    return dynamic_cast<navcore::Route_request_base*>(item.get());
}

std::string pointLine(RoutePoint p) {
    char line[96];
    // The log line must match this format exactly. For example, 47.1f prints as 47.099998 because
    // the float is widened to double, and 9.5f prints as 9.500000.
    std::snprintf(line, sizeof line, "CRouterMain::route() add point (%.6f,%.6f)", double(p.lat), double(p.lon));
    return line;
}

TEST_F(RouterTest, RouteQueuesOneNewRouteThroughThePlanPoints) {
    CRouterMain& c = controller();
    const RoutePoint a{47.1f, 9.5f}, b{47.15f, 9.55f}, d{-33.9f, 151.2f};
    c.setDestinationName(CString("Home"));
    c.setDestinationDetail(CString("Main street 1"));
    navtest::LogCapture log;
    // The plan's id, 7, is kept with the stored plan.
    EXPECT_EQ(c.route(makePlan({a, b, d}, 7)), 1);

    auto items = pending();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->kind(), 1);
    EXPECT_EQ(items[0]->priority(), 2);
    navcore::Route_request_base* request = asRequest(items[0]);
    ASSERT_NE(request, nullptr);
    // A new route asks for no partial reroute, no flushing of the first leg and no kept position.
    EXPECT_FALSE(request->enable_partial_reroute);
    EXPECT_FALSE(request->flush_first_leg);
    EXPECT_FALSE(request->keep_position);
    ASSERT_EQ(request->key_points.size(), 3u);
    const RoutePoint points[] = {a, b, d};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const navcore::Key_point& k = request->key_points[i];
        // Point kinds follow the position here: 1 for the first point, 2 for the middle one and 3
        // for the last.
        EXPECT_EQ(k.kind, i + 1);
        EXPECT_EQ((navcore::Map_point{k.x, k.y}), mapPointOf(points[i]));
        EXPECT_EQ(k.hint_param2, 1000);
        EXPECT_EQ(k.hint_index, -1);
        EXPECT_TRUE(log.contains(pointLine(points[i])));
    }
    EXPECT_EQ(c.keyPoints().size(), 3u);
    EXPECT_EQ(c.destination(), d);
    EXPECT_EQ(c.destinationTitle().str(), "Home, Main street 1");
    EXPECT_TRUE(c.hasStart());
    EXPECT_EQ(c.routePlan().id, 7);
    EXPECT_TRUE(c.routeNavFix()->reroute_enabled.load());
    // The current reroute settings are copied into routeNavFix when route is called.
    EXPECT_EQ(c.routeNavFix()->reroute_delay.load(), 2000);

    // The title parts were used up; the reroute settings are copied anew.
    c.setRerouteEnabled(false);
    // Applied only by the next route call, where 3.5 becomes 3500.
    c.setRerouteDelay(3.5f);
    EXPECT_EQ(c.route(makePlan({a, d})), 1);
    // Empty because the previous route call used up the name and the detail.
    EXPECT_EQ(c.destinationTitle().str(), "");
    EXPECT_FALSE(c.routeNavFix()->reroute_enabled.load());
    EXPECT_EQ(c.routeNavFix()->reroute_delay.load(), 3500);
    // The second request replaced the first one waiting.
    ASSERT_EQ(pending().size(), 1u);
    // Only one new-route request waits at a time: the later one took the earlier one's place.
    EXPECT_EQ(asRequest(pending()[0])->key_points.size(), 2u);
}

TEST_F(RouterTest, DestinationTitleIsTheNameAndTheDetailWhenThereIsOne) {
    struct Case {
        const char* name;
        const char* detail;
        const char* title;
    } cases[] = {
        {"Home", "Main street 1", "Home, Main street 1"},
        {"Home", "", "Home"},
        {"", "", ""},
        {"", "Main street 1", ", Main street 1"},
    };
    CRouterMain& c = controller();
    // The title is the name, then ", " and the detail only when the detail is not empty. An empty
    // name with a detail still keeps the leading ", ".
    for (const Case& k : cases) {
        SCOPED_TRACE(k.title);
        c.setDestinationName(CString(k.name));
        c.setDestinationDetail(CString(k.detail));
        ASSERT_EQ(c.route(makePlan({{47.1f, 9.5f}, {47.2f, 9.6f}})), 1);
        EXPECT_EQ(c.destinationTitle().str(), k.title);
    }
}

TEST_F(RouterTest, RefusedPlansQueueNothingButBecomeThePlan) {
    CRouterMain& c = controller();
    // One point: a destination waiting for a start.
    EXPECT_EQ(c.route(makePlan({{47.2f, 9.6f}}, 3)), 0);
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(c.routePlan().points.size(), 1u);
    EXPECT_EQ(c.routePlan().id, 3);
    EXPECT_FALSE(c.hasStart());

    // With routing turned off, a full plan is refused in the same way but still stored.
    setRoutingEnabled(false);
    EXPECT_EQ(c.route(makePlan({{47.1f, 9.5f}, {47.2f, 9.6f}}, 4)), 0);
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(c.routePlan().points.size(), 2u);
    EXPECT_EQ(c.routePlan().id, 4);
    EXPECT_FALSE(c.hasStart());
}

TEST_F(RouterTest, RemovalClearsThePlanAndQueuesOneRemoval) {
    CRouterMain& c = controller();
    CRoutePlan plan = makePlan({{47.2f, 9.6f}}, 9);
    plan.name = CString("Trip");
    plan.tag = 4;
    plan.value = 2.5;
    plan.length = 1200;
    c.route(plan);
    // The one-point plan queued nothing, yet the removal is still queued.
    c.queueRemoveRoute();

    const CRoutePlan cleared = c.routePlan();
    EXPECT_EQ(cleared.id, 0);
    EXPECT_TRUE(cleared.name.empty());
    EXPECT_TRUE(cleared.points.size() == 0);
    EXPECT_EQ(cleared.tag, 0);
    EXPECT_EQ(cleared.value, 0.0);
    EXPECT_EQ(cleared.length, 0);
    auto items = pending();
    ASSERT_EQ(items.size(), 1u);
    // Exactly one item: the removal, at priority 3.
    EXPECT_EQ(items[0]->kind(), 3);
    EXPECT_EQ(items[0]->priority(), 3);
}

TEST_F(RouterTest, ClearRouteSyncReturnsOnceTheRemovalHasRun) {
    CRouterMain& c = controller();
    RecordingRouteListener listener;
    c.addRouteListener(&listener);
    // step(true) runs one item on another thread, blocking until there is one, so the removal can
    // run while clearRouteSync waits.
    std::thread queue([this] { manager->step(true); });
    // The 60-second time-out is only an upper bound: the call returns once the removal has run.
    c.clearRouteSync(60000);
    // The removal reports its end before its done event is set.
    auto calls = listener.callsCopy();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().code, IRouteListener::Finished);
    EXPECT_EQ(calls.back().kind, 3);
    // Joined only after the check, since the queue thread may still be finishing its step.
    queue.join();
    c.removeRouteListener(&listener);
}

TEST_F(RouterTest, ClearRouteSyncOnAStoppedQueueReturnsAtOnce) {
    CRouterMain& c = controller();
    // A stopped queue drops what is sent to it.
    manager->set_stopped();
    navtest::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    c.clearRouteSync(10000);
    // Far below the time-out: the dropped removal ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Both log lines show that the wait began and ended, even though no removal ran.
    EXPECT_TRUE(log.contains("CRouterMain::clearRouteSync(10000 ms): sending request"));
    EXPECT_TRUE(log.contains("CRouterMain::clearRouteSync(): done"));
}

TEST_F(RouterTest, RerouteQueuesARecalculationWithoutPoints) {
    CRouterMain& c = controller();
    c.queueReroute();
    auto items = pending();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->kind(), 2);
    EXPECT_EQ(items[0]->priority(), 1);
    navcore::Route_request_base* request = asRequest(items[0]);
    ASSERT_NE(request, nullptr);
    // A reroute keeps the current position and trims the first leg, and it sends no points of its
    // own.
    EXPECT_TRUE(request->enable_partial_reroute);
    EXPECT_TRUE(request->flush_first_leg);
    EXPECT_TRUE(request->keep_position);
    EXPECT_TRUE(request->key_points.empty());
}

TEST_F(RouterTest, SelectStrategyInstallsAKnownStrategyOnly) {
    CRouterMain& c = controller();
    navcore::Router_props props = manager->get_router_props();
    for (const char* id : {"fast", "short"}) {
        Json::Value block;
        std::string errors;
        // Each block announces one strategy id, so "fast" and "short" both become known.
        std::string text = std::string(R"({"Usage": "Routing strategy", "Strategy id": ")") + id + R"("})";
        std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &block, &errors));
        props.add_block(block);
    }
    props.current_strategy = "short";
    manager->update_router_props(props, false);

    // A choice for the next routes only: the stored routing choices stay
    // as they were.
    RouteSettingsList& stored = RouteSettingsList::instance();
    // Snapshots of the stored settings, compared after the selections.
    const int32_t rows = stored.m_Count;
    const CString storedStrategy = stored.get(CString("strategy"));
    // Guards the last check: if "fast" were already stored, a write of it could not be detected.
    ASSERT_NE(storedStrategy, CString("fast"));

    c.selectStrategy(CString("fast"));
    EXPECT_EQ(manager->get_router_props().current_strategy, "fast");
    // An unknown id leaves the current strategy as it was.
    c.selectStrategy(CString("no such strategy"));
    EXPECT_EQ(manager->get_router_props().current_strategy, "fast");
    EXPECT_EQ(stored.m_Count, rows);
    EXPECT_EQ(stored.get(CString("strategy")), storedStrategy);
}

TEST_F(RouterTest, RouteTotalsAreTruncatedTowardZero) {
    struct Case {
        double distance, time;
        int64_t wholeDistance, wholeTime;
    } cases[] = {{1234.9, 59.7, 1234, 59}, {0.99, 0.2, 0, 0}, {0, 0, 0, 0}, {86400.5, 3600.999, 86400, 3600}};
    CRouterMain& c = controller();
    for (const Case& k : cases) {
        navcore::Route_status status;
        status.remaining_distance = k.distance;
        status.remaining_time = k.time;
        // getRouteTotals reads the remaining distance and time from the status set here on
        // routeNavFix.
        c.routeNavFix()->set_route_status(status);
        RouteTotals totals;
        c.getRouteTotals(totals);
        EXPECT_EQ(totals.distance, k.wholeDistance) << k.distance;
        EXPECT_EQ(totals.time, k.wholeTime) << k.time;
    }
}

}  // namespace
}  // namespace routetest
