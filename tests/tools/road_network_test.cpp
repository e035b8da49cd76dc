// The road network that the map builder makes of OpenStreetMap highways:
// road paths cut at the junctions of car roads, their network attributes
// read back through Map_path, and the graph records that point back to
// them; and the rules for layers, kinds, directions and speeds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "map_fixture.h"
#include "mapbuild/osm_reader.h"
#include "mapbuild/road_network.h"
#include "navcore/geo_math.h"
#include "navcore/router/crouter.h"
#include "navcore/store2/map_path.h"

namespace {

using namespace navcore;

const std::string fixture = std::string(NAV_SOURCE_DIR) + "/tests/tools/data/road_network.osm";

// Node (i, j) of the fixture.
Map_point node(double i, double j) {
    return *geo_to_map_point_checked((9.5 + i / 1000) * M_PI / 180, (47.1 + j / 1000) * M_PI / 180);
}

TEST(Road_network, OsmHighwaysBecomeRoadPathsAndGraphEdges) {
    mapbuild::Osm_extract extract = mapbuild::read_osm_file(fixture);
    navtest::Mapped_map m(extract);
    EXPECT_EQ(m.summary.graph.unparsed_maxspeeds, 1u);  // "fast"
    EXPECT_EQ(m.summary.graph.paths_without_car_edges, 3u);

    struct Expected {
        uint64_t way;
        uint32_t piece;
        const char* layer;
        uint32_t kind;
        Map_point begin, end;  // vertex positions; begin == end == none for paths without car edges
        bool forward, backward;
        uint32_t kmh_forward, kmh_backward;
        uint32_t flags;
    };
    const Map_point none{0, 0};
    const Expected expected[] = {
        {101, 0, "road local MI", 3, node(0, 0), node(1, 0), true, true, 50, 50, 0},  // cut at the T, not at the footway
        {101, 1, "road local MI", 3, node(1, 0), node(2, 0), true, true, 50, 50, 0},
        {102, 0, "road local MI", 3, node(1, 0), node(1, 1), true, false, 48, 0, 0},  // oneway=yes, 30 mph
        {103, 0, "road local MI", 3, node(2, 0), node(2, 1), false, true, 0, 50, 0},  // oneway=-1, CH:urban
        {104, 0, "road major", 4, node(2, 1), node(3, 1), true, false, 80, 0, 0x400},  // roundabout
        {104, 1, "road major", 4, node(3, 1), node(2, 1), true, false, 80, 0, 0x400},
        {105, 0, "road freeway", 1, node(3, 1), node(4, 1), true, false, 120, 0, 0x400},  // maxspeed=none
        {106, 0, "road local connecting", 3, none, none, false, false, 0, 0, 0},          // access=no
        {107, 0, "road local HI", 3, node(5, 1), node(5, 2), true, true, 6, 6, 0},        // destination, walk
        {108, 0, "road country", 3, node(5, 2), node(6, 2), true, true, 20, 20, 0},       // motor_vehicle=yes, "fast"
        {109, 0, "road country", 3, none, none, false, false, 0, 0, 0},                   // no motor access
        {110, 0, "road walkway", 10, none, none, false, false, 0, 0, 0},
        {111, 0, "road local MI (poor)", 3, node(2, 0), node(2, -1), true, true, 40, 40, 0},
        {111, 1, "road local MI (poor)", 3, node(2, -1), node(2, -1), true, true, 40, 40, 0},  // touches itself
    };

    CRouter router(m.f.dataset, m.slot);
    ASSERT_TRUE(router.has_graph());
    Road_graph& g = router.graph();
    EXPECT_EQ(g.vertex_count(), 11u);
    EXPECT_EQ(g.edge_count(), 17u);
    EXPECT_EQ(m.summary.graph.vertices, 11u);
    EXPECT_EQ(m.summary.graph.edges, 17u);

    std::map<uint64_t, const Map_path*> paths;  // by network id
    for (const auto& block : m.built.written.paths)
        for (const auto& list : block)
            for (const mapbuild::Written_path& w : list) {
                obj_id id = make_path_obj_id(make_page_id(m.slot, w.place.page_index), w.place.page_offset,
                                             w.place.item_index);
                if (m.layer_of(id).rfind("road ", 0) != 0) continue;
                const Map_path& p = m.objects.get_path(id);
                EXPECT_TRUE(paths.emplace(p.traffic_source_id(), &p).second);
            }
    ASSERT_EQ(paths.size(), std::size(expected));

    uint32_t edges_seen = 0;
    for (const Expected& x : expected) {
        SCOPED_TRACE("way " + std::to_string(x.way) + " piece " + std::to_string(x.piece));
        auto it = paths.find(x.way << 16 | x.piece);
        ASSERT_NE(it, paths.end());
        const Map_path& p = *it->second;
        EXPECT_EQ(p.kind, 2u);
        EXPECT_EQ(m.layer_of(p.id), x.layer);
        EXPECT_EQ(p.road_kind(), x.kind);
        EXPECT_EQ(p.forward_passable(), x.forward);
        EXPECT_EQ(p.backward_passable(), x.backward);
        EXPECT_EQ(p.speed(true), x.kmh_forward);
        EXPECT_EQ(p.speed(false), x.kmh_backward);
        EXPECT_EQ(p.flag_word(), x.flags);
        EXPECT_EQ(p.begin_node_flags() | p.end_node_flags(), 0u);
        ASSERT_EQ(p.parts.size(), 1u);
        const std::vector<Map_point>& pts = p.parts[0].points;
        if (!x.forward && !x.backward) {
            EXPECT_EQ(p.forward_edge(), -1);
            EXPECT_EQ(p.backward_edge(), -1);
            EXPECT_EQ(p.begin_node(), -1);
            continue;
        }
        ASSERT_GE(p.begin_node(), 0);
        EXPECT_EQ(g.vertex(uint32_t(p.begin_node())).x, x.begin.x);
        EXPECT_EQ(g.vertex(uint32_t(p.begin_node())).y, x.begin.y);
        EXPECT_EQ(g.vertex(uint32_t(p.end_node())).x, x.end.x);
        EXPECT_EQ(g.vertex(uint32_t(p.end_node())).y, x.end.y);
        EXPECT_EQ(pts.front(), x.begin);
        EXPECT_EQ(pts.back(), x.end);
        EXPECT_EQ(p.forward_edge() >= 0, x.forward);
        EXPECT_EQ(p.backward_edge() >= 0, x.backward);
        uint32_t length = uint32_t(std::llround(p.parts[0].length()));
        for (int32_t e : {p.forward_edge(), p.backward_edge()}) {
            if (e < 0) continue;
            ++edges_seen;
            bool forward = e == p.forward_edge();
            Edge_ref r = g.edge(uint32_t(e));
            EXPECT_EQ(g.road_id(uint32_t(e)), p.id);
            EXPECT_EQ(r.direction(), forward ? 1 : 0);
            EXPECT_EQ(r.source_id(), p.traffic_source_id());
            EXPECT_EQ(r.layer(), obj_item_index(p.id));
            EXPECT_TRUE(r.flags() & edge_real);
            EXPECT_FALSE(r.flags() & edge_no_u_turn);
            EXPECT_EQ(r.base_speed(), mapbuild::base_speed_of(forward ? x.kmh_forward : x.kmh_backward));
            EXPECT_EQ(r.length(), length);
            EXPECT_EQ(g.source_vertex(uint32_t(e)), uint32_t(forward ? p.begin_node() : p.end_node()));
            EXPECT_EQ(g.edge(uint32_t(e)).target(), uint32_t(forward ? p.end_node() : p.begin_node()));
        }
    }
    EXPECT_EQ(edges_seen, 17u);
    for (uint32_t e = 1; e < g.edge_count(); ++e) EXPECT_LE(g.source_vertex(e - 1), g.source_vertex(e));
}

TEST(Road_network, RulesAndSpeedValues) {
    struct Speed {
        const char* text;
        bool known;
        int kmh;  // -1: the class default
    } speeds[] = {{"50", true, 50},     {"30 mph", true, 48},  {"CH:urban", true, 50}, {"CH:rural", true, 80},
                  {"AT:motorway", true, 130}, {"walk", true, 6}, {"none", true, -1}, {"fast", false, -1},
                  {"50;60", false, -1}, {"0", false, -1}, {"", false, -1}};
    for (const Speed& s : speeds) {
        bool known = !s.known;
        std::optional<uint32_t> kmh = mapbuild::parse_maxspeed(s.text, known);
        EXPECT_EQ(known, s.known) << s.text;
        EXPECT_EQ(kmh ? int(*kmh) : -1, s.kmh) << s.text;
    }
    struct Rule {
        const char* highway;
        std::map<std::string, std::string> tags;
        const char* layer;
        uint32_t kind;
        bool forward, backward;
    } rules[] = {
        {"trunk", {{"oneway", "yes"}}, "road major", 2, true, false},
        {"primary", {}, "road major", 3, true, true},
        {"motorway", {{"oneway", "no"}}, "road freeway", 1, true, true},
        {"motorway_link", {}, "road slip", 6, true, false},
        {"trunk_link", {}, "road slip", 6, true, true},
        {"service", {{"service", "parking_aisle"}}, "road service & parking", 8, true, true},
        {"residential", {{"junction", "circular"}}, "road local MI", 5, true, false},
        {"residential", {{"oneway", "reversible"}}, "road local MI", 3, false, false},
        {"residential", {{"access", "private"}}, "road local MI", 3, false, false},
        {"residential", {{"access", "no"}, {"motorcar", "yes"}}, "road local MI", 3, true, true},
        {"track", {{"access", "yes"}}, "road country", 3, true, true},
        {"track", {{"vehicle", "forestry"}}, "road country", 3, false, false},
        {"secondary", {{"tracktype", "grade2"}}, "road major other (poor)", 3, true, true},
        {"service", {{"surface", "dirt"}}, "road service & parking", 7, true, true},  // no poor twin
        {"pedestrian", {{"motorcar", "yes"}}, "road pedestrian zone", 9, false, false},
        {"cycleway", {}, "road trail", 10, false, false},
        {"steps", {}, "road walkway", 10, false, false},
        {"proposed", {}, "", 0, false, false},
    };
    for (const Rule& r : rules) {
        uint32_t unparsed = 0;
        mapbuild::Road_rules got = mapbuild::road_rules(r.highway, r.tags, unparsed);
        SCOPED_TRACE(r.highway);
        EXPECT_EQ(got.layer, r.layer);
        EXPECT_EQ(got.road_kind, r.kind);
        EXPECT_EQ(got.forward, r.forward);
        EXPECT_EQ(got.backward, r.backward);
    }
    uint32_t unparsed = 0;
    mapbuild::Road_rules split =
        mapbuild::road_rules("secondary", {{"maxspeed", "60"}, {"maxspeed:backward", "CH:urban"}}, unparsed);
    EXPECT_EQ(split.speed_forward, 60u);
    EXPECT_EQ(split.speed_backward, 50u);
    EXPECT_EQ(mapbuild::base_speed_of(0), 1);
    EXPECT_EQ(mapbuild::base_speed_of(50), 14);
    EXPECT_EQ(mapbuild::base_speed_of(2000), 255);
}

TEST(Road_network, LargestStronglyConnectedComponent) {
    // 0 <-> 1 -> 2 <-> 3 <-> 4, and 5 alone.
    std::vector<std::pair<uint32_t, uint32_t>> edges = {{0, 1}, {1, 0}, {1, 2}, {2, 3}, {3, 2}, {3, 4}, {4, 3}};
    EXPECT_DOUBLE_EQ(mapbuild::largest_component_share(6, edges), 0.5);
    EXPECT_DOUBLE_EQ(mapbuild::largest_component_share(0, {}), 0.0);
}

}  // namespace
