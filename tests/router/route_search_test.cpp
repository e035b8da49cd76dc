// Routes through several points: legs joined at the via points, the leg
// cache and what its entries are keyed on, and the path records made from
// the vertex path.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dataset/dataset_fixture.h"
#include "graph_fixture.h"
#include "mapbuild/complete_db.h"
#include "navcore/router/crouter.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/router/routing_params.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/jam_table.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;

// Every map road id in these tests is this value ORed with the road's number. The fill_path cases
// use a different prefix for a road that is not a map path.
constexpr uint64_t road_base = 0x1000000000000000ull;

// A test edge. The flags are passed unchanged to the built graph: two_way_line gives 0x8000 to
// each eastward edge and 0 to each westward one.
struct Edge {
    uint32_t source, target, length;
    uint64_t road;
    uint16_t flags = 0;
    uint8_t speed = 14;
};

// Vertices are placed 1000 apart along one line. Edges keep the given order, and their ids count
// up from 7000.
mapbuild::Graph_spec make_graph(uint32_t vertex_count, const std::vector<Edge>& edges) {
    mapbuild::Graph_spec g;
    for (uint32_t i = 0; i < vertex_count; ++i) g.vertices.push_back({{int32_t(i) * 1000, 0}, false});
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        g.edges.push_back({e.source, e.target, e.road, 7000 + i, e.flags, e.speed, e.length});
    }
    return g;
}

// A straight line of `n` + 1 vertices; road i joins i and i + 1 both ways
// (edge 2i forward, 2i + 1 back, sorted by source as the file keeps them).
mapbuild::Graph_spec two_way_line(uint32_t n) {
    std::vector<Edge> edges;
    for (uint32_t v = 0; v <= n; ++v) {
        if (v > 0) edges.push_back({v, v - 1, 100, road_base | (v - 1), 0});
        if (v < n) edges.push_back({v, v + 1, 100, road_base | v, 0x8000});
    }
    return make_graph(n + 1, edges);
}

// The members are built in declaration order, so the map exists before the router takes its
// dataset and slot. The global layer weight table is resized to 3 entries, as the change cases
// below do again to undo set_weight.
struct Route_map {
    navtest::Graph_map map;
    CRouter router;
    explicit Route_map(const mapbuild::Graph_spec& graph)
        : map(mapbuild::build_database(navtest::graph_db_spec(graph)).image), router(map.dataset, map.slot) {
        Layer_weight_table::instance().resize(3);
    }
    Road_graph& graph() { return router.graph(); }

    // The point on road `road`, given by its edges from and to `from`.
    Route_point on_road(uint32_t road, int32_t hint_index, uint8_t direction = 1) {
        Route_point p;
        p.road_id = stamp_road_id(road_base | road, map.slot);
        p.hint_index = hint_index;
        p.direction = direction;
        for (uint32_t e = 0; e < graph().edge_count(); ++e) {
            if (graph().road_id(e) != p.road_id) continue;
            if (graph().edge(e).direction())
                p.edge_a = e;
            else
                p.edge_b = e;
        }
        return p;
    }
};

// Keeps each progress fraction so the tests can check how progress across legs is combined.
struct Leg_recorder : Route_progress {
    std::vector<double> fractions;
    void notify_progress(int32_t, double fraction) override { fractions.push_back(fraction); }
};

std::vector<uint32_t> edges_of(const Path_records& records) {
    std::vector<uint32_t> out;
    for (const Path_edge& r : records) out.push_back(r.edge_index);
    return out;
}

class Route_search : public navtest::Routing_state_test {};

TEST_F(Route_search, ThreePointsJoinAtTheViaPointAndLegsComeFromTheCache) {
    // 0 - 1 - 2 - 3 - 4, roads 0..3. Start on road 0 heading east, via
    // point on road 2, finish on road 1: the second leg must leave the via
    // point's road at vertex 3 (the first leg reached it at 2) and come back.
    Route_map m(two_way_line(4));
    // Hint indexes 0, 1 and 2 give start, via and finish.
    std::vector<Route_point> points = {m.on_road(0, 0), m.on_road(2, 1), m.on_road(1, 2)};
    Leg_recorder recorder;
    Path_records records;
    {
        navtest::LogCapture log;
        // The argument before the progress sink is 1 for a new route. The sections below show that
        // with 0, leg 0 is not cached.
        records = m.router.mFindRoute(0.5f, points, 1, 0, 0, 1, 1, &recorder, nullptr);
        // Leg 0 is computed with an empty cache and leg 1 with one entry: each leg is cached as
        // soon as it is found.
        EXPECT_TRUE(log.contains("mFindRoute(): computing path for segment 0 (total 0 segments in cache)"));
        EXPECT_TRUE(log.contains("mFindRoute(): computing path for segment 1 (total 1 segments in cache)"));
    }
    ASSERT_FALSE(records.empty());
    // Edges: 0->1 (1), 1->2 (3), 2->3 (5), 3->2 (6), and the finish 2->1 (4).
    std::vector<std::pair<uint32_t, uint32_t>> hops;
    for (const Path_edge& r : records) hops.push_back({r.from_vertex, r.to_vertex});
    EXPECT_EQ(hops, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 2}, {2, 3}, {3, 2}, {2, 1}}));
    // The via point's record: the edge entered at the vertex where leg 0 ended.
    EXPECT_EQ(records[0].hint_index, 0);
    EXPECT_EQ(records[2].hint_index, 1);
    EXPECT_EQ(records[2].from_hint_index, 1);
    EXPECT_EQ(records.back().hint_index, 2);
    // The finish record has no hint after it, and its to_wsum equals its from_wsum.
    EXPECT_EQ(records.back().to_hint_index, -1);
    EXPECT_EQ(records.back().to_wsum, records.back().from_wsum);
    for (const Path_edge& r : records) EXPECT_EQ(r.length, 100.0);
    // Leg progress: (leg + fraction) / legs.
    EXPECT_EQ(recorder.fractions, (std::vector<double>{0.0, 0.5, 0.5, 1.0}));
    ASSERT_EQ(m.router.segment_cache().size(), 2u);

    {
        SCOPED_TRACE("the same points again: both legs from the cache");
        navtest::LogCapture log;
        Leg_recorder again;
        // Served from the cache, the result equals the first one and reports no progress.
        EXPECT_EQ(m.router.mFindRoute(0.5f, points, 1, 0, 0, 1, 1, &again, nullptr), records);
        EXPECT_TRUE(log.contains("mFindRoute(): using cached path for segment 0 (total 2 segments in cache)"));
        EXPECT_TRUE(log.contains("mFindRoute(): using cached path for segment 1 (total 2 segments in cache)"));
        EXPECT_TRUE(again.fractions.empty());
    }
    // Each case changes one routing input after the cache is filled. Both legs must then be
    // computed again, so every one of these inputs is part of a cached entry's key.
    struct Change {
        const char* what;
        float p;
        uint32_t uturn_mult;
        bool newer_jams;
        uint32_t layer_weight;
    } changes[] = {
        {"another preference", 0.6f, 1, false, 256},
        {"other u-turn options", 0.5f, 2, false, 256},
        {"a newer jam table", 0.5f, 1, true, 256},
        {"another layer weight", 0.5f, 1, false, 512},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // The cache, jam table and layer weights are reset, then one route fills the cache before
        // the change is made.
        m.router.clear_segment_cache();
        routing_params().jam_table.reset();
        Layer_weight_table::instance().resize(3);
        m.router.mFindRoute(0.5f, points, 1, 0, 0, 1, 1, nullptr, nullptr);
        if (c.newer_jams) routing_params().jam_table.reset(new Jam_table);
        Layer_weight_table::instance().set_weight(0, c.layer_weight);
        navtest::LogCapture log;
        m.router.mFindRoute(c.p, points, c.uturn_mult, 0, 0, 1, 1, nullptr, nullptr);
        EXPECT_TRUE(log.contains("mFindRoute(): computing path for segment 0"));
        EXPECT_TRUE(log.contains("mFindRoute(): computing path for segment 1"));
    }
    // The globals are restored so the later sections are not affected by the last jam table or
    // weight.
    routing_params().jam_table.reset();
    Layer_weight_table::instance().resize(3);

    {
        SCOPED_TRACE("new_route clear: leg 0 is never cached");
        m.router.clear_segment_cache();
        // With the new-route argument 0, only leg 1 enters the cache.
        EXPECT_FALSE(m.router.mFindRoute(0.5f, points, 1, 0, 0, 1, 0, nullptr, nullptr).empty());
        ASSERT_EQ(m.router.segment_cache().size(), 1u);
        EXPECT_EQ(m.router.segment_cache()[0].leg_index, 1);
        m.router.mFindRoute(0.5f, points, 1, 0, 0, 1, 1, nullptr, nullptr);
        ASSERT_EQ(m.router.segment_cache().size(), 2u);
        // Drops the segments of leg 0 and leaves leg 1's entry.
        m.router.flush_first_leg_segments();
        ASSERT_EQ(m.router.segment_cache().size(), 1u);
        EXPECT_EQ(m.router.segment_cache()[0].leg_index, 1);
    }
    {
        SCOPED_TRACE("two points: leg 0 cached only for a new route");
        m.router.clear_segment_cache();
        std::vector<Route_point> two = {points[0], points[1]};
        // With two points, the only leg is leg 0: it is cached only when the new-route argument is
        // 1.
        EXPECT_FALSE(m.router.mFindRoute(0.5f, two, 1, 0, 0, 1, 0, nullptr, nullptr).empty());
        EXPECT_TRUE(m.router.segment_cache().empty());
        EXPECT_FALSE(m.router.mFindRoute(0.5f, two, 1, 0, 0, 1, 1, nullptr, nullptr).empty());
        EXPECT_EQ(m.router.segment_cache().size(), 1u);
        // A single point has no leg and gives an empty route.
        EXPECT_TRUE(m.router.mFindRoute(0.5f, {points[0]}, 1, 0, 0, 1, 1, nullptr, nullptr).empty());
    }
}

TEST_F(Route_search, AnUnreachableFinishOrAnAbortGivesNoRoute) {
    // Road 5 (4 -> 5) is cut off from the rest.
    std::vector<Edge> edges = {{0, 1, 100, road_base | 0, 0x8000}, {1, 2, 100, road_base | 1, 0x8000},
                               {4, 5, 100, road_base | 5, 0x8000}};
    Route_map m(make_graph(6, edges));
    // The first leg can be found, but the finish road lies on vertices 4 and 5, which no edge from
    // 0 to 2 reaches. The whole route comes back empty.
    EXPECT_TRUE(m.router.mFindRoute(0.5f, {m.on_road(0, 0), m.on_road(1, 1), m.on_road(5, 2)}, 1, 0, 0, 1, 1,
                                    nullptr, nullptr)
                    .empty());
    EXPECT_FALSE(m.router.mFindRoute(0.5f, {m.on_road(0, 0), m.on_road(1, 1)}, 1, 0, 0, 1, 1, nullptr, nullptr)
                     .empty());
    Abort_flag abort{1};
    // The preference 0.7 differs from the call above, so the cached leg cannot answer. The search
    // itself meets the abort flag that is already set, and returns nothing.
    EXPECT_TRUE(m.router.mFindRoute(0.7f, {m.on_road(0, 0), m.on_road(1, 1)}, 1, 0, 0, 1, 1, nullptr, &abort)
                    .empty());
}

// fill_path over the path [1, 2]: start road 0 (0 -> 1), finish road 9
// (2 -> 3), the edges from 1 to 2 given per case.
TEST_F(Route_search, FillPathChoosesEdgesAndSkipsWhatItCannotUse) {
    const uint64_t other = 0x2000000000000000ull | 77;  // not a map path
    struct Parallel {
        uint32_t length;
        uint8_t speed;
        uint64_t road;
    };
    // The edges run from 1 to 2 in the given order. A later edge replaces the current choice only
    // if it is drivable and cheaper, while the first one is taken even when undrivable.
    struct Case {
        const char* what;
        std::vector<Parallel> parallels;
        int chosen;  // index among the parallels, -1: no record for the pair
        const char* log;
    } cases[] = {
        {"the cheaper wins", {{200, 14, road_base | 21}, {100, 14, road_base | 22}}, 1, nullptr},
        {"the earlier on equal cost", {{100, 14, road_base | 21}, {100, 14, road_base | 22}}, 0, nullptr},
        {"an undrivable one never replaces the first",
         {{200, 14, road_base | 21}, {10, 0, road_base | 22}}, 0, nullptr},
        // The first is the choice even when undrivable; a later one must cost less.
        {"an undrivable first, dearer later", {{10, 0, road_base | 21}, {200, 14, road_base | 22}}, 0, nullptr},
        {"an undrivable first, cheaper later", {{100, 0, road_base | 21}, {50, 14, road_base | 22}}, 1, nullptr},
        {"a road that is not a map path", {{100, 14, other}}, -1, "CRouter::fill_path(): skipping path 2"},
        {"no edge from 1 to 2", {}, -1, "CRouter::fill_path(): vertice 1 doesn't have a corresp. edge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Edge> edges = {{0, 1, 100, road_base | 0, 0x8000}};
        // The parallel edges take indexes 1 to k in order, and the finish road takes the last
        // index.
        for (const Parallel& p : c.parallels) edges.push_back({1, 2, p.length, p.road, 0x8000, p.speed});
        edges.push_back({2, 3, 100, road_base | 9, 0x8000});
        Route_map m(make_graph(4, edges));
        // fill_path is called directly, so the weights that mFindRoute would set are set here from
        // the preference.
        set_weights_from_preference(0.5f);
        std::vector<CRoutePoint> points = {CRoutePoint(m.on_road(0, 0), m.graph()),
                                           CRoutePoint(m.on_road(9, 1), m.graph())};
        Path_records records;
        navtest::LogCapture log;
        // The vertex path is 1 then 2. The second entry's 30 is the finish's weight sum, which the
        // next test checks as to_wsum.
        ASSERT_TRUE(m.router.fill_path(records, {{1, 0, -1}, {2, 30, 1}}, points, nullptr, nullptr));
        // Example: "the cheaper wins" builds edges 0 to 3, chooses parallel 1, and so expects {0,
        // 2, 3}. A case with no usable pair expects only the start and finish edges.
        std::vector<uint32_t> expected = {0};
        if (c.chosen >= 0) expected.push_back(1 + uint32_t(c.chosen));
        expected.push_back(uint32_t(edges.size() - 1));
        EXPECT_EQ(edges_of(records), expected);
        if (c.log) { EXPECT_TRUE(log.contains(c.log)); }
        EXPECT_EQ(records.back().from_vertex, 2u);
        EXPECT_EQ(records.back().to_vertex, 3u);
        EXPECT_EQ(records.back().hint_index, 1);
    }
}

TEST_F(Route_search, FillPathStartAndFinishEdges) {
    // 0 -> 1 (road 0), 1 -> 2 (road 1), 3 -> 2 (road 2, one way towards 2).
    std::vector<Edge> edges = {{0, 1, 100, road_base | 0, 0x8000}, {1, 2, 100, road_base | 1, 0x8000},
                               {3, 2, 100, road_base | 2, 0x8000}};
    Route_map m(make_graph(4, edges));
    set_weights_from_preference(0.5f);
    std::vector<CRoutePoint> points = {CRoutePoint(m.on_road(0, 0), m.graph()),
                                       CRoutePoint(m.on_road(2, 1), m.graph())};
    {
        // Road 2 only enters vertex 2, so no finish candidate leaves the last vertex and the
        // finish edge is found by its target. The test expects the record to read 2 to 3 with the
        // path's final wsum of 30.
        SCOPED_TRACE("finish found by target when no candidate leaves the last vertex");
        Path_records records;
        ASSERT_TRUE(m.router.fill_path(records, {{1, 0, -1}, {2, 30, 1}}, points, nullptr, nullptr));
        EXPECT_EQ(edges_of(records), (std::vector<uint32_t>{0, 1, 2}));
        EXPECT_EQ(records.back().from_vertex, 2u);
        EXPECT_EQ(records.back().to_vertex, 3u);
        EXPECT_EQ(records.back().to_wsum, 30u);
    }
    {
        SCOPED_TRACE("no start candidate leads to the first vertex");
        Path_records records;
        // The path starts at vertex 2, but the start road only reaches vertex 1, so no start edge
        // leads to it.
        EXPECT_FALSE(m.router.fill_path(records, {{2, 0, -1}, {3, 30, 1}}, points, nullptr, nullptr));
    }
    {
        SCOPED_TRACE("no finish candidate touches the last vertex");
        std::vector<CRoutePoint> other = {points[0], CRoutePoint(m.on_road(1, 1), m.graph())};
        Path_records records;
        // The path ends at vertex 0, which road 1 (1 to 2) does not touch.
        EXPECT_FALSE(m.router.fill_path(records, {{1, 0, -1}, {0, 30, 1}}, other, nullptr, nullptr));
    }
    {
        SCOPED_TRACE("an abort while filling");
        Abort_flag abort{1};
        Path_records records;
        navtest::LogCapture log;
        // The flag is set before the call, so filling stops and logs that it was interrupted.
        EXPECT_FALSE(m.router.fill_path(records, {{1, 0, -1}, {2, 30, 1}}, points, nullptr, &abort));
        EXPECT_TRUE(log.contains("CRouter::fill_path(): interrupted"));
    }
}

// Two maps open in one pager, the router on the second: a route computed,
// and junction roads asked for, on a thread whose current map is the first
// hand out ids of the second.
TEST_F(Route_search, IdsNameTheRoutedMapWhateverTheThreadsCurrentMap) {
    navtest::Dataset_fixture f;
    // Two maps in one pager: "other" has 4 edges and "routed" has 8.
    const uint32_t other = f.open("other.ndb", mapbuild::build_database(navtest::graph_db_spec(two_way_line(2))).image);
    const uint32_t routed = f.open("routed.ndb", mapbuild::build_database(navtest::graph_db_spec(two_way_line(4))).image);
    ASSERT_NE(other, routed);
    f.dataset->register_db(other);
    f.dataset->register_db(routed);
    // The layer weight table is resized to 3 entries, as Route_map does, since this test builds
    // its router directly.
    Layer_weight_table::instance().resize(3);
    {
        // The router lives in this block, so it is destroyed before the maps are unregistered and
        // closed below.
        CRouter router(f.dataset, routed);
        // Stored ids are compared with the slot bits masked off, so the lookup does not depend on
        // how either map stamps its ids.
        auto on_road = [&](uint32_t road, int32_t hint_index) {
            Route_point p;
            p.road_id = stamp_road_id(road_base | road, routed);
            p.hint_index = hint_index;
            p.direction = 1;
            for (uint32_t e = 0; e < router.graph().edge_count(); ++e) {
                if ((router.graph().edge(e).stored_road_id() & ~road_id_slot_mask) != (road_base | road)) continue;
                (router.graph().edge(e).direction() ? p.edge_a : p.edge_b) = e;
            }
            return p;
        };
        const Route_point from = on_road(0, 0), to = on_road(3, 1);

        Path_records records;
        std::vector<Junction_road> junction;
        std::vector<obj_id> ids;
        std::thread worker([&] {
            // Making the other map current on the routing thread is the condition under test:
            // every id below must still name the routed map.
            f.pager->set_current_db(other);
            records = router.mFindRoute(0.5f, {from, to}, 1, 0, 0, 1, 1, nullptr, nullptr);
            router.get_junction_roads(uint32_t(from.edge_a), junction);
            for (uint32_t e = 0; e < router.graph().edge_count(); ++e) ids.push_back(router.graph().road_id(e));
            // Routing is ended on the same thread that routed.
            router.end_routing();
        });
        worker.join();
        std::vector<std::pair<uint32_t, uint32_t>> hops;
        for (const Path_edge& r : records) hops.push_back({r.from_vertex, r.to_vertex});
        EXPECT_EQ(hops, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
        // The slot is held from bit 52 upwards, so each id's masked bits must equal the routed
        // slot shifted by 52.
        for (const Path_edge& r : records) EXPECT_EQ(r.road_id & road_id_slot_mask, obj_id(routed) << 52) << r.edge_index;
        ASSERT_EQ(junction.size(), 2u);
        for (const Junction_road& r : junction) EXPECT_EQ(r.road & road_id_slot_mask, obj_id(routed) << 52);
        // All 8 edges of the routed map are checked, not only those on the route.
        ASSERT_EQ(ids.size(), 8u);
        for (obj_id id : ids) EXPECT_EQ(id & road_id_slot_mask, obj_id(routed) << 52);
    }
    // Both maps are unregistered from the dataset before their pager images are closed.
    f.dataset->unregister_db(routed);
    f.dataset->unregister_db(other);
    f.pager->close(routed);
    f.pager->close(other);
}

}  // namespace
