// Route hints and map matching on the Liechtenstein map: the hint search
// finds exactly the nearest road piece that scoring every road finds, and
// fixes along computed routes are matched to the roads of their route.
//
// A fix within 5 m of a junction may match any road meeting there; one
// on a piece that the map draws twice (two roads over the same points)
// may match either road.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine_env_guard.h"
#include "liechtenstein_graph.h"
#include "navcore/router/crouter.h"
#include "navcore/router/map_fixed_pos.h"
#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "road_sampling_support.h"
#include "routino_comparison_support.h"

namespace {

using namespace navcore;

class Liechtenstein_hints : public navtest::Engine_env_test {
protected:
    // Installs the map's dataset in the engine environment before the router is created, then
    // points the router at the map's routing slot; ensure_crouter runs before any test reads
    // router->crouter().
    Shared_ptr<Router> router_on(navtest::Graph_map& map) {
        install(map.dataset);
        Shared_ptr<Router> router = Router::create(0);
        router->set_routing_db(map.slot);
        router->ensure_crouter();
        return router;
    }
};

TEST_F(Liechtenstein_hints, HintsLieAtTheSmallestDistanceOfAnyRoadPiece) {
    SKIP_WITHOUT_LIECHTENSTEIN();
    navtest::Graph_map& map = *navtest::liechtenstein_map();
    Shared_ptr<Router> router = router_on(map);
    navtest::Road_set roads(router->crouter()->graph(), map.dataset->objects());
    // Requires more than 1000 road paths, so the comparison below cannot pass merely because the
    // map built almost nothing.
    ASSERT_GT(roads.paths.size(), 1000u);
    int differing = 0;
    // Each sampled point gets a hint from the router's own search and a brute-force best from
    // scoring every road piece in the set; the two distances must agree exactly.
    for (Map_point p : navtest::points_near_roads(roads, 1000, 62, 80)) {
        Key_point kp = router->create_route_hint(p.x, p.y, 0, 0, 0, Key_point::start, 1000, 0, -1, 0);
        Hint_entry best = navtest::best_hint_by_scanning(roads, p);
        ASSERT_TRUE(best.valid);
        // Every mismatch is reported with its point and both distances and then counted, so one
        // run lists all differing points instead of stopping at the first.
        if (int32_t(kp.hint_entry_value6) != best.distance) {
            ++differing;
            ADD_FAILURE() << "(" << p.x << ", " << p.y << "): hint at " << kp.hint_entry_value6 << " m, nearest piece "
                          << best.distance << " m";
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(Liechtenstein_hints, FixesAlongComputedRoutesMatchTheirRoads) {
    SKIP_WITHOUT_LIECHTENSTEIN();
    navtest::Graph_map& map = *navtest::liechtenstein_map();
    Shared_ptr<Router> router = router_on(map);
    // Twenty pairs of road points; a pair with no route is skipped, and at least 18 of them must
    // produce a route.
    auto pairs = navtest::random_road_point_pairs(*router->crouter(), map.dataset->objects(), 20, 66);
    int routes = 0, fixes = 0, near_junctions = 0, drawn_twice = 0, off_route = 0;
    for (const auto& [a, b] : pairs) {
        std::vector<Key_point> hints = navtest::start_finish_hints(*router, a, b);
        std::vector<Route_edge> edges;
        Shared_ptr<Route> route = router->route(hints, edges, true, false, true, nullptr, nullptr);
        if (!route) continue;
        ++routes;
        navtest::Driven_line line = navtest::driven_line(*route, map.dataset->objects());
        // A new matcher for each route, so candidates matched on one route never carry over into
        // the next.
        MapFixedPos_t matcher(router->get_valid_layers());
        for (const navtest::Trace_fix& f : navtest::fixes_along(line.points, 15)) {
            ++fixes;
            // The speed of 15 is above the minimum speed of 0.55, so each fix is matched as moving
            // and is not held where the previous fix was snapped.
            obj_id edge = matcher.update(f.p.x, f.p.y, f.heading, 15, 0.55f, true);
            // Fixes this close to a junction are counted but not judged, and they drop out of the
            // checked total below.
            if (navtest::metres_to_nearest(line.junctions, f.p) <= 5) {
                ++near_junctions;
                continue;
            }
            if (line.roads.count(edge)) continue;
            // An edge of 0 means nothing matched. A nonzero edge counts as drawn twice only if its
            // path runs over the route's line between the fix's from and to points.
            if (edge && navtest::runs_over(map.dataset->objects().get_path(edge), f.from, f.to)) {
                ++drawn_twice;
                continue;
            }
            ++off_route;
            ADD_FAILURE() << "route " << routes << ": fix (" << f.p.x << ", " << f.p.y << ") matched " << std::hex
                          << edge << std::dec;
        }
    }
    // The printed summary reports only the fixes that were actually judged. The assertions follow
    // it, so the summary appears even when the test fails.
    const int checked = fixes - near_junctions;
    std::printf("map matching on Liechtenstein: %d routes, %d fixes, %d within 5 m of a junction; of the other %d, "
                "%d matched a road drawn over their route's, %d a road off their route\n",
                routes, fixes, near_junctions, checked, drawn_twice, off_route);
    EXPECT_GE(routes, 18);
    EXPECT_EQ(off_route, 0);
}

}  // namespace
