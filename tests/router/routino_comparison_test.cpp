// Route lengths on the Liechtenstein map beside those of Routino, another
// router, over the same OpenStreetMap extract: 100 seeded random pairs of
// points on car roads, a pure-distance strategy here and Routino's shortest
// route with neutral preferences there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "engine_env_guard.h"
#include "liechtenstein_graph.h"
#include "navcore/router/router.h"
#include "navcore/router/router_props.h"
#include "navcore/router/route_manager.h"
#include "navcore/store2/global_dataset.h"
#include "routino_comparison_support.h"
#include "support/temp_dir.h"

namespace {

using namespace navcore;

class Routino_comparison : public navtest::Engine_env_test {};

TEST_F(Routino_comparison, DistanceRoutesMatchRoutinoShortest) {
    SKIP_WITHOUT_LIECHTENSTEIN();
    navtest::Graph_map& map = *navtest::liechtenstein_map();
    navtest::TempDir dir;
    // The Routino database is built from the same extract into the temporary folder, and a failure
    // ends the test here with the message below.
    ASSERT_TRUE(navtest::build_routino_database(dir.str(), navtest::liechtenstein_osm_file()))
        << "planetsplitter (Debian package routino) failed";

    install(map.dataset);
    Shared_ptr<Router> router = Router::create(0);
    router->set_routing_db(map.slot);
    // The routing graph must exist before the pairs are drawn, because the draw dereferences
    // router->crouter().
    router->ensure_crouter();
    // A routes file whose time/distance preference is 1.0. read_props loads every "routes" file
    // under the strategies folder, and current_strategy picks this one by its id.
    dir.write("strategies/distance.routes",
              R"({"Usage": "Routing strategy", "Strategy id": "distance", "Time/distance preference": 1.0})");
    Router_props props = Route_manager::read_props((dir.path() / "strategies").string(), "routes");
    props.current_strategy = "distance";

    // Seed 63 makes every run draw the same 100 pairs from the same map.
    auto pairs = navtest::random_road_point_pairs(*router->crouter(), map.dataset->objects(), 100, 63);
    // A start without a heading leaves either way, whichever is shorter, as
    // Routino's does: each pair is routed once, as linked.
    std::vector<double> differences;
    int routed_here = 0, routed_there = 0;
    for (const auto& [a, b] : pairs) {
        props.apply(*router);
        std::vector<Key_point> hints = navtest::start_finish_hints(*router, a, b);
        std::vector<Route_edge> edges;
        Shared_ptr<Route> r = router->route(hints, edges, true, false, true, nullptr, nullptr);
        std::optional<double> ours;
        // Our length is the finish hint's mean offset minus the start hint's. A null route leaves
        // it empty.
        if (r) ours = r->key_points.back().hint.mean_offset() - r->key_points.front().hint.mean_offset();
        std::optional<double> theirs = navtest::routino_length(
            dir.str(), std::string("--shortest ") + navtest::routino_neutral_preferences(), map_point_to_geo(a.x, a.y),
            map_point_to_geo(b.x, b.y));
        // Each side's successes are counted apart, so the printed line shows who failed. A pair is
        // kept for the statistics only if both sides routed it.
        routed_here += ours ? 1 : 0;
        routed_there += theirs ? 1 : 0;
        if (!ours || !theirs) continue;
        // The difference is relative to Routino's length, with a floor of 1 m. For example, ours
        // 1030 m against Routino's 1000 m gives 0.03.
        differences.push_back(std::fabs(*ours - *theirs) / std::max(*theirs, 1.0));
        // The pair number printed is the count of pairs routed by both so far, not the pair's
        // position in the list.
        if (differences.back() > 0.05)
            std::printf("routino comparison: pair %zu: ours %.0f m, Routino %.0f m\n", differences.size(), *ours,
                        *theirs);
    }
    // percentile returns fractions. With 85 differences, q = 0.5 picks index ceil(42.5) - 1 = 42,
    // the 43rd smallest, and the result is scaled to percent.
    double median = navtest::percentile(differences, 0.5) * 100;
    double p90 = navtest::percentile(differences, 0.9) * 100;
    std::printf("routino comparison: %zu pairs, %zu routed by both, median length difference %.2f %%, "
                "90th percentile %.2f %%\n",
                pairs.size(), differences.size(), median, p90);
    std::printf("routino comparison: routed here %d, by Routino %d\n", routed_here, routed_there);
    EXPECT_GT(differences.size(), 80u);
    EXPECT_LE(median, 2.0);
    EXPECT_LE(p90, 5.0);
}

}  // namespace
