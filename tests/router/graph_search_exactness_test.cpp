// On the real road graph of Liechtenstein, the search with the estimate
// switched off by p 0 finds exactly the costs that Boost Graph Library's
// Dijkstra finds over the same integer edge costs.
#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <limits>
#include <random>
#include <vector>

#include "liechtenstein_graph.h"
#include "navcore/router/crouter.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/router/routing_params.h"

namespace {

using namespace navcore;

using Boost_graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                          boost::property<boost::edge_weight_t, uint64_t>>;

class Graph_search_exactness : public navtest::Routing_state_test {};

// The graph search's costs are compared with Boost's Dijkstra on 200 random pairs, using a fixed
// seed.
TEST_F(Graph_search_exactness, DijkstraCostsOnLiechtenstein) {
    // The test is skipped when the Liechtenstein map is not available.
    SKIP_WITHOUT_LIECHTENSTEIN();
    navtest::Graph_map& map = *navtest::liechtenstein_map();
    CRouter router(map.dataset, map.slot);
    ASSERT_TRUE(router.has_graph());
    Road_graph& g = router.graph();
    // The table gets 64 default entries, each with weight 256.
    Layer_weight_table::instance().resize(64);
    // With p 0, heuristic_scale gets distance weight 0, so the search works without an estimate.
    // dw is still added below, so the Boost costs follow the same formula.
    set_weights_from_preference(0.0f);
    const uint32_t dw = routing_params().distance_weight;

    const uint32_t n = g.vertex_count();
    ASSERT_GT(n, 1000u);
    Boost_graph bg(n);
    for (uint32_t v = 0; v < n; ++v) {
        Edge_range range = g.edges_of(v);
        for (uint32_t e = range.begin; e < range.end; ++e) {
            // Closed edges (no_speed_factor) are left out of the Boost graph.
            if (g.time_factor(e) == no_speed_factor) continue;
            // The cost uses the same integer steps as the search: the time part from cost(e, 0)
            // plus (length × dw) >> 8.
            uint32_t cost = g.cost(e, 0) + uint32_t((uint64_t(g.edge(e).length()) * dw) >> 8);
            boost::add_edge(v, g.edge(e).target(), uint64_t(cost), bg);
        }
    }

    // The fixed seed gives the same pairs on every run.
    std::mt19937 random(61);
    std::uniform_int_distribution<uint32_t> pick(0, n - 1);
    int both_found = 0, neither = 0;
    for (int i = 0; i < 200; ++i) {
        const uint32_t s = pick(random), t = pick(random);
        std::vector<uint64_t> dist(n);
        boost::dijkstra_shortest_paths(
            bg, s, boost::distance_map(boost::make_iterator_property_map(dist.begin(), boost::get(boost::vertex_index, bg)))
                       .distance_inf(std::numeric_limits<uint64_t>::max()));
        Vertex_set_endfun endfun({t}, g);
        Vertex_path path;
        uint32_t count = 0;
        // The options are neutral: no start road, u-turn multiplier 1 with no added time or
        // distance, prohibited u-turns allowed, no progress reporter and no abort flag.
        bool found = router.search_path(g, path, 0, {s}, count, 1, 0, 0, 1, endfun, nullptr, 0, 1, nullptr);
        const bool reachable = dist[t] != std::numeric_limits<uint64_t>::max();
        ASSERT_EQ(found, reachable) << s << " -> " << t;
        if (found) {
            // wsum of the last path vertex is the leg's total cost, and it must equal Dijkstra's
            // distance exactly.
            ASSERT_EQ(uint64_t(path.back().wsum), dist[t]) << s << " -> " << t;
            EXPECT_EQ(path.front().vertex, s);
            EXPECT_EQ(path.back().vertex, t);
            ++both_found;
        } else {
            ++neither;
        }
    }
    // Fewer than 101 pairs found would leave the comparison proving little.
    EXPECT_GT(both_found, 100) << "most random pairs lie in one connected network";
    std::printf("graph search exactness: %d pairs found by both, %d by neither\n", both_found, neither);
}

}  // namespace
