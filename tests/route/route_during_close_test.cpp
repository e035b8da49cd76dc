// A route computed while the navigator's map is closed or opened again:
// the computation holds "db_open_close", which every close of a map
// takes, so the map goes only once the computation is over, and a request
// that runs after the close is refused. The router's graph pages of the
// closed map are never read again: the next request makes a router for the
// new map's slot (slots are never reused).
#include <condition_variable>
#include <mutex>
#include <thread>

#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "support/log_capture.h"
#include "route/route_fixture.h"

namespace routetest {
namespace {

struct Started {
    std::mutex lock;
    std::condition_variable changed;
    bool set = false;
    void raise() {
        std::lock_guard<std::mutex> guard(lock);
        set = true;
        changed.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return set; });
    }
};

TEST_F(RouterTest, ARouteComputedWhileTheMapClosesEndsBeforeTheMapGoes) {
    ASSERT_TRUE(host->openMapDataset(CString(NAV_DEMO_MAP)));
    CRouterMain& c = controller();
    navcore::Store2_pager& pager = navcore::install_map_dataset()->pager();
    const CRoutePlan plan = makePlan({{55.505f, 37.51f}, {55.515f, 37.54f}});
    auto useHostMap = [&] {
        navcore::Mutex_guard guard(manager->props_lock);
        manager->set_map_db(uint32_t(host->currentDbIndex()));
    };
    for (bool reopen : {true, true, false}) {
        SCOPED_TRACE(reopen ? "reopen" : "close");
        const uint32_t slot = uint32_t(host->currentDbIndex());
        useHostMap();
        ASSERT_EQ(c.route(plan), 1);
        Started started;
        std::thread routing([&] {
            started.raise();
            runQueue();
        });
        started.wait();
        if (reopen)
            ASSERT_TRUE(host->openMapDataset(CString(NAV_DEMO_MAP)));
        else
            host->close();
        routing.join();
        EXPECT_FALSE(pager.is_opened(slot));
        if (!reopen) break;
        // Routing goes on over the map opened again.
        useHostMap();
        ASSERT_EQ(c.route(plan), 1);
        runQueue();
        EXPECT_TRUE(manager->get_route());
    }
}

// The router's graph keeps pages of the routing map pinned between
// searches. Whether the map closes or another one opens, those pages go
// back first: the store closes no map with pages still pinned, and the
// graph never lets go of pages of a map that is gone (the exit used to log
// failed checks for each of them).
TEST_F(RouterTest, AMapClosedAfterARouteLeavesNoPageOfItPinned) {
    const CRoutePlan plan = makePlan({{55.505f, 37.51f}, {55.515f, 37.54f}});
    for (bool reopen : {true, false}) {
        SCOPED_TRACE(reopen ? "another opening" : "close");
        ASSERT_TRUE(host->openMapDataset(CString(NAV_DEMO_MAP)));
        {
            navcore::Mutex_guard guard(manager->props_lock);
            manager->set_map_db(uint32_t(host->currentDbIndex()));
        }
        ASSERT_EQ(controller().route(plan), 1);
        runQueue();
        ASSERT_TRUE(manager->get_route());
        navtest::LogCapture log;
        if (reopen)
            ASSERT_TRUE(host->openMapDataset(CString(NAV_DEMO_MAP)));
        else
            host->close();
        // What the exit does last: the router and its graph go.
        if (navcore::Shared_ptr<navcore::Router> router = navcore::Env_ref::get().router) router->release_graph();
        EXPECT_FALSE(log.contains("still pinned"));
        EXPECT_FALSE(log.contains("Assertion"));
    }
}

}  // namespace
}  // namespace routetest
