// Route points bound to the graph: which edges of the point's road become
// candidates (within a window around each given edge), which way is
// preferred, and the departure and arrival vertices a leg uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "navcore/router/croute_point.h"
#include "navcore/router/crouter.h"
#include "scene_fixture.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;
using Vertices = std::vector<uint32_t>;

// This fixture provides the routing state. The alias only names the tests after the class they
// exercise.
class CRoute_point : public navtest::Routing_state_test {};

// Ends and begins are compared sorted, so the order the point lists them in is not asserted.
Vertices sorted(Vertices v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(CRoute_point, DepartureAndArrivalOnASceneGraph) {
    // The two roads are each 100 units long: a two-way road along y = 0 and a one-way road along y
    // = 100.
    navtest::Road_scene scene(navtest::road_scene(
        R"({"highway": "residential", "line": [[0, 0], [100, 0]]},
           {"highway": "residential", "oneway": "yes", "line": [[0, 100], [100, 100]]})"));
    const Map_path& two_way = scene.objects().get_path(scene.path_starting_at(scene.at(0, 0)));
    const Map_path& one_way = scene.objects().get_path(scene.path_starting_at(scene.at(0, 100)));
    ASSERT_GE(two_way.backward_edge(), 0);
    // A backward edge of -1 marks a road that has only its forward edge.
    ASSERT_EQ(one_way.backward_edge(), -1);
    CRouter router(scene.f.dataset, scene.slot);
    Road_graph& g = router.graph();

    // Node and edge ids are cast to uint32_t to match the vertex lists and the candidates' edges.
    uint32_t tb = uint32_t(two_way.begin_node()), te = uint32_t(two_way.end_node());
    uint32_t ob = uint32_t(one_way.begin_node()), oe = uint32_t(one_way.end_node());
    uint32_t fwd = uint32_t(two_way.forward_edge()), bwd = uint32_t(two_way.backward_edge());
    uint32_t one = uint32_t(one_way.forward_edge());

    struct Case {
        const char* what;
        const Map_path* road;
        uint32_t edge_a, edge_b;
        uint8_t direction;
        bool start;
        size_t candidates;
        // The preferred edges are listed distinct, in the order they first appear among the
        // candidates.
        Vertices ends, begins;  // sorted
        std::vector<uint32_t> preferred_edges;
    } cases[] = {
        // Both given edges lie in one window: each edge is listed twice.
        {"start, requested along the points", &two_way, fwd, bwd, 1, true, 4, {te}, {tb}, {fwd}},
        {"start, requested against them", &two_way, fwd, bwd, 0, true, 4, {tb}, {te}, {bwd}},
        {"via or finish: both ways, each vertex once", &two_way, fwd, bwd, 1, false, 4, sorted({tb, te}),
         sorted({tb, te}), {fwd}},
        {"start on a one-way road against the request: the second pass", &one_way, one, no_edge, 0, true, 1, {oe},
         {ob}, {}},
        {"edge A none: only edge B's window", &two_way, no_edge, bwd, 1, true, 2, {te}, {tb}, {fwd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route_point rp;
        rp.road_id = c.road->id;
        rp.edge_a = c.edge_a;
        rp.edge_b = c.edge_b;
        rp.direction = c.direction;
        CRoutePoint point(rp, g);
        // start_point is set after construction. The start and via cases have the same candidate
        // count yet different ends, so the flag changes only get_ends and get_begins.
        point.start_point = c.start;
        ASSERT_EQ(point.candidates().size(), c.candidates);
        std::vector<uint32_t> preferred;
        for (const CRoutePoint::Candidate& k : point.candidates()) {
            EXPECT_EQ(g.road_id(k.edge), c.road->id);
            EXPECT_EQ(k.source, g.source_vertex(k.edge));
            // Each candidate lies on the requested road and carries its edge's own source and
            // target vertex.
            EXPECT_EQ(k.target, g.edge(k.edge).target());
            // An edge can be a candidate twice, so each preferred edge is recorded only once.
            if (k.preferred && std::find(preferred.begin(), preferred.end(), k.edge) == preferred.end())
                preferred.push_back(k.edge);
        }
        EXPECT_EQ(preferred, c.preferred_edges);
        // ends starts with a dummy 99. The size check then shows that get_ends replaces the
        // vector's content instead of appending to it.
        Vertices ends{99}, begins;
        point.get_ends(ends);
        point.get_begins(begins);
        EXPECT_EQ(ends.size(), c.ends.size());
        EXPECT_EQ(sorted(ends), c.ends);
        EXPECT_EQ(sorted(begins), c.begins);
    }

    // Explicit lists win over the candidates.
    Route_point rp;
    rp.road_id = two_way.id;
    rp.edge_a = fwd;
    // The explicit lists come back as given, in their own order and unsorted.
    rp.ends = {7, 3};
    rp.starts_set = {5};
    CRoutePoint explicit_point(rp, g);
    Vertices ends, begins;
    explicit_point.get_ends(ends);
    explicit_point.get_begins(begins);
    EXPECT_EQ(ends, (Vertices{7, 3}));
    EXPECT_EQ(begins, (Vertices{5}));

    // No edges: logged, and no vertices either way.
    navtest::LogCapture log;
    // A default Route_point has no road or edges. The constructor logs both lines, and the point
    // yields no vertices.
    CRoutePoint nowhere(Route_point{}, g);
    EXPECT_TRUE(log.contains("CRoutePoint::CRoutePoint(): direction 1, default -1, opposite -1 for path"));
    EXPECT_TRUE(log.contains("no start/finish edges found"));
    // ends and begins still hold values from above, so ending up empty also shows that both calls
    // clear them.
    nowhere.get_ends(ends);
    nowhere.get_begins(begins);
    EXPECT_TRUE(ends.empty());
    EXPECT_TRUE(begins.empty());
}

TEST_F(CRoute_point, CandidateWindowsAroundTheGivenEdges) {
    // A chain of 600 edges; the road of the point runs on edges 0, 256,
    // 257, 512 and 513.
    const uint64_t road = 0x1000000000000000ull | 9999;
    mapbuild::Graph_spec graph = navtest::chain_graph(600);
    // Only these five edges carry the point's road. The edges in between belong to other roads.
    for (uint32_t e : {0u, 256u, 257u, 512u, 513u}) graph.edges[e].road_id = road;
    navtest::Graph_map map(mapbuild::build_database(navtest::graph_db_spec(graph)).image);
    CRouter router(map.dataset, map.slot);
    Road_graph& g = router.graph();

    struct Case {
        uint32_t edge_a, edge_b;
        std::vector<uint32_t> edges;
    } cases[] = {
        {5, no_edge, {0, 5, 256, 257}},       // below 257: from edge 0; the given edge, whatever its road
        {256, no_edge, {0, 256, 257}},        // up to but excluding 512
        {257, no_edge, {256, 257, 512}},      // from 1 up to 512
        {599, no_edge, {512, 513, 599}},      // up to the end of the graph
        {no_edge, 256, {0, 256, 257}},
        {5, 599, {0, 5, 256, 257, 512, 513, 599}},
        {256, 257, {0, 256, 257, 256, 257, 512}},  // in both windows: listed twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.edge_a) + " " + std::to_string(c.edge_b));
        Route_point rp;
        rp.road_id = stamp_road_id(road, map.slot);
        rp.edge_a = c.edge_a;
        rp.edge_b = c.edge_b;
        CRoutePoint point(rp, g);
        std::vector<uint32_t> edges;
        for (const CRoutePoint::Candidate& k : point.candidates()) edges.push_back(k.edge);
        // Edge A's window comes first, then edge B's, each in ascending order. Edges in both
        // windows appear twice.
        EXPECT_EQ(edges, c.edges);
    }
}

TEST_F(CRoute_point, ASharedVertexIsListedOnceAndCandidatesCanBeNarrowed) {
    // Edges 0: 0 -> 2 and 1: 1 -> 2 of one road, with opposite directions.
    const uint64_t road = 0x1000000000000000ull | 7;
    mapbuild::Graph_spec graph = navtest::chain_graph(0, 3);
    for (uint32_t s : {0u, 1u}) {
        mapbuild::Graph_edge_spec e;
        e.source = s;
        e.target = 2;
        e.road_id = road;
        // The two edges differ only in their source and their flags, and only edge 0 comes out
        // preferred.
        e.flags = uint16_t(s == 0 ? 0x8000 : 0);
        e.base_speed = 14;
        e.length = 100;
        graph.edges.push_back(e);
    }
    navtest::Graph_map map(mapbuild::build_database(navtest::graph_db_spec(graph)).image);
    CRouter router(map.dataset, map.slot);
    Route_point rp;
    rp.road_id = stamp_road_id(road, map.slot);
    rp.edge_a = 0;
    CRoutePoint point(rp, router.graph());
    // Only edge 0 was given, but edge 1 is on the same road and inside the window, so it is a
    // candidate too.
    ASSERT_EQ(point.candidates().size(), 2u);
    EXPECT_TRUE(point.candidates()[0].preferred);
    EXPECT_FALSE(point.candidates()[1].preferred);
    Vertices ends, begins;
    point.get_ends(ends);
    point.get_begins(begins);
    // Both edges end at vertex 2, and it is listed once.
    EXPECT_EQ(ends, (Vertices{2}));
    EXPECT_EQ(begins, (Vertices{0, 1}));

    // Narrowing with 1 leaves only the candidate on edge 1.
    point.keep_candidates_from(1);
    ASSERT_EQ(point.candidates().size(), 1u);
    EXPECT_EQ(point.candidates()[0].edge, 1u);
    // A copy keeps the narrowed candidates, so its begins hold only vertex 1.
    CRoutePoint copy = point;
    copy.get_begins(begins);
    EXPECT_EQ(begins, (Vertices{1}));
}

}  // namespace
