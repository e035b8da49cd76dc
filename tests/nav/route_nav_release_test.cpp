// The "route_nav" thread and the owners of its Route_nav: the thread's own
// copy of the engine environment may hold the last reference, and letting
// go of that must never destroy the object under its running loop. Each
// case in a process of its own (the thread is real); no Lisp run time is
// started, so the thread runs without rules, and the cases run under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <unistd.h>

#include "navcore/env.h"
#include "navcore/route_nav.h"
#include "platform/thread.h"
#include "support/child_checks.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;

// Counts its destructions.
struct Watched_route_nav : Route_nav {
    static inline std::atomic<int> destroyed{0};
    ~Watched_route_nav() override { ++destroyed; }
};

// The thread's copy of the environment goes with the thread's last steps,
// after it counts as ended.
bool destroyed_soon() {
    for (int i = 0; i < 2000 && Watched_route_nav::destroyed == 0; ++i) usleep(10000);
    return Watched_route_nav::destroyed == 1;
}

void publish(const Shared_ptr<Route_nav>& nav) {
    Env_write_lock lock;
    lock.env().route_nav = nav;
    lock.env().guidance_thread_enabled = true;
}

class Route_nav_release : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Route_nav_release, TheThreadHoldingTheLastReferenceEndsAndTheObjectGoesAfterItsLoop) {
    EXPECT_EXIT(
        {
            navtest::ChildChecks checks;
            navtest::LogCapture log;
            Shared_ptr<Route_nav> nav(new Watched_route_nav);
            publish(nav);
            checks.expect(nav->start_dispatch_thread(), "started");
            // Acknowledged: the thread has read the environment.
            checks.expect(!nav->send_command(Route_nav::cmd_step, 10000), "acknowledged");
            // Every owner lets go; the thread's copy still names the object.
            publish(Shared_ptr<Route_nav>());
            nav.reset();
            checks.expect(platform::wait_for_all_threads(20000), "the thread ended");
            checks.expect(Watched_route_nav::destroyed == 1, "destroyed once");
            checks.expect(!log.contains("no acknowledgement"), "the destructor did not wait for its own thread");
            checks.expect(log.contains("released by its owners"), "the thread saw it was released");
            checks.exit();
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Route_nav_release, AStoppedThreadKeepsNoReference) {
    EXPECT_EXIT(
        {
            navtest::ChildChecks checks;
            Shared_ptr<Route_nav> nav(new Watched_route_nav);
            publish(nav);
            checks.expect(nav->start_dispatch_thread(), "started");
            checks.expect(!nav->send_command(Route_nav::cmd_step, 10000), "acknowledged");
            nav->stop_dispatch_thread();
            checks.expect(platform::wait_for_all_threads(0), "the stop waited for the thread's end");
            checks.expect(Watched_route_nav::destroyed == 0, "alive while owned");
            checks.expect(nav->state() == Route_nav::state_stopped, "stopped");
            publish(Shared_ptr<Route_nav>());
            nav.reset();
            checks.expect(destroyed_soon(), "destroyed once its owners let go");
            checks.exit();
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Route_nav_release, AnUnpublishedRouteNavIsStoppedByItsDestructor) {
    EXPECT_EXIT(
        {
            navtest::ChildChecks checks;
            publish(Shared_ptr<Route_nav>());
            {
                Watched_route_nav nav;
                checks.expect(nav.start_dispatch_thread(), "started");
                checks.expect(!nav.send_command(Route_nav::cmd_step, 10000), "acknowledged");
            }
            checks.expect(platform::wait_for_all_threads(0), "the destructor waited for the thread's end");
            checks.expect(Watched_route_nav::destroyed == 1, "destroyed");
            checks.exit();
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
