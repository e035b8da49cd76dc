// The road network that the map builder makes of OpenStreetMap highways:
// road paths cut at the junctions of car roads, their network attributes
// read back through Map_path, and the graph records that point back to
// them; and the rules for layers, kinds, directions and speeds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "map_fixture.h"
#include "mapbuild/scene.h"
#include "support/command_run.h"
#include "support/temp_dir.h"
#include "mapbuild/osm_reader.h"
#include "mapbuild/road_network.h"
#include "navcore/geo_math.h"
#include "navcore/router/crouter.h"
#include "navcore/store2/map_path.h"

namespace {

using namespace navcore;

// The OSM fixture whose ways 101 to 111 the table below describes.
const std::string fixture = std::string(NAV_SOURCE_DIR) + "/tests/tools/data/road_network.osm";

// Node (i, j) of the fixture.
Map_point node(double i, double j) {
    // i steps the first angle by 0.001 degree from 9.5, and j steps the second from 47.1, both
    // turned into radians; node(2, -1) is 9.502 and 47.099. The checked conversion's result is
    // dereferenced, so these points must lie in its range.
    return *geo_to_map_point_checked((9.5 + i / 1000) * M_PI / 180, (47.1 + j / 1000) * M_PI / 180);
}

// Reads the fixture and builds a map from it. For each road piece in the table, it checks layer,
// kind, directions, speeds and vertices. It then checks each graph edge against the path it points
// back to.
TEST(Road_network, OsmHighwaysBecomeRoadPathsAndGraphEdges) {
    mapbuild::Osm_extract extract = mapbuild::read_osm_file(fixture);
    navtest::Mapped_map m(extract);
    EXPECT_EQ(m.summary.graph.unparsed_maxspeeds, 1u);  // "fast"
    // Ways 106, 109 and 110 of the table have no car edges.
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
    // Position expected for both ends of a path with no car edges.
    const Map_point none{0, 0};
    // One row per piece; a way's pieces are numbered from 0 at its cuts. Way 104, the roundabout,
    // is two pieces between node(2, 1) and node(3, 1). For speeds, 30 mph gives 48 km/h, walk
    // gives 6, and maxspeed=none gives the freeway's 120.
    const Expected expected[] = {
        {101, 0, "road local MI", 3, node(0, 0), node(1, 0), true, true, 50, 50, 0},  // cut at the T, not at the footway
        {101, 1, "road local MI", 3, node(1, 0), node(2, 0), true, true, 50, 50, 0},
        {102, 0, "road local MI", 3, node(1, 0), node(1, 1), true, false, 48, 0, 0},  // oneway=yes, 30 mph
        {103, 0, "road local MI", 3, node(2, 0), node(2, 1), false, true, 0, 50, 0},  // oneway=-1, CH:urban
        // No road is a through route: guidance would pass every junction of
        // two of them in silence.
        {104, 0, "road major", 4, node(2, 1), node(3, 1), true, false, 80, 0, 0},  // roundabout
        {104, 1, "road major", 4, node(3, 1), node(2, 1), true, false, 80, 0, 0},
        {105, 0, "road freeway", 1, node(3, 1), node(4, 1), true, false, 120, 0, 0},  // maxspeed=none
        {106, 0, "road local connecting", 3, none, none, false, false, 0, 0, 0},          // access=no
        {107, 0, "road local HI", 3, node(5, 1), node(5, 2), true, true, 6, 6, 0},        // destination, walk
        {108, 0, "road country", 3, node(5, 2), node(6, 2), true, true, 20, 20, 0},       // motor_vehicle=yes, "fast"
        {109, 0, "road country", 3, none, none, false, false, 0, 0, 0},                   // no motor access
        {110, 0, "road walkway", 10, none, none, false, false, 0, 0, 0},
        {111, 0, "road local MI (poor)", 3, node(2, 0), node(2, -1), true, true, 40, 40, 0},
        {111, 1, "road local MI (poor)", 3, node(2, -1), node(2, -1), true, true, 40, 40, 0},  // touches itself
    };

    // The router over the built slot must find a road graph in it.
    CRouter router(m.f.dataset, m.slot);
    ASSERT_TRUE(router.has_graph());
    Road_graph& g = router.graph();
    // The vertices are the 11 distinct ends in the table. There is one edge per open direction: 4
    // for way 101, 1 each for 102, 103 and 105, 2 each for 104, 107 and 108, and 4 for way 111.
    // That makes 17.
    EXPECT_EQ(g.vertex_count(), 11u);
    EXPECT_EQ(g.edge_count(), 17u);
    EXPECT_EQ(m.summary.graph.vertices, 11u);
    EXPECT_EQ(m.summary.graph.edges, 17u);

    // Road paths keyed by their network id. Each emplace must succeed, so no two road paths share
    // an id.
    std::map<uint64_t, const Map_path*> paths;  // by network id
    for (const auto& block : m.built.written.paths)
        for (const auto& list : block)
            for (const mapbuild::Written_path& w : list) {
                // The object id is rebuilt from where the writer placed the path: the page index
                // within the slot, the offset in the page and the item index.
                obj_id id = make_path_obj_id(make_page_id(m.slot, w.place.page_index), w.place.page_offset,
                                             w.place.item_index);
                // rfind at position 0 is a prefix test, so only layers whose names begin with
                // "road " are kept.
                if (m.layer_of(id).rfind("road ", 0) != 0) continue;
                const Map_path& p = m.objects.get_path(id);
                EXPECT_TRUE(paths.emplace(p.traffic_source_id(), &p).second);
            }
    ASSERT_EQ(paths.size(), std::size(expected));

    uint32_t edges_seen = 0;
    for (const Expected& x : expected) {
        SCOPED_TRACE("way " + std::to_string(x.way) + " piece " + std::to_string(x.piece));
        // Network ids are way << 16 | piece, so way 101 piece 1 is 101 x 65536 + 1 = 6619137.
        auto it = paths.find(x.way << 16 | x.piece);
        ASSERT_NE(it, paths.end());
        const Map_path& p = *it->second;
        // Every road path here has path kind 2.
        EXPECT_EQ(p.kind, 2u);
        EXPECT_EQ(m.layer_of(p.id), x.layer);
        EXPECT_EQ(p.road_kind(), x.kind);
        EXPECT_EQ(p.forward_passable(), x.forward);
        EXPECT_EQ(p.backward_passable(), x.backward);
        EXPECT_EQ(p.speed(true), x.kmh_forward);
        EXPECT_EQ(p.speed(false), x.kmh_backward);
        EXPECT_EQ(p.flag_word(), x.flags);
        // No piece in the table carries node flags at either end.
        EXPECT_EQ(p.begin_node_flags() | p.end_node_flags(), 0u);
        ASSERT_EQ(p.parts.size(), 1u);
        const std::vector<Map_point>& pts = p.parts[0].points;
        // A path open in neither direction has no edges and no begin vertex. Its end vertex is not
        // checked.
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
        // The piece's first and last points lie on its vertices.
        EXPECT_EQ(pts.front(), x.begin);
        EXPECT_EQ(pts.back(), x.end);
        EXPECT_EQ(p.forward_edge() >= 0, x.forward);
        EXPECT_EQ(p.backward_edge() >= 0, x.backward);
        // Each edge's length is the part's length rounded to the nearest whole unit.
        uint32_t length = uint32_t(std::llround(p.parts[0].length()));
        for (int32_t e : {p.forward_edge(), p.backward_edge()}) {
            if (e < 0) continue;
            ++edges_seen;
            // Direction 1 marks the forward edge, which runs from the begin vertex to the end
            // vertex; the backward edge runs the other way.
            bool forward = e == p.forward_edge();
            Edge_ref r = g.edge(uint32_t(e));
            EXPECT_EQ(g.road_id(uint32_t(e)), p.id);
            EXPECT_EQ(r.direction(), forward ? 1 : 0);
            EXPECT_EQ(r.source_id(), p.traffic_source_id());
            // The edge's layer field holds the path's item index.
            EXPECT_EQ(r.layer(), obj_item_index(p.id));
            EXPECT_TRUE(r.flags() & edge_real);
            EXPECT_FALSE(r.flags() & edge_no_u_turn);
            // The base speed is base_speed_of applied to the km/h in that direction.
            EXPECT_EQ(r.base_speed(), mapbuild::base_speed_of(forward ? x.kmh_forward : x.kmh_backward));
            EXPECT_EQ(r.length(), length);
            EXPECT_EQ(g.source_vertex(uint32_t(e)), uint32_t(forward ? p.begin_node() : p.end_node()));
            EXPECT_EQ(g.edge(uint32_t(e)).target(), uint32_t(forward ? p.end_node() : p.begin_node()));
        }
    }
    // The table accounts for as many edges as the graph holds.
    EXPECT_EQ(edges_seen, 17u);
    // Edges are stored in order of their source vertex.
    for (uint32_t e = 1; e < g.edge_count(); ++e) EXPECT_LE(g.source_vertex(e - 1), g.source_vertex(e));
}

// The graph as (road, piece, direction) -> what the edge is and which such
// keys leave its target: independent of vertex numbers and positions.
using Edge_key = std::tuple<uint64_t, uint64_t, int>;
using Signature = std::map<Edge_key, std::tuple<std::string, uint32_t, int, std::set<Edge_key>>>;

// Describes each edge by a key: road number minus first_road, piece, and direction. Each key maps
// to the edge's layer name, road kind, base speed and the keys of the edges leaving its target.
// Subtracting first_road lets the OSM fixture's roads, numbered from 101, and the scene's roads,
// numbered from 1, compare equal. A repeated key would overwrite its entry.
Signature graph_signature(navtest::Dataset_fixture& f, uint32_t slot, const mapbuild::Database_spec& spec,
                          uint64_t first_road) {
    Map_objects objects(*f.pager, *f.dataset);
    CRouter router(f.dataset, slot);
    Road_graph& g = router.graph();
    auto key = [&](uint32_t e) {
        const Map_path& p = objects.get_path(g.road_id(e));
        // This reverses way << 16 | piece: the high bits give the road and the low 16 bits the
        // piece.
        return Edge_key{(p.traffic_source_id() >> 16) - first_road, p.traffic_source_id() & 0xFFFF,
                        g.edge(e).direction()};
    };
    Signature out;
    for (uint32_t e = 0; e < g.edge_count(); ++e) {
        std::set<Edge_key> next;
        // The edges leaving a vertex form the range [begin, end).
        Edge_range leaving = g.edges_of(g.edge(e).target());
        for (uint32_t n = leaving.begin; n < leaving.end; ++n) next.insert(key(n));
        const Map_path& p = objects.get_path(g.road_id(e));
        // .at throws if the item index is past the end of the spec's layer list.
        out[key(e)] = {spec.vocabulary.layers.at(obj_item_index(p.id)).name, p.road_kind(), g.edge(e).base_speed(),
                       next};
    }
    return out;
}

// A network built without copies of the pieces' points names the same
// stretches of its roads, and is otherwise the same network.
TEST(Road_network, PiecesNameTheirPointsInTheirRoads) {
    // Builds the network twice from the same roads. The first copies each piece's points; the
    // second, with the second argument false, does not.
    const mapbuild::Osm_extract extract = mapbuild::read_osm_file(fixture);
    const mapbuild::Road_network copied = mapbuild::build_road_network(extract.roads);
    const mapbuild::Road_network lean = mapbuild::build_road_network(extract.roads, false);
    ASSERT_EQ(lean.pieces.size(), copied.pieces.size());
    ASSERT_GT(copied.pieces.size(), 5u);
    for (size_t p = 0; p < copied.pieces.size(); ++p) {
        SCOPED_TRACE(p);
        const mapbuild::Road_piece& a = copied.pieces[p];
        const mapbuild::Road_piece& b = lean.pieces[p];
        const std::vector<Map_point>& road = extract.roads[a.road].points;
        // A piece's stretch must lie within its road's points.
        ASSERT_LE(size_t(a.first_point) + a.point_count, road.size());
        // The copied points are exactly that stretch of the road.
        EXPECT_EQ(a.points, std::vector<Map_point>(road.begin() + a.first_point,
                                                   road.begin() + a.first_point + a.point_count));
        EXPECT_TRUE(b.points.empty());
        // Every other field must match; std::tie compares them as one tuple.
        EXPECT_EQ(std::tie(b.road, b.piece, b.first_point, b.point_count, b.length_m, b.begin_vertex, b.end_vertex,
                           b.begin_fork, b.end_fork, b.forward_edge, b.backward_edge, b.network_id),
                  std::tie(a.road, a.piece, a.first_point, a.point_count, a.length_m, a.begin_vertex, a.end_vertex,
                           a.begin_fork, a.end_fork, a.forward_edge, a.backward_edge, a.network_id));
    }
    EXPECT_EQ(lean.vertices, copied.vertices);
    EXPECT_EQ(lean.fork_vertices, copied.fork_vertices);
}

// Builds the fixture's roads from OSM and the same roads from a JSON scene, and expects the same
// 17-edge graph from both.
TEST(Road_network, ASceneWithTheSameRoadsBuildsTheSameGraph) {
    navtest::Mapped_map osm(mapbuild::read_osm_file(fixture));
    std::string text = navtest::read_text(std::string(NAV_SOURCE_DIR) + "/tests/tools/data/road_network_scene.json");
    mapbuild::Database_spec spec = mapbuild::read_scene(text).at(0);
    navtest::Dataset_fixture f;
    // The scene is built as a second map in its own slot, registered with the dataset.
    uint32_t slot = f.open("scene.ndb", mapbuild::build_database(spec).image);
    f.dataset->register_db(slot);
    Signature expected = graph_signature(osm.f, osm.slot, osm.spec, 101);
    EXPECT_EQ(expected.size(), 17u);
    // Both graphs must give the same signature: the same edges with the same layers, kinds, speeds
    // and successors, whatever their vertex numbering.
    EXPECT_EQ(graph_signature(f, slot, spec, 1), expected);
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
        // known starts as the opposite of the expected answer, so the check sees that
        // parse_maxspeed wrote it. Having no value stands for the class default. "none" is known
        // yet gives no value, while "fast" is neither known nor given a value.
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
    // The table's rules work as follows. A reversible oneway or private access closes both
    // directions. motorcar=yes reopens a road with access=no, but not a pedestrian zone. A
    // forestry track is closed. grade2 moves a secondary road to a poor layer. An unknown highway
    // such as proposed gets an empty layer and kind 0.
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
    // Forward takes maxspeed (60). Backward takes maxspeed:backward (CH:urban, 50 km/h).
    mapbuild::Road_rules split =
        mapbuild::road_rules("secondary", {{"maxspeed", "60"}, {"maxspeed:backward", "CH:urban"}}, unparsed);
    EXPECT_EQ(split.speed_forward, 60u);
    EXPECT_EQ(split.speed_backward, 50u);
    // 0 km/h maps to 1, 50 to 14, and 2000 to 255, the largest value a byte holds.
    EXPECT_EQ(mapbuild::base_speed_of(0), 1);
    EXPECT_EQ(mapbuild::base_speed_of(50), 14);
    EXPECT_EQ(mapbuild::base_speed_of(2000), 255);
}

TEST(Road_network, ForksAndRoadsJoinedByPosition) {
    // A stem from the south splitting into two branches 40 m apart after
    // 100 m: all three ends at the split carry the fork flag. No node ids:
    // the roads join where they share a position.
    auto at = [](int32_t x, int32_t y) { return Map_point{x * 100, y * 100}; };
    // Four pieces on six vertices: the stem's two ends, the two branch ends, and both ends of the
    // fourth road. The fourth road starts on the stem's middle, which is not an end of the stem,
    // so the stem is not cut there.
    mapbuild::Extract_list<mapbuild::Osm_road> roads = {
        {"residential", {}, {at(0, 0), at(0, 100)}, 0, {}, {}},
        {"residential", {}, {at(0, 100), at(-20, 200)}, 0, {}, {}},
        {"residential", {}, {at(0, 100), at(20, 200)}, 0, {}, {}},
        {"residential", {}, {at(0, 50), at(50, 50)}, 0, {}, {}},  // touches the stem's middle: not a joint
    };
    mapbuild::Road_network net = mapbuild::build_road_network(roads);
    ASSERT_EQ(net.pieces.size(), 4u);
    EXPECT_EQ(net.vertices.size(), 6u);
    EXPECT_TRUE(net.pieces[0].end_fork);
    EXPECT_FALSE(net.pieces[0].begin_fork);
    EXPECT_TRUE(net.pieces[1].begin_fork);
    EXPECT_TRUE(net.pieces[2].begin_fork);
    EXPECT_FALSE(net.pieces[1].end_fork);
    EXPECT_EQ(net.fork_vertices, 1u);
    EXPECT_EQ(net.pieces[0].end_vertex, net.pieces[1].begin_vertex);
    EXPECT_EQ(net.pieces[0].end_vertex, net.pieces[2].begin_vertex);
    // Each residential piece is open both ways, so 4 pieces give 8 edges.
    EXPECT_EQ(net.edges.size(), 8u);
    for (uint32_t e = 1; e < net.edges.size(); ++e) EXPECT_LE(net.edges[e - 1].source, net.edges[e].source);
}

TEST(Road_network, OnlyAYJunctionIsAFork) {
    // Roads meeting at (0, 100) (units of 100 map units, about 19 m).
    auto at = [](int32_t x, int32_t y) { return Map_point{x * 100, y * 100}; };
    using Line = std::vector<Map_point>;
    struct Case {
        const char* name;
        std::vector<Line> roads;
        bool fork;
    };
    // Each branch of the plain Y moves 20 units sideways per 100 up, about 11 degrees off the
    // stem's line. The wide Y's 45 degrees on each side is no fork.
    const Case cases[] = {
        {"Y", {{at(0, 0), at(0, 100)}, {at(0, 100), at(-20, 200)}, {at(0, 100), at(20, 200)}}, true},
        // The branches part only after 20 m: their directions are taken
        // 20 m out, not at their first points.
        {"Y, branches side by side first",
         {{at(0, 0), at(0, 100)}, {at(0, 100), at(-1, 102), at(-30, 200)}, {at(0, 100), at(1, 102), at(30, 200)}},
         true},
        {"wide Y", {{at(0, 0), at(0, 100)}, {at(0, 100), at(-100, 200)}, {at(0, 100), at(100, 200)}}, false},
        {"T", {{at(-100, 100), at(0, 100)}, {at(0, 100), at(100, 100)}, {at(0, 100), at(0, 0)}}, false},
        {"crossing",
         {{at(-100, 100), at(0, 100)}, {at(0, 100), at(100, 100)}, {at(0, 100), at(0, 0)}, {at(0, 100), at(0, 200)}},
         false},
        {"bend", {{at(0, 0), at(0, 100)}, {at(0, 100), at(100, 100)}}, false},
        // Two close branches, but the third road leaves beside them.
        {"arrow", {{at(0, 100), at(-100, 120)}, {at(0, 100), at(-20, 200)}, {at(0, 100), at(20, 200)}}, false},
    };
    for (const Case& c : cases) {
        mapbuild::Extract_list<mapbuild::Osm_road> roads;
        for (const Line& line : c.roads) roads.push_back({"residential", {}, line, 0, {}, {}});
        // Built with point copies, since the loop below reads piece.points.
        mapbuild::Road_network net = mapbuild::build_road_network(roads);
        EXPECT_EQ(net.fork_vertices, c.fork ? 1u : 0u) << c.name;
        for (const mapbuild::Road_piece& piece : net.pieces) {
            // A piece carries a fork flag at an end exactly when the case is a fork and that end
            // is the junction.
            bool at_junction_begin = piece.points.front() == at(0, 100);
            bool at_junction_end = piece.points.back() == at(0, 100);
            EXPECT_EQ(piece.begin_fork, c.fork && at_junction_begin) << c.name;
            EXPECT_EQ(piece.end_fork, c.fork && at_junction_end) << c.name;
        }
    }
}

TEST(Road_network, ALesserRoadLeavingARoadThatGoesOnIsNoFork) {
    // A stem from the south meeting two branches at (0, 100), 17 degrees
    // apart (units of 100 map units).
    auto at = [](int32_t x, int32_t y) { return Map_point{x * 100, y * 100}; };
    struct Road {
        const char* highway;
        std::vector<Map_point> line;
        std::map<std::string, std::string> tags = {};
    };
    struct Case {
        const char* name;
        Road stem, left, right;
        bool fork;
    };
    // left and right move 30 units sideways per 100 up, about 17 degrees off straight; bent moves
    // 47, about 25 degrees.
    const std::vector<Map_point> stem = {at(0, 0), at(0, 100)}, straight = {at(0, 100), at(0, 200)},
                                 left = {at(0, 100), at(-30, 200)}, bent = {at(0, 100), at(-47, 200)},
                                 right = {at(0, 100), at(30, 200)};
    const std::map<std::string, std::string> gravel = {{"surface", "gravel"}};
    // Road class decides these cases. A lesser road leaving a main road that goes on straight is
    // no fork, whatever the surface, and neither is a motorway link. Two branches of one class, or
    // a main road that bends 25 degrees, make a fork.
    const Case cases[] = {
        {"a side road leaving a main road that goes on", {"primary", stem}, {"residential", left},
         {"primary", straight}, false},
        {"the same on the other side", {"primary", stem}, {"primary", straight}, {"service", right}, false},
        {"an unpaved main road going on", {"primary", stem, gravel}, {"residential", left},
         {"primary", straight, gravel}, false},
        {"a link leaving a motorway", {"motorway", stem}, {"motorway", straight}, {"motorway_link", right}, false},
        {"a main road splitting in two", {"primary", stem}, {"primary", left}, {"primary", right}, true},
        {"a split of two roads of one class", {"residential", stem}, {"residential", left},
         {"residential", straight}, true},
        {"a side road where the main road bends 25 degrees", {"primary", stem}, {"primary", bent},
         {"residential", straight}, true},
        {"a lesser stem meeting a main road and a road of its own class", {"residential", stem},
         {"residential", left}, {"primary", straight}, true},
    };
    for (const Case& c : cases) {
        mapbuild::Extract_list<mapbuild::Osm_road> roads;
        // Roads are added as stem, left, right. Each keeps its own tags, which are empty unless
        // the case gives some.
        for (const Road* r : {&c.stem, &c.left, &c.right}) roads.push_back({r->highway, {}, r->line, 0, {}, r->tags});
        mapbuild::Road_network net = mapbuild::build_road_network(roads);
        EXPECT_EQ(net.fork_vertices, c.fork ? 1u : 0u) << c.name;
    }
}

TEST(Road_network, ARoadThatGoesOnThroughAJunctionOrTurnsThereIsNoFork) {
    // Roads meeting at (0, 100) (units of 100 map units); the plain Y has
    // a stem from the south and branches 11 degrees either side of its
    // line. Guidance reads the fork flag whichever way it drives through,
    // so a road going on through the junction (bending, or turning back on
    // itself in a hairpin) would hear "keep" on every bend and hairpin.
    auto at = [](int32_t x, int32_t y) { return Map_point{x * 100, y * 100}; };
    using Line = std::vector<Map_point>;
    struct Road {
        Line line;
        std::string name = "";
        const char* highway = "residential";
        std::map<std::string, std::string> tags = {};
    };
    struct Case {
        const char* name;
        std::vector<Road> roads;
        bool fork;
    };
    const Line stem = {at(0, 0), at(0, 100)}, left = {at(0, 100), at(-20, 200)}, right = {at(0, 100), at(20, 200)};
    // A name going on from the stem into a branch cancels the fork for the Hintergass roads. It
    // also cancels it for the motorways opened both ways with oneway=no, but not for the motorways
    // as they are.
    const Case cases[] = {
        {"a Y of three roads", {{stem}, {left}, {right}}, true},
        {"a hairpin of one way, a side road going on from it", {{stem}, {{at(-20, 200), at(0, 100), at(20, 200)}}},
         false},
        {"the hairpin as two ways of one name", {{stem}, {left, "Bergstrasse"}, {right, "Bergstrasse"}}, false},
        {"a road going on by its name, a road joining it from behind",
         {{stem, "Hintergass"}, {left, "Hintergass"}, {right, "Kasparigass"}},
         false},
        {"a road going on as one way, bending 11 degrees", {{{at(0, 0), at(0, 100), at(-20, 200)}}, {right}}, false},
        {"a one-way road splitting, its name going on", {{stem, "A1", "motorway"}, {left, "A1", "motorway"},
         {right, "A2", "motorway"}}, true},
        {"the same with the branches open both ways", {{stem, "A1", "motorway", {{"oneway", "no"}}},
         {left, "A1", "motorway", {{"oneway", "no"}}}, {right, "A2", "motorway", {{"oneway", "no"}}}}, false},
        // 50 and 10 degrees off the stem's line on one side, 40 apart: the
        // road bends, and the other one is a turn.
        {"a branch 50 degrees off the stem's line", {{stem}, {{at(0, 100), at(-77, 164)}}, {{at(0, 100), at(-17, 198)}}},
         false},
        // Leaving 56 degrees off the line, then running 5 degrees off it: a
        // turn to guidance, which measures turns on a road's first piece.
        {"a branch leaving in a curve", {{stem}, {{at(0, 100), at(-3, 102), at(-10, 200)}}, {right}}, false},
        {"a lesser road meeting a main road where it bends",
         {{stem}, {left, "", "primary"}, {right, "", "primary"}},
         false},
        {"a one-way slip road splitting into two one-way main roads",
         {{stem, "", "motorway_link"}, {left, "", "primary", {{"oneway", "yes"}}},
          {right, "", "primary", {{"oneway", "yes"}}}},
         true},
    };
    for (const Case& c : cases) {
        mapbuild::Extract_list<mapbuild::Osm_road> roads;
        // Each road gets its highway, its name, its line and its tags.
        for (const Road& r : c.roads) roads.push_back({r.highway, {r.name, {}}, r.line, 0, {}, r.tags});
        mapbuild::Road_network net = mapbuild::build_road_network(roads);
        EXPECT_EQ(net.fork_vertices, c.fork ? 1u : 0u) << c.name;
    }
}

// Damages one 16-bit field of edge 0 in a copy of the built image, writes the copy to a file and
// runs ndb-check on it.
TEST(Road_network, NdbCheckRefusesADamagedGraph) {
    navtest::Mapped_map m(mapbuild::read_osm_file(fixture));
    navtest::TempDir dir;
    struct Case {
        const char* name;
        uint32_t offset;  // in edge 0's record
        uint16_t value;
        const char* error;
    } cases[] = {
        {"target", 16, 9999, "ERROR: graph: edge 0: target out of range"},
        {"direction", 20, 0, "does not link back to it"},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy of the built image.
        mapbuild::Db_image image = m.built.image;
        // Edge 0's record starts 8 bytes into the first edge page.
        uint8_t* record = image.page(m.built.graph->edge_pages[0]) + 8;
        // In the target case, 9999 replaces the target, though the graph has only 11 vertices. In
        // the direction case, value is 0, so the stored word is the old one with only its top bit
        // flipped.
        store_u16le(record + c.offset, uint16_t(c.value | (c.offset == 20 ? load_u16le(record + 20) ^ 0x8000 : 0)));
        std::string file = (dir.path() / (std::string(c.name) + ".ndb")).string();
        image.write_file(file);
        // ndb-check must end with status 1 and name the damage.
        navtest::Command_run r = navtest::run_command(std::string(NDB_CHECK_PATH) + " '" + file + "'");
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(c.error), std::string::npos) << c.name << "\n" << r.out;
    }
}

TEST(Road_network, LargestStronglyConnectedComponent) {
    // 0 <-> 1 -> 2 <-> 3 <-> 4, and 5 alone.
    std::vector<std::pair<uint32_t, uint32_t>> edges = {{0, 1}, {1, 0}, {1, 2}, {2, 3}, {3, 2}, {3, 4}, {4, 3}};
    // The components are {0, 1}, {2, 3, 4} and {5}, so the largest holds 3 of 6 vertices: 0.5.
    // Edge 1 -> 2 has no way back, so it joins nothing.
    EXPECT_DOUBLE_EQ(mapbuild::largest_component_share(6, edges), 0.5);
    // An empty graph gives 0.
    EXPECT_DOUBLE_EQ(mapbuild::largest_component_share(0, {}), 0.0);
}

}  // namespace
