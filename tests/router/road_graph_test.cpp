// The routing graph as written and read back: record addressing across
// pages, edge ranges and source vertices, stamped road ids, records a
// damaged file gets wrong, and a file that reads never change.
#include <gtest/gtest.h>

#include "graph_fixture.h"
#include "navcore/router/crouter.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/store2/db_indexes.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;
using navtest::Graph_map;

class RoadGraph : public navtest::Routing_state_test {};

TEST_F(RoadGraph, RecordsLieAtTheirPageAndByteAcrossPageBoundaries) {
    // 1,000 vertices (2 pages) and 600 edges (3 pages); vertex 681 marked
    // with the flag bit the reader masks off.
    mapbuild::Graph_spec spec = navtest::chain_graph(600, 1000);
    spec.vertices[681].flag = true;
    mapbuild::Built_database db = mapbuild::build_database(navtest::graph_db_spec(spec));
    const mapbuild::Written_graph& w = *db.graph;
    ASSERT_EQ(w.vertex_pages.size(), 2u);
    ASSERT_EQ(w.edge_pages.size(), 3u);

    // The bytes: vertex 681 ends page 0 at byte 8,180, vertex 682 starts
    // page 1 at byte 8; edge 254 at byte 8,136 of page 0, edge 255 at 8.
    const uint8_t* v0 = db.image.page(w.vertex_pages[0]);
    const uint8_t* v1 = db.image.page(w.vertex_pages[1]);
    EXPECT_EQ(load_u32le(v0 + 8180), 0x80000000u | 600u);
    EXPECT_EQ(int32_t(load_u32le(v0 + 8184)), 681000);
    EXPECT_EQ(int32_t(load_u32le(v1 + 8 + 4)), 682000);
    const uint8_t* e0 = db.image.page(w.edge_pages[0]);
    const uint8_t* e1 = db.image.page(w.edge_pages[1]);
    EXPECT_EQ(load_u64le(e0 + 8136), 0x1000000000000000ull | 254);
    EXPECT_EQ(load_u32le(e0 + 8136 + 16), 255u);
    EXPECT_EQ(load_u64le(e1 + 8), 0x1000000000000000ull | 255);
    EXPECT_EQ(Store2_page(e1).tag(), Store2_page::tag_routing_graph);

    Graph_map map(db.image);
    CRouter router(map.dataset, map.slot);
    ASSERT_TRUE(router.has_graph());
    Road_graph& g = router.graph();
    EXPECT_EQ(g.vertex_count(), 1000u);
    EXPECT_EQ(g.edge_count(), 600u);
    struct Vertex_case {
        uint32_t index;
        uint32_t end;
    } vertices[] = {{0, 1}, {681, 600}, {682, 600}, {599, 600}, {598, 599}, {999, 600}};
    for (const Vertex_case& c : vertices) {
        Vertex_record r = g.vertex(c.index);
        EXPECT_EQ(r.end, c.end) << c.index;  // bit 31 masked off
        EXPECT_EQ(r.x, int32_t(1000 * c.index)) << c.index;
        EXPECT_EQ(r.y, -int32_t(1000 * c.index)) << c.index;
    }
    for (uint32_t e : {0u, 254u, 255u, 509u, 510u, 599u}) {
        EXPECT_EQ(g.edge(e).target(), e + 1) << e;
        EXPECT_EQ(g.edge(e).source_id(), 5000u + e) << e;
        EXPECT_EQ(g.edge(e).length(), 100u) << e;
    }
    EXPECT_EQ(g.edges_of(0).begin, 0u);
    EXPECT_EQ(g.edges_of(0).end, 1u);
    EXPECT_EQ(g.edges_of(700).size(), 0u);
}

TEST_F(RoadGraph, SourceVertexIsTheLowerBoundOverEndIndexes) {
    // Vertex 0: edges 0, 1; vertex 1: none; vertex 2: edge 2; vertex 3:
    // edges 3, 4 (given out of order: the writer sorts by source).
    mapbuild::Graph_spec g;
    for (int i = 0; i < 4; ++i) g.vertices.push_back({{i, i}, false});
    uint32_t sources[] = {3, 0, 2, 0, 3};
    for (uint32_t s : sources) g.edges.push_back({s, (s + 1) % 4, 0x1000000000000000ull | s, s, 0, 10, 10});
    mapbuild::Built_database db = mapbuild::build_database(navtest::graph_db_spec(g));
    EXPECT_EQ(db.graph->edge_index, (std::vector<uint32_t>{3, 0, 2, 1, 4}));
    Graph_map map(db.image);
    CRouter router(map.dataset, map.slot);
    Road_graph& graph = router.graph();
    uint32_t expected_source[] = {0, 0, 2, 3, 3};
    for (uint32_t e = 0; e < 5; ++e) EXPECT_EQ(graph.source_vertex(e), expected_source[e]) << e;
    EXPECT_EQ(graph.source_vertex(5), 4u);  // past the last edge: none
    struct Range {
        uint32_t begin, end;
    } ranges[] = {{0, 2}, {2, 2}, {2, 3}, {3, 5}};
    for (uint32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(graph.edges_of(v).begin, ranges[v].begin) << v;
        EXPECT_EQ(graph.edges_of(v).end, ranges[v].end) << v;
    }
}

TEST_F(RoadGraph, RoadIdsCarryTheGraphsDatabaseSlot) {
    mapbuild::Graph_spec g = navtest::chain_graph(2);
    g.edges[0].road_id = 0x1FFFFFFF12345678ull;  // slot bits set: written as 0
    mapbuild::Built_database db = mapbuild::build_database(navtest::graph_db_spec(g));
    Graph_map map(db.image);
    CRouter router(map.dataset, map.slot);
    EXPECT_EQ(map.pager->current_db(), map.slot);
    EXPECT_EQ(router.graph().edge(0).stored_road_id(), 0x100FFFFF12345678ull);
    EXPECT_EQ(router.graph().road_id(0), 0x100FFFFF12345678ull | uint64_t(map.slot) << 52);
    // Another current database on this thread changes nothing.
    map.pager->set_current_db(0xAB);
    EXPECT_EQ(router.graph().road_id(0), 0x100FFFFF12345678ull | uint64_t(map.slot) << 52);
    map.pager->set_current_db(map.slot);
    EXPECT_EQ(stamp_road_id(0xFFFFFFFFFFFFFFFFull, 0), 0xF00FFFFFFFFFFFFFull);
}

// Damages records of a written graph in the image before it is opened.
struct Damaged_graph {
    mapbuild::Built_database db;
    explicit Damaged_graph(const mapbuild::Graph_spec& g) : db(mapbuild::build_database(navtest::graph_db_spec(g))) {}
    uint8_t* vertex(uint32_t v) {
        return db.image.page(db.graph->vertex_pages[v / 682]) + 8 + 12 * (v % 682);
    }
    uint8_t* edge(uint32_t e) { return db.image.page(db.graph->edge_pages[e / 255]) + 8 + 32 * (e % 255); }
};

TEST_F(RoadGraph, DamagedRecordsAreSkippedAndLoggedOncePerPage) {
    Damaged_graph d(navtest::chain_graph(300));  // vertices 0..300, edges 0..299
    store_u32le(d.vertex(5), 3);                 // below vertex 4's end (5)
    store_u32le(d.vertex(7), 0x7FFFFFFF);        // beyond the edge count
    store_u32le(d.edge(10) + 16, 301);           // target beyond the vertices
    store_u32le(d.edge(11) + 16, 0xFFFFFFFF);    // the same fault on the same page
    store_u16le(d.edge(12) + 20, 2000);          // layer beyond the layer table
    store_u32le(d.vertex(300), 290);             // edges 290..299 have no source vertex
    Graph_map map(d.db.image);
    CRouter router(map.dataset, map.slot);
    Road_graph& g = router.graph();
    Layer_weight_table::instance().resize(3);
    navtest::LogCapture log;

    EXPECT_EQ(g.edges_of(5).size(), 0u);
    EXPECT_EQ(g.edges_of(7).size(), 0u);
    EXPECT_EQ(g.edges_of(8).size(), 0u);  // its predecessor's end lies beyond: none either
    EXPECT_EQ(g.edges_of(6).begin, 3u);   // after the damaged vertex 5: [3, 7)
    EXPECT_EQ(g.edges_of(9).begin, 9u);
    EXPECT_EQ(g.edges_of(9).end, 10u);
    EXPECT_EQ(g.time_factor(10), 255);
    EXPECT_EQ(g.time_factor(11), 255);
    EXPECT_EQ(g.time_factor(9), 9);  // base 14 m/s
    EXPECT_EQ(g.time_factor(290), 255);
    EXPECT_EQ(g.time_factor(289), 9);
    routing_params().time_weight = 255;
    // The default weight 256 for layer 2000; 100 m at factor 9 take 7 s.
    EXPECT_EQ(g.cost(12, 0), (255u * ((256u * ((9u * 100 + 64) >> 7)) >> 8)) >> 8);
    EXPECT_EQ(g.speed(10), 0u);

    int target_lines = 0, end_lines = 0;
    for (const std::string& line : log.lines()) {
        target_lines += line.find("edge target is not a vertex") != std::string::npos;
        end_lines += line.find("vertex end index") != std::string::npos;
    }
    EXPECT_EQ(target_lines, 1);  // edges 10 and 11 share a page
    EXPECT_EQ(end_lines, 1);     // vertices 5, 7 and 8 share a page
    EXPECT_TRUE(log.contains("no vertex leads out of the edge"));
    EXPECT_TRUE(log.contains("edge 12 (value 2000): edge layer beyond the layer table"));
}

TEST_F(RoadGraph, ReadsAndComputedTimeFactorsNeverChangeTheFile) {
    mapbuild::Built_database db = mapbuild::build_database(navtest::graph_db_spec(navtest::chain_graph(600)));
    auto map = std::make_unique<Graph_map>(db.image);
    std::string before = *map->bytes;
    {
        CRouter router(map->dataset, map->slot);
        Road_graph& g = router.graph();
        for (uint32_t e = 0; e < g.edge_count(); ++e) EXPECT_EQ(g.time_factor(e), 9);
        EXPECT_TRUE(g.edge(0).time_factor_known());
        g.reset_edge_speeds();
        router.end_routing();
    }
    std::shared_ptr<std::string> bytes = map->bytes;
    std::shared_ptr<mapbuild::Memory_file_stats> stats = map->stats;
    map.reset();  // unregisters and closes
    EXPECT_EQ(stats->writes, 0);
    EXPECT_TRUE(*bytes == before);
}

}  // namespace
