#include <atomic>
#include <thread>

#include "route/route_fixture.h"

namespace routetest {
namespace {

// Screens, commands, the GPS thread and the queue's thread use the
// controller at once; the sanitizers see every shared member.
TEST_F(RouterTest, RoutingFromFourThreadsWhileFixesArriveAndTheQueueRuns) {
    CRouterMain& c = controller();
    deliver(hosttest::makeFix(47.1, 9.5, 3, 0.5, 6));
    constexpr int kRoutesPerThread = 40;
    std::atomic<int> routing{4};
    std::atomic<bool> stopQueue{false};

    // "RouteManager": every request is refused (no map) and reported.
    std::thread queue([&] {
        while (!stopQueue.load()) manager->step(true);
    });
    // "GPSThreadProc": position events until the routing threads are done.
    std::thread gps([&] {
        int64_t tick = 2000;
        int fixes = 0;
        while (routing.load() > 0 || fixes < 10) {
            deliver(hosttest::makeFix(47.1 + fixes * 1e-5, 9.5, 5, 0.5, fixes % 3 ? 6 : 30), tick += 100);
            c.onLocation(hosttest::makeFix(47.1, 9.5, 5, 0.5, fixes % 2 ? 6 : 30));
            ++fixes;
        }
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            RecordingRouteListener listener;
            for (int i = 0; i < kRoutesPerThread; ++i) {
                if (i % 10 == 0) c.addRouteListener(&listener);
                c.setDestinationName(CString("Destination"));
                c.route(makePlan({{47.1f + t * 0.01f, 9.5f}, {47.2f, 9.6f + i * 0.001f}}));
                // Whole plans only: two points, or none after a removal.
                const size_t points = c.routePlan().points.size();
                EXPECT_TRUE(points == 0 || points == 2) << points;
                (void)c.destinationTitle();
                (void)c.keyPoints();
                if (i % 10 == 9) c.removeRouteListener(&listener);
                if (i % 13 == 0) c.queueRemoveRoute();
                if (i % 17 == 0) c.queueReroute();
                RouteTotals totals;
                c.getRouteTotals(totals);
            }
            routing.fetch_sub(1);
        });
    }
    for (std::thread& t : callers) t.join();
    gps.join();
    stopQueue.store(true);
    // Wakes the queue's thread for its last step.
    manager->send(navcore::Shared_ptr<navcore::Work_item>(new FakeItem(1, false)));
    queue.join();
    runQueue();
    const size_t points = c.routePlan().points.size();
    EXPECT_TRUE(points == 0 || points == 2) << points;
}

// A created route is stored on "RouteManager" while the main thread changes
// the plan and stores it at shutdown: the table ends holding one whole plan.
TEST_F(RouterTest, StoringTheRouteFromTheQueueAndAtShutdownAtOnce) {
    profile->Init(CPath("settings.db"));
    CRouterMain& c = controller();
    std::atomic<bool> stopQueue{false};
    std::thread queue([&] {
        while (!stopQueue.load()) {
            manager->send(navcore::Shared_ptr<navcore::Work_item>(new FakeItem(1, false)));
            manager->step(true);
        }
    });
    for (int i = 0; i < 30; ++i) {
        c.route(makePlan({{47.1f, 9.5f}, {47.2f + i * 0.001f, 9.6f}, {47.3f, 9.7f + i * 0.001f}}));
        c.saveRouteHints();
    }
    stopQueue.store(true);
    queue.join();
    runQueue();
    c.saveRouteHints();
    CDynArray<RoutePoint> stored;
    c.loadRouteHints(stored);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2], (RoutePoint{47.3f, 9.7f + 29 * 0.001f}));
}

}  // namespace
}  // namespace routetest
