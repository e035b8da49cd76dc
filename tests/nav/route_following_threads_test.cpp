// Route following's threads: the GPS thread handles fixes while the route
// manager's thread changes the route and other threads read the status,
// the published position, the progress and the last named street. Meant
// to run clean under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "nav_scene_fixture.h"
#include "navcore/store2/map_objects.h"

namespace {

using namespace navcore;

const char* roads = R"({"highway": "residential", "oneway": "yes", "line": [[0, 0], [500, 0]]},
    {"highway": "residential", "line": [[500, 0], [1000, 0]]},
    {"highway": "residential", "oneway": "yes", "line": [[1000, 0], [3000, 0]]})";

class Route_following_threads : public navtest::Nav_scene_test {};

TEST_F(Route_following_threads, FixesWhileOthersReadAndTheRouteChanges) {
    set_up(navtest::road_scene(roads));
    Shared_ptr<Route> route = route_through({{100, 0}, {700, 0}, {2900, 0}});
    ASSERT_TRUE(route);
    std::atomic<int64_t> clock{now};
    fix_ = Shared_ptr<Route_nav_fix>(new Route_nav_fix([&] { return clock.load(); }));
    manager_->set_route_follower(Shared_ptr<Router_route_listener>(fix_));
    fix_->update_route(true, route);

    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    Map_objects& objects = scene_->objects();
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&, r] {
            Env_ref::get();  // this thread's environment
            while (!stop) {
                if (r == 0) (void)fix_->route_status();
                if (r == 1) (void)fix_->get_current_hint();
                if (r == 2) {
                    (void)fix_->find_last_named_edge(30, objects);
                    (void)fix_->route_point_progress();
                }
            }
        });
    std::thread route_changes([&] {
        for (int i = 0; i < 20 && !stop; ++i) {
            fix_->update_route(i % 2 == 0, route);
            std::this_thread::yield();
        }
    });
    std::thread gps([&] {
        for (int i = 0; i < 200; ++i) {
            fix_at(100 + 10 * i, 0, navtest::compass_east, 10);
            clock += 1000;
        }
    });
    gps.join();
    route_changes.join();
    stop = true;
    for (std::thread& t : readers) t.join();
    // The route changes may have come last: one more fix settles it.
    fix_at(2100, 0, navtest::compass_east, 10);
    // Offsets run from the start, 100 m east.
    EXPECT_NEAR(fix_->get_current_hint().mean_offset(), 2100 - 100, 2);
    EXPECT_NEAR(fix_->route_status().remaining_distance, 2900 - 2100, 2);
}

}  // namespace
