// Joining a new leg to an old route: the end function that waits for every
// join vertex and picks the cheapest total, and the old route's tail that
// path filling appends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph_fixture.h"
#include "mapbuild/complete_db.h"
#include "navcore/errors.h"
#include "navcore/router/crouter.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/router/routing_params.h"

namespace {

using namespace navcore;

// Every road id of the line is this base with the road's index in its low bits; finish_with stamps
// road 9 of the same base with the map's slot.
constexpr uint64_t road_base = 0x1000000000000000ull;

// A two-way line 0 - 1 - ... - n, vertex i at (1000 i, 500 i); road i joins
// i and i + 1 (edges 100 m), and a dead end n + 1 reached by nothing.
mapbuild::Graph_spec line(uint32_t n) {
    mapbuild::Graph_spec g;
    // Vertices 0 to n form the line and n + 1 is a dead end that no edge touches, so a search for
    // it can never succeed; with n = 6 that is vertex 7.
    for (uint32_t i = 0; i <= n + 1; ++i) g.vertices.push_back({{int32_t(1000 * i), int32_t(500 * i)}, false});
    uint64_t source = 1;
    // Edges are pushed vertex by vertex, the edge back to v - 1 before the edge on to v + 1, and
    // both directions of road i carry the same road id; `source` gives each edge its own value,
    // starting at 1.
    for (uint32_t v = 0; v <= n; ++v) {
        if (v > 0) g.edges.push_back({v, v - 1, road_base | (v - 1), source++, 0, 14, 100});
        if (v < n) g.edges.push_back({v, v + 1, road_base | v, source++, 0x8000, 14, 100});
    }
    return g;
}

struct Line_map {
    navtest::Graph_map map;
    CRouter router;
    explicit Line_map(uint32_t n)
        : map(mapbuild::build_database(navtest::graph_db_spec(line(n))).image), router(map.dataset, map.slot) {
        // The layer table and the preference are set before any search; the expected costs below
        // (99 per 100 m edge) are measured under these settings.
        Layer_weight_table::instance().resize(3);
        set_weights_from_preference(1.0f);
    }
    // `join` and `weights` are parallel by index: weights[i] belongs to join vertex join[i].
    Route_point finish_with(std::vector<uint32_t> join, std::vector<uint32_t> weights, int32_t path_wsum) {
        Route_point p;
        p.road_id = stamp_road_id(road_base | 9, map.slot);
        p.starts_set = std::move(join);
        p.starts_set_weights = std::move(weights);
        p.path_wsum = path_wsum;
        return p;
    }
};

class Part_reroute : public navtest::Routing_state_test {};

TEST_F(Part_reroute, EndFunction) {
    Line_map m(6);
    Road_graph& g = m.router.graph();
    // Searches from vertex 0 until the end function is satisfied and returns whether a path was
    // found; `path` then ends at the chosen join vertex.
    auto run = [&](const Route_point& finish_point, Vertex_path& path) {
        CRoutePoint finish(finish_point, g);
        PartRerouteEndfun endfun(finish, g);
        uint32_t count = 0;
        return m.router.search_path(g, path, 0, {0}, count, 1, 0, 0, 1, endfun, nullptr, 0, 1, nullptr);
    };
    {
        SCOPED_TRACE("the join set's box");
        CRoutePoint finish(m.finish_with({2, 5, 3}, {0, 0, 0}, 0), g);
        PartRerouteEndfun endfun(finish, g);
        // The box spans the join vertices: 2 at (2000, 1000), 3 at (3000, 1500) and 5 at (5000,
        // 2500) give x from 2000 to 5000 and y from 1000 to 2500.
        EXPECT_EQ(endfun.bounds(), (Map_rect{2000, 1000, 5000, 2500}));
        std::vector<uint32_t> targets = {7};
        // `targets` holds 7 beforehand and is empty afterwards, so the call clears it rather than
        // appending to it; before any search `result()` is no_vertex.
        endfun.targets(targets);
        EXPECT_TRUE(targets.empty());
        EXPECT_EQ(endfun.result(), no_vertex);
    }
    {
        SCOPED_TRACE("one join vertex: a single target");
        Vertex_path path;
        ASSERT_TRUE(run(m.finish_with({3}, {0}, 0), path));
        EXPECT_EQ(path.back().vertex, 3u);
        // The path is 0, 1, 2, 3, so it has four vertices.
        EXPECT_EQ(path.size(), 4u);
    }
    {
        SCOPED_TRACE("the smallest total wins; equal totals: the earlier join vertex");
        // Costs from 0: 99 per edge. Vertex 2 at 198, vertex 4 at 396.
        struct Case {
            std::vector<uint32_t> weights;
            uint32_t chosen;
        } cases[] = {{{0, 0}, 2}, {{0, 198}, 2}, {{0, 199}, 4}, {{198, 0}, 2}};
        for (const Case& c : cases) {
            Vertex_path path;
            ASSERT_TRUE(run(m.finish_with({2, 4}, c.weights, 1000), path));
            EXPECT_EQ(path.back().vertex, c.chosen);
        }
        Vertex_path path;
        // The same weights with the join order swapped give the same tie of 198 and 198, and this
        // time 4 comes first.
        ASSERT_TRUE(run(m.finish_with({4, 2}, {198, 0}, 1000), path));
        EXPECT_EQ(path.back().vertex, 4u) << "4 first in the join set: equal totals keep it";
    }
    {
        SCOPED_TRACE("a join vertex the search cannot reach fails the leg");
        Vertex_path path;
        // Vertex 2 is reached, but vertex 7 is the dead end, so the leg fails as a whole.
        EXPECT_FALSE(run(m.finish_with({2, 7}, {0, 0}, 0), path));
    }
    {
        SCOPED_TRACE("choosing from an empty join set");
        CRoutePoint finish(m.finish_with({}, {}, 0), g);
        PartRerouteEndfun endfun(finish, g);
        try {
            // No join vertex holds a weight, so the lookup of the best one finds nothing and the
            // assertion fires; ADD_FAILURE records it if the call returns.
            endfun.choose_best();
            ADD_FAILURE();
        } catch (const E_assertion_failed& e) {
            EXPECT_NE(std::string(e.what()).find("it != path_weights.end()"), std::string::npos);
        }
    }
}

TEST_F(Part_reroute, FillPathAppendsTheTail) {
    Line_map m(6);
    Road_graph& g = m.router.graph();
    Route_point start;
    start.road_id = g.road_id(0);  // 0 -> 1
    // The start lies on the edge from 0 to 1.
    start.edge_a = 0;
    auto fill = [&](const Vertex_path& path, std::vector<Path_tail_entry> tail, Path_records& out) {
        // Every call joins at vertex 2; only the old route's tail differs.
        Route_point finish_point = m.finish_with({2}, {0}, 0);
        finish_point.path_tail = std::move(tail);
        std::vector<CRoutePoint> points = {CRoutePoint(start, g), CRoutePoint(finish_point, g)};
        return m.router.fill_path(out, path, points, nullptr, nullptr);
    };
    {
        SCOPED_TRACE("the tail behind the join vertex, weights shifted");
        Path_records out;
        // The old route ran 2, 2, 3, 4 with wsums 50, 50, 149, 248.
        ASSERT_TRUE(fill({{1, 0, -1}, {2, 99, 1}}, {{2, 50, -1}, {2, 50, -1}, {3, 149, -1}, {4, 248, -1}}, out));
        std::vector<std::pair<uint32_t, uint32_t>> hops;
        std::vector<uint32_t> to_wsum;
        for (const Path_edge& e : out) {
            hops.push_back({e.from_vertex, e.to_vertex});
            to_wsum.push_back(e.to_wsum);
        }
        EXPECT_EQ(hops, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
        EXPECT_EQ(to_wsum, (std::vector<uint32_t>{0, 99, 99 + 99, 99 + 198}));
    }
    {
        SCOPED_TRACE("the path's last vertex is not in the tail: nothing appended");
        Path_records out;
        // Without vertex 2 in the tail there is no place to join, and only the path's own two
        // records remain.
        ASSERT_TRUE(fill({{1, 0, -1}, {2, 99, 1}}, {{3, 149, -1}, {4, 248, -1}}, out));
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out.back().to_vertex, 2u);
    }
}

}  // namespace
