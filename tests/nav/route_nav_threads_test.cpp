// Guidance's "route_nav" thread among the engine's other threads: a
// stand-in GPS thread hands fixes to route following and steps guidance
// while route requests replace the route that guidance models. No Lisp
// run time is started here (the thread runs without rules), so that the
// case runs under ThreadSanitizer too; the rules' side of the same drive
// is tested in test_nav_rules.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "nav_scene_fixture.h"
#include "navcore/nav_route_guidance.h"

namespace {

using namespace navcore;

const char* roads = R"({"highway": "residential", "oneway": "yes", "line": [[0, 0], [500, 0]]},
    {"highway": "residential", "line": [[500, 0], [1000, 0]]},
    {"highway": "residential", "line": [[500, 0], [500, 500]]},
    {"highway": "residential", "oneway": "yes", "line": [[1000, 0], [3000, 0]]})";

class Route_nav_threads : public navtest::Nav_scene_test {};

TEST_F(Route_nav_threads, FixesAndStepsWhileRouteRequestsReplaceTheRoute) {
    set_up(navtest::road_scene(roads));
    std::atomic<int64_t> clock{now};
    fix_ = Shared_ptr<Route_nav_fix>(new Route_nav_fix([&] { return clock.load(); }));
    manager_->set_route_follower(Shared_ptr<Router_route_listener>(fix_));
    manager_->set_guidance(Shared_ptr<Route_guidance>(new Nav_route_guidance));
    {
        Env_write_lock lock;
        lock.env().nav_fix = fix_;
        lock.env().guidance_thread_enabled = true;
    }
    ASSERT_TRUE(route_through({{100, 0}, {2900, 0}}));  // reset, model, start: the thread runs
    ASSERT_TRUE(nav_->has_dispatch_thread());

    std::thread gps([&] {
        for (int i = 0; i < 60; ++i) {
            fix_at(150 + 40 * i, 0, navtest::compass_east, 10);
            clock += 1000;
            nav_->send_command(Route_nav::cmd_step, 5000);
        }
    });
    std::thread requests([&] {
        for (int i = 0; i < 10; ++i) {
            const bool ok = bool(i % 2 ? route_through({{100, 0}, {2900, 0}}) : route_through({{100, 0}, {500, 400}}));
            EXPECT_TRUE(ok) << i;
        }
    });
    gps.join();
    requests.join();
    {
        Mutex_guard guard(nav_->route_lock);
        EXPECT_EQ(nav_->current_route(), manager_->get_route());
        EXPECT_FALSE(nav_->manoeuvres.empty());
    }
    nav_->stop_dispatch_thread();
    EXPECT_EQ(nav_->state(), Route_nav::state_stopped);
    EXPECT_FALSE(nav_->has_dispatch_thread());
}

}  // namespace
