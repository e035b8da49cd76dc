#pragma once
// A routing controller over a test engine host and location manager, with
// a route manager whose queue no thread runs: tests look at what was queued
// and run the items themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/map_fixture.h"
#include "navcore/env.h"
#include "navcore/route_nav.h"
#include "navcore/route_nav_fix.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/route_request.h"
#include "zozodi/device/Audio_sink.h"
#include "zozodi/route/CRouterMain.h"

namespace routetest {

using namespace zozodi;

inline CRoutePlan makePlan(std::initializer_list<RoutePoint> points, int32_t id = CRoutePlan::kDefaultId) {
    CRoutePlan plan;
    plan.id = id;
    for (const RoutePoint& p : points) plan.points.pushBack(p);
    return plan;
}

// Where a plan point lands in map units: the map's projection of its
// degrees, as the controller converts them.
inline navcore::Map_point mapPointOf(RoutePoint p) {
    constexpr double radiansPerDegree = M_PI / 180;
    return navcore::geo_to_map_point(p.lon * radiansPerDegree, p.lat * radiansPerDegree);
}

// Hears route work and route following.
struct RecordingRouteListener : IRouteListener {
    struct Call {
        int32_t code;
        double value;
        int32_t kind;
        friend bool operator==(const Call&, const Call&) = default;
    };
    struct FixCall {
        int32_t kind, index, type;
        double distance;
        friend bool operator==(const FixCall&, const FixCall&) = default;
    };
    void onRouteEvent(int32_t code, const double* value) override {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back({code, *value, m_Kind.load()});
    }
    void onFixEvent(int32_t kind, int32_t index, int32_t type, double distance) override {
        std::lock_guard<std::mutex> guard(lock);
        fixCalls.push_back({kind, index, type, distance});
    }
    std::vector<Call> callsCopy() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    std::mutex lock;
    std::vector<Call> calls;
    std::vector<FixCall> fixCalls;
};

// A voice handler that records what reaches it; lengths are 700 ms.
struct RecordingVoice : zozodi::Audio_sink {
    int length(const CString& prompt) override {
        calls.push_back("length " + prompt.str());
        return 700;
    }
    void push(const CString& prompt) override { calls.push_back("push " + prompt.str()); }
    void push_pause(int ms) override { calls.push_back("pause " + std::to_string(ms)); }
    void pop() override { calls.push_back("pop"); }
    void clear() override { calls.push_back("clear"); }
    void play() override { calls.push_back("play"); }
    void stop() override { calls.push_back("stop"); }
    std::vector<std::string> calls;
};

// A work item of a chosen kind that reports progress of stage 1 at half
// way, then ends or fails.
class FakeItem : public navcore::Work_item {
public:
    FakeItem(int32_t kind, bool fail) : kind_(kind), fail_(fail) {}
    int32_t kind() const override { return kind_; }
    int32_t priority() const override { return 2; }
    bool should_run(int32_t&, std::string&) override { return true; }
    bool handle(navcore::Work_queue&) override {
        notify_progress(1, 0.5);
        if (fail_) throw std::runtime_error("no road near the start");
        return true;
    }

private:
    int32_t kind_;
    bool fail_;
};

class RouterTest : public hosttest::MapHostTest {
protected:
    void SetUp() override {
        MapHostTest::SetUp();
        makeMapHost(false);
        nowMs.store(100000);
        manager = navcore::Shared_ptr<navcore::Route_manager>(new navcore::Route_manager("", false));
        navcore::Env_write_lock lock;
        saved = lock.env();
        lock.env().route_manager = manager;
        lock.env().routing_enabled = true;
        lock.env().guidance_thread_enabled = false;
    }
    void TearDown() override {
        dropController();
        {
            navcore::Env_write_lock lock;
            navcore::Env& env = lock.env();
            env.route_manager = saved.route_manager;
            env.route_nav = saved.route_nav;
            env.nav_fix = saved.nav_fix;
            env.routing_enabled = saved.routing_enabled;
            env.guidance_thread_enabled = saved.guidance_thread_enabled;
        }
        manager.reset();
        MapHostTest::TearDown();
    }

    // The controller, made on first use over the test's profile and clock;
    // guidance's thread stays off unless `guidanceThread`, so that routing
    // starts no rule engine.
    CRouterMain& controller(bool guidanceThread = false) {
        if (!router) {
            router = std::make_unique<CRouterMain>(*host, *locationManager, *profile, &RouterTest::testClock);
            if (!guidanceThread) setGuidanceThread(false);
        }
        return *router;
    }

    // Guidance's thread ends while the test still holds guidance: it must
    // not be the one to let go of it last.
    void dropController() {
        if (!router) return;
        navcore::Shared_ptr<navcore::Route_nav> nav = router->routeNav();
        router.reset();
        nav->stop_dispatch_thread();
    }

    static void setGuidanceThread(bool on) {
        navcore::Env_write_lock lock;
        lock.env().guidance_thread_enabled = on;
    }
    static void setRoutingEnabled(bool on) {
        navcore::Env_write_lock lock;
        lock.env().routing_enabled = on;
    }

    // The controller's clock, ms.
    static int64_t testClock() { return nowMs.load(); }
    static inline std::atomic<int64_t> nowMs{0};

    std::vector<navcore::Shared_ptr<navcore::Work_item>> pending() const { return manager->pending_items(); }

    // Sends a fake item and runs the queue until it is empty.
    void runFake(int32_t kind, bool fail) {
        manager->send(navcore::Shared_ptr<navcore::Work_item>(new FakeItem(kind, fail)));
        runQueue();
    }
    void runQueue() {
        while (manager->pending_count() > 0) manager->step(false);
    }

    // A fix through the host's intake and one pass of its GPS loop.
    void deliver(const CLocationFix& fix, int64_t tick = 1000) {
        host->onLocation(fix);
        host->gpsThread().step(CGPSThreadProc::Wake::Fix, tick);
    }

    navcore::Shared_ptr<navcore::Route_manager> manager;
    std::unique_ptr<CRouterMain> router;
    navcore::Env saved;
};

}  // namespace routetest
