// Binding a database's graph (and refusing descriptors that do not fit the
// file), layer weights and limits by name, and the roads at a junction.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "graph_fixture.h"
#include "navcore/geo_math.h"
#include "navcore/router/crouter.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/router/routing_params.h"
#include "navcore/store2/routing_graph_format.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;

class Crouter : public navtest::Routing_state_test {};

// The three layers come from the test map's vocabulary: 0 "road major", 1 "road ipm" and 2 "Road
// Local". Sizing the table from the dataset's layer list makes the table index equal the layer id.
TEST_F(Crouter, LayerWeightsAndLimitsByName) {
    navtest::Graph_map map(mapbuild::build_database(navtest::graph_db_spec(navtest::chain_graph(2))).image);
    CRouter router(map.dataset, map.slot);
    Layer_weight_table& table = Layer_weight_table::instance();
    // The table is a process-wide singleton. Its size sets which indices the setters accept: index
    // 3 of 3 throws further down.
    table.resize(uint32_t(map.dataset->tables()->layers.size()));
    ASSERT_EQ(table.size(), 3u);

    navtest::LogCapture log;
    // Weights are stored scaled by 256, so 1.0 becomes 256 and 0.5 becomes 128. The name lookup
    // ignores case, so "ROAD MAJOR" finds layer 0.
    router.set_layer_weight("road major", 1.0);
    EXPECT_EQ(table.entry(0).weight, 256u);
    router.set_layer_weight("ROAD MAJOR", 0.5);
    EXPECT_EQ(table.entry(0).weight, 128u);
    router.set_layer_weight("road local", 2.0);  // stored as "Road Local"
    EXPECT_EQ(table.entry(2).weight, 512u);
    // The log quotes the name as it was passed, not as the vocabulary stores it.
    EXPECT_TRUE(log.contains("CRouter::set_layer_weight(road local, 2.000000): found layer road local"));
    EXPECT_EQ(routing_params().ipm_layer_id, no_layer);
    // Setting a weight on "road ipm" also records that layer's id as ipm_layer_id, which was
    // no_layer before. The weight 3.0 is stored as 768.
    router.set_layer_weight("Road IPM", 3.0);
    EXPECT_EQ(routing_params().ipm_layer_id, 1u);
    EXPECT_EQ(table.entry(1).weight, 768u);

    // The line count is taken here so the test can show that an unknown name changes no entry and
    // logs nothing.
    size_t lines = log.lines().size();
    router.set_layer_weight("road freeway", 9.0);
    router.set_layer_distance_limits("road freeway", 500);
    EXPECT_EQ(log.lines().size(), lines);  // unknown names: nothing, not even a line
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(table.entry(i).distance_limit, 0u);

    // unit is the ground distance between map points one unit apart on x. The stored limit is
    // trunc(1000 / unit * 2.0); with unit near 0.00932 that is about 214,600.
    double unit = map_point_distance(0, 0, 1, 0);
    EXPECT_NEAR(unit, 0.00932, 0.00001);
    router.set_layer_distance_limits("road major", 1000);
    EXPECT_EQ(table.entry(0).distance_limit, uint32_t(std::trunc(1000 / unit * 2.0)));
    EXPECT_TRUE(log.contains("CRouter::set_layer_distance_limits(road major, 1000.000000): found layer road major"));
    // A negative factor gives weight 0 rather than a wrapped unsigned value.
    router.set_layer_weight("road major", -4.0);  // a strategy file's nonsense stays defined
    EXPECT_EQ(table.entry(0).weight, 0u);

    // Reading past the size returns a default entry with weight 256 rather than throwing.
    EXPECT_EQ(table.entry(5).weight, 256u);  // beyond the table: the default entry
    // Both setters are called through member pointers with index 3, which equals the size. Each
    // call must throw E_assertion_failed, and the message must quote the bounds check.
    for (auto set : {&Layer_weight_table::set_weight, &Layer_weight_table::set_limit}) {
        try {
            (table.*set)(3, 1);
            ADD_FAILURE() << "index 3 of 3 was set";
        } catch (const E_assertion_failed& e) {
            EXPECT_NE(std::string(e.what()).find("layer_id < m_Size"), std::string::npos) << e.what();
        }
    }
    // After a resize every entry is back to the default, including entry 1, which held 768.
    table.resize(2);
    EXPECT_EQ(table.entry(1).weight, 256u);  // resizing discards every entry
}

// get_junction_roads takes an edge and lists the roads at its target vertex: edge 0 leads to
// vertex 1, and edge 1 leads to vertex 2.
TEST_F(Crouter, JunctionRoadsListEachRoadAndDirectionOnceInEdgeOrder) {
    // Edge 0 leads from vertex 0 to vertex 1; vertex 1 has five edges: road
    // A forward, road B, road A backward, road A forward again, road B.
    mapbuild::Graph_spec g;
    for (int i = 0; i < 3; ++i) g.vertices.push_back({{i, 0}, false});
    // Both ids already carry bit 60. The map's slot is ORed in from bit 52 up in the result.
    const uint64_t a = 0x1000000000000010ull, b = 0x1000000000000020ull;
    g.edges.push_back({0, 1, a, 1, 0, 10, 10});
    // Flag 0x8000 shows up as the second member of each Junction_road: 1 with the flag, 0 without
    // it.
    for (auto [road, flags] : {std::pair{a, 0x8000}, {b, 0}, {a, 0}, {a, 0x8000}, {b, 0}})
        g.edges.push_back({1, 2, road, 1, uint16_t(flags), 10, 10});
    navtest::Graph_map map(mapbuild::build_database(navtest::graph_db_spec(g)).image);
    CRouter router(map.dataset, map.slot);
    // The vector is filled in advance to show that the call replaces its content rather than
    // appending to it.
    std::vector<Junction_road> roads{{1, 1}};
    router.get_junction_roads(0, roads);
    uint64_t slot = uint64_t(map.slot) << 52;
    // Pairs keep the order of their first edge. The fourth edge (a, 1) and the fifth (b, 0) repeat
    // earlier pairs and are dropped.
    EXPECT_EQ(roads, (std::vector<Junction_road>{{a | slot, 1}, {b | slot, 0}, {a | slot, 0}}));
    router.get_junction_roads(1, roads);  // vertex 2 has no edges
    EXPECT_TRUE(roads.empty());
}

TEST_F(Crouter, DescriptorsThatDoNotFitTheFileLeaveNoGraph) {
    mapbuild::Built_database db = mapbuild::build_database(navtest::graph_db_spec(navtest::chain_graph(300)));
    const Routing_graph_descriptor good = db.graph->descriptor;
    uint32_t pages = db.image.page_count();
    // This builds a reference into database 1, which the range and overlap cases use. By contrast,
    // make_page_ref(2, 9) and a set bit 31 are rejected as naming another database.
    auto ref = [](uint32_t index) { return make_page_ref(1, index); };
    // damage edits a fresh JSON copy of the good descriptor. reason is a substring that the log
    // must contain.
    struct Case {
        const char* name;
        std::function<void(Json::Value&)> damage;
        const char* reason;
    } cases[] = {
        {"page size", [](Json::Value& v) { v["vertices"]["page-size"] = 4096; }, "vertices: page size 4096 is not 8192"},
        {"other database", [&](Json::Value& v) { v["edges"]["first-page"] = make_page_ref(2, 9); },
         "edges: a page reference names another database"},
        {"bit 31", [&](Json::Value& v) { v["edges"]["last-page"] = 0x80000000u | good.edges.last_page; },
         "edges: a page reference names another database"},
        {"beyond the file", [&](Json::Value& v) { v["edges"]["last-page"] = ref(pages + 1); },
         "edges: pages beyond the end of the file"},
        {"reversed", [&](Json::Value& v) { v["vertices"]["first-page"] = ref(pages); },
         "vertices: bad page range"},
        {"page 0", [&](Json::Value& v) { v["vertices"]["first-page"] = ref(0); }, "vertices: bad page range"},
        {"count", [](Json::Value& v) { v["vertices"]["count"] = 683; },
         "vertices: 683 records do not fit 1 pages"},
        {"empty with pages", [](Json::Value& v) { v["edges"]["count"] = 0; }, "edges: an empty vector names pages"},
        {"overlap", [&](Json::Value& v) { v["edges"]["first-page"] = good.vertices.first_page; },
         "vertex and edge pages overlap"},
        {"malformed", [](Json::Value& v) { v["edges"]["count"] = "many"; },
         "descriptor is malformed (edges.count is not a 32-bit unsigned number)"},
        {"missing", [](Json::Value& v) { v.removeMember("vertices"); }, "malformed (vertices missing)"},
        {"not an object", [](Json::Value& v) { v = 7; }, "malformed (not an object)"},
    };
    // Each case rebuilds the JSON and copies the image, so one damage never carries into the next
    // case or into the final check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value member = routing_graph_descriptor_json(good);
        c.damage(member);
        mapbuild::Db_image image = db.image;
        navtest::set_graph_member(image, member);
        // The capture starts before the map is opened and the router is built, so a rejection
        // logged at either step is caught.
        navtest::LogCapture log;
        navtest::Graph_map map(image);
        CRouter router(map.dataset, map.slot);
        EXPECT_FALSE(router.has_graph());
        EXPECT_TRUE(log.contains(c.reason));
        EXPECT_THROW(router.graph(), E_assertion_failed);
        // Beginning and ending a routing pass must still work, without throwing, when no graph is
        // bound.
        router.begin_routing();
        router.end_routing();
    }
    // The sound descriptor rewritten the same way binds.
    mapbuild::Db_image image = db.image;
    // This is the control case: the same rewrite with the sound descriptor binds. That shows each
    // failure above comes from its damage and not from set_graph_member.
    navtest::set_graph_member(image, routing_graph_descriptor_json(good));
    navtest::Graph_map map(image);
    EXPECT_TRUE(CRouter(map.dataset, map.slot).has_graph());
}

}  // namespace
