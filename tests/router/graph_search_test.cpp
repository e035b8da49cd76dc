// The best-first search of one leg on small generated graphs: its end test,
// the estimate of the remaining cost, u-turns, layer distance limits,
// progress, abort, and exceptions raised inside it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graph_fixture.h"
#include "mapbuild/complete_db.h"
#include "navcore/errors.h"
#include "navcore/exception_reporter.h"
#include "navcore/geo_math.h"
#include "navcore/router/crouter.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/router/routing_params.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;

constexpr uint64_t road_base = 0x1000000000000000ull;

struct Edge {
    uint32_t source, target, length;
    uint16_t flags = 0;
    uint64_t road = 0;  // 0: a road of its own
    uint8_t speed = 14;
};

// A graph whose edges keep their given order (give them sorted by source).
mapbuild::Graph_spec make_graph(const std::vector<Map_point>& vertices, const std::vector<Edge>& edges) {
    mapbuild::Graph_spec g;
    for (Map_point p : vertices) g.vertices.push_back({p, false});
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        g.edges.push_back({e.source, e.target, e.road ? e.road : road_base | (i + 1), 7000 + i, e.flags, e.speed,
                           e.length});
    }
    return g;
}

// A square grid of two-way streets, `side` x `side` vertices 1000 units apart.
mapbuild::Graph_spec grid_graph(uint32_t side) {
    std::vector<Map_point> vertices;
    std::vector<Edge> edges;
    for (uint32_t i = 0; i < side * side; ++i) vertices.push_back({int32_t(i % side) * 1000, int32_t(i / side) * 1000});
    for (uint32_t v = 0; v < side * side; ++v) {
        uint32_t x = v % side, y = v / side;
        if (y > 0) edges.push_back({v, v - side, 1000});
        if (x > 0) edges.push_back({v, v - 1, 1000});
        if (x + 1 < side) edges.push_back({v, v + 1, 1000});
        if (y + 1 < side) edges.push_back({v, v + side, 1000});
    }
    return make_graph(vertices, edges);
}

struct Search_map {
    navtest::Graph_map map;
    CRouter router;
    explicit Search_map(const mapbuild::Graph_spec& graph)
        : map(mapbuild::build_database(navtest::graph_db_spec(graph)).image), router(map.dataset, map.slot) {
        Layer_weight_table::instance().resize(3);
    }
    Road_graph& graph() { return router.graph(); }
};

struct Options {
    uint32_t uturn_mult = 1, uturn_time = 0, uturn_dist = 0;
    uint8_t allow_prohibited = 1;
    obj_id start_road = 0;
};

struct Result {
    bool found = false;
    Vertex_path path;
    uint32_t cost() const { return path.empty() ? 0 : path.back().wsum; }
};

Result search(Search_map& m, std::vector<uint32_t> starts, std::vector<uint32_t> targets, const Options& o = {},
              Route_progress* request = nullptr, const Abort_flag* abort = nullptr) {
    Result r;
    Vertex_set_endfun endfun(std::move(targets), m.graph());
    uint32_t count = 0;
    const obj_id start_road = o.start_road ? stamp_road_id(o.start_road, m.map.slot) : 0;
    r.found = m.router.search_path(m.graph(), r.path, start_road, starts, count, o.uturn_mult, o.uturn_time,
                                   o.uturn_dist, o.allow_prohibited, endfun, request, 0, 1, abort);
    if (r.found) { EXPECT_EQ(count, r.path.size()); }
    return r;
}

std::vector<uint32_t> vertices_of(const Vertex_path& path) {
    std::vector<uint32_t> out;
    for (const Path_vertex& v : path) out.push_back(v.vertex);
    return out;
}

struct Recorder : Route_progress {
    std::vector<double> fractions;
    Abort_flag* abort_at_first_report = nullptr;
    std::atomic<int> reports{0};
    void notify_progress(int32_t stage, double fraction) override {
        EXPECT_EQ(stage, 1);
        fractions.push_back(fraction);
        if (abort_at_first_report && fraction > 0 && fraction < 1) abort_at_first_report->store(1);
        reports.fetch_add(1);
    }
};

class Graph_search : public navtest::Routing_state_test {};

TEST_F(Graph_search, AStartVertexThatIsATargetEndsAtOnce) {
    Search_map m(navtest::chain_graph(5));
    set_weights_from_preference(0.5f);
    Result r = search(m, {2}, {4, 2});
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.path, (Vertex_path{{2, 0, -1}}));
}

TEST_F(Graph_search, HeuristicScale) {
    set_weights_from_preference(0.9f);
    EXPECT_EQ(routing_params().distance_weight, 229u);
    EXPECT_EQ(CRouter::heuristic_scale(229), 349u);
    EXPECT_EQ(CRouter::heuristic_scale(0), 0u);
    EXPECT_EQ(CRouter::heuristic_scale(229, 0.5), 174u);
}

// The scale's unit U (the distance between map points (0, 0) and (1, 0))
// is the ground length of a map unit at 60 degrees: beyond that the
// equator's scale overestimates the cost left. At 75 N it would take the
// middle vertex of the shorter way for farther than the direct road and
// settle the finish over the longer road.
TEST_F(Graph_search, TheEstimateFollowsTheLatitude) {
    const double lat = 75 * M_PI / 180, lon = 9 * M_PI / 180;
    auto at = [&](double east, double north) {
        return geo_to_map_point(lon + east / (earth_radius_m * std::cos(lat)), lat + north / earth_radius_m);
    };
    Search_map m(make_graph({at(0, 0), at(500, 300), at(1000, 0)},
                            {{0, 1, 583}, {0, 2, 1300}, {1, 2, 583}}));
    set_weights_from_preference(1.0f);
    Result r = search(m, {0}, {2});
    ASSERT_TRUE(r.found);
    EXPECT_EQ(vertices_of(r.path), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(r.cost(), 2 * ((583 * 255) >> 8));
    set_weights_from_preference(0.0f);  // Dijkstra finds it too
    EXPECT_EQ(vertices_of(search(m, {0}, {2}).path), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(Graph_search, UTurns) {
    // 0 -> 1 on road A (the start road), 1 -> 2 on road B, 1 -> 3 on road
    // A again (back along the road the search came by), 2 -> 3 on road C.
    const uint64_t A = road_base | 0xA, B = road_base | 0xB, C = road_base | 0xC;
    struct Case {
        const char* what;
        uint16_t flags_01;
        uint16_t layer_01;
        uint32_t ipm_layer;
        Options o;
        bool found;
        uint32_t cost_01;  // expected cost of edge 0 -> 1 when found
    };
    set_weights_from_preference(0.5f);  // distance weight 127, time weight 128
    // Edge 0 -> 1: 50 m at 14 m/s: 4 s; time cost (128 x ((256 x (t + 4)) >> 8)) >> 8.
    const uint32_t plain = ((128 * 4) >> 8) + ((50 * 127) >> 8);
    const uint32_t uturn = 2 * (((128 * 14) >> 8) + ((150 * 127) >> 8));
    Case cases[] = {
        {"neutral options, prohibited u-turns allowed: no test", 0x1000, 0, no_layer, {1, 0, 0, 1, A}, true, plain},
        {"neutral options, not allowed: the flagged start edge is a u-turn", 0x1000, 0, no_layer, {1, 0, 0, 0, A},
         false, 0},
        {"the edge leaves the start along another road", 0x1000, 0, no_layer, {1, 0, 0, 0, B}, true, plain},
        {"u-turn cost", 0, 0, no_layer, {2, 10, 100, 1, A}, true, uturn},
        {"u-turn cost, not allowed but not flagged", 0, 0, no_layer, {2, 10, 100, 0, A}, true, uturn},
        {"road ipm edges are never u-turns", 0x1000 | 1, 1, 1, {2, 10, 100, 0, A}, true, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Search_map m(make_graph({{0, 0}, {100, 0}, {200, 0}, {300, 0}},
                                {{0, 1, 50, c.flags_01, A}, {1, 2, 50, 0, B}, {1, 3, 50, 0, A}, {2, 3, 50, 0, C}}));
        set_weights_from_preference(0.5f);
        routing_params().ipm_layer_id = c.ipm_layer;
        Result r = search(m, {0}, {1}, c.o);
        ASSERT_EQ(r.found, c.found);
        if (c.found) { EXPECT_EQ(r.cost(), c.cost_01); }
    }
    // Through the predecessor: from 1 (reached from 0 over road A) the edge
    // 1 -> 3 on road A is a u-turn; flagged, it is skipped and 3 is reached
    // over 2.
    for (uint8_t allow : {0, 1}) {
        SCOPED_TRACE(int(allow));
        Search_map m(make_graph({{0, 0}, {100, 0}, {200, 0}, {300, 0}},
                                {{0, 1, 50, 0, A}, {1, 2, 50, 0, B}, {1, 3, 50, 0x1000, A}, {2, 3, 50, 0, C}}));
        set_weights_from_preference(1.0f);
        Result r = search(m, {0}, {3}, {1, 0, 0, allow, B});
        ASSERT_TRUE(r.found);
        EXPECT_EQ(vertices_of(r.path), allow ? (std::vector<uint32_t>{0, 1, 3}) : (std::vector<uint32_t>{0, 1, 2, 3}));
    }
}

TEST_F(Graph_search, LayerDistanceLimits) {
    // The only way from 0 to 2 is over 1, which lies `off` units from both
    // boxes (Manhattan: 5000 east or west plus `north`).
    struct Case {
        uint32_t limit;
        int32_t north;
        bool found;
        uint32_t cost;
    } cases[] = {
        {0, 15000, true, 200},
        {10000, 15000, false, 0},     // 20000: twice the limit
        {10000, 14999, true, 300},    // 19999: double cost for 0 -> 1
        {10000, 5000, true, 300},     // 10000: once the limit
        {10000, 4999, true, 200},     // below the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.north);
        Search_map m(make_graph({{0, 0}, {5000, c.north}, {10000, 0}}, {{0, 1, 100}, {1, 2, 100}}));
        set_weights_from_preference(1.0f);  // cost = (len x 255) >> 8 = 99 per edge; ...
        routing_params().distance_weight = 256;  // ... 100 with the weight 256
        routing_params().time_weight = 0;
        Layer_weight_table::instance().set_limit(0, c.limit);
        Result r = search(m, {0}, {2});
        ASSERT_EQ(r.found, c.found);
        if (c.found) { EXPECT_EQ(r.cost(), c.cost); }
    }
}

TEST_F(Graph_search, ProgressReports) {
    EXPECT_EQ(search_progress_mask(100000, 0.01), 1023u);
    EXPECT_EQ(search_progress_mask(1000000, 0.01), 16383u);
    EXPECT_EQ(search_progress_mask(99, 0.01), 0xFFFFFFFFu);

    Search_map small(navtest::chain_graph(60));
    set_weights_from_preference(0.0f);
    Recorder recorder;
    ASSERT_TRUE(search(small, {0}, {60}, {}, &recorder).found);
    EXPECT_EQ(recorder.fractions, (std::vector<double>{0.0, 1.0}));

    // 150 x 150 vertices: a report every 1024 expansions.
    Search_map grid(grid_graph(150));
    set_weights_from_preference(0.0f);
    Recorder big;
    ASSERT_TRUE(search(grid, {0}, {150 * 150 - 1}, {}, &big).found);
    ASSERT_GT(big.fractions.size(), 3u);
    EXPECT_EQ(big.fractions.front(), 0.0);
    EXPECT_EQ(big.fractions[1], 1024.0 / (150 * 150));
    EXPECT_EQ(big.fractions.back(), 1.0);
}

TEST_F(Graph_search, Abort) {
    Search_map grid(grid_graph(150));
    set_weights_from_preference(0.0f);
    {
        SCOPED_TRACE("set before the call: no search");
        Abort_flag abort{1};
        Recorder recorder;
        EXPECT_FALSE(search(grid, {0}, {150 * 150 - 1}, {}, &recorder, &abort).found);
        EXPECT_TRUE(recorder.fractions.empty());
    }
    {
        SCOPED_TRACE("set by the recorder at its first report");
        Abort_flag abort{0};
        Recorder recorder;
        recorder.abort_at_first_report = &abort;
        EXPECT_FALSE(search(grid, {0}, {150 * 150 - 1}, {}, &recorder, &abort).found);
        EXPECT_EQ(recorder.fractions.size(), 2u);
        EXPECT_LE(grid.router.last_expansions(), 1024u + 1024u);
    }
    {
        SCOPED_TRACE("set by another thread");
        Abort_flag abort{0};
        Recorder recorder;
        std::thread other([&] {
            while (recorder.reports.load() < 2) std::this_thread::yield();
            abort.store(1);
        });
        Result r = search(grid, {0}, {150 * 150 - 1}, {}, &recorder, &abort);
        other.join();
        // The search may have ended before the flag was seen; never with a
        // report after it stopped.
        if (!r.found) { EXPECT_NE(recorder.fractions.back(), 1.0); }
    }
}

// The recorded exception text.
std::vector<std::string>& reported() {
    static std::vector<std::string> texts;
    return texts;
}

TEST_F(Graph_search, AnExceptionInsideTheSearchFailsTheLegQuietly) {
    // 600 edges on three pages; the last page is damaged.
    mapbuild::Database_spec spec = navtest::graph_db_spec(navtest::chain_graph(600));
    mapbuild::Built_database db = mapbuild::build_database(spec);
    navtest::Graph_map map(db.image);
    // The page's checksum is written with the file's bytes: damage the copy
    // the pager reads.
    const uint8_t* page = db.image.page(db.graph->edge_pages.back());
    size_t at = map.bytes->find(std::string(reinterpret_cast<const char*>(page) + 8, 256));
    ASSERT_NE(at, std::string::npos);
    (*map.bytes)[at + 100] ^= 0x5A;
    CRouter router(map.dataset, map.slot);
    Layer_weight_table::instance().resize(3);
    set_weights_from_preference(0.5f);
    reported().clear();
    set_exception_reporter([](const std::string& reason) { reported().push_back(reason); });
    auto run = [&](uint32_t target) {
        Vertex_set_endfun endfun({target}, router.graph());
        Vertex_path path;
        uint32_t count = 0;
        return router.search_path(router.graph(), path, 0, {0}, count, 1, 0, 0, 1, endfun, nullptr, 0, 1, nullptr);
    };
    EXPECT_FALSE(run(600));
    ASSERT_EQ(reported().size(), 1u);
    EXPECT_NE(reported()[0].find("checksum"), std::string::npos) << reported()[0];
    EXPECT_TRUE(run(100));
    set_exception_reporter(nullptr);
    {
        navtest::LogCapture log;
        EXPECT_FALSE(run(600));
        EXPECT_TRUE(log.contains("checksum")) << "without a reporter the report goes to the log";
    }
    EXPECT_EQ(reported().size(), 1u);
}

}  // namespace
