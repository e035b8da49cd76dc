#pragma once
// The road network of a map from its roads (OpenStreetMap highways, town
// plan streets, scene roads): the rules that give a road its layer, road
// kind, directions open to cars and speeds, the cutting of car roads into
// road paths at the nodes they share, and the graph of those paths
// (docs/map-format.md, "Road network").
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <functional>

#include "mapbuild/chunk_list.h"
#include "mapbuild/map_content.h"
#include "mapbuild/osm_extract.h"
#include "mapbuild/routing_graph_writer.h"

namespace mapbuild {

// The tags the rules read; readers keep these of every road.
const std::vector<const char*>& road_rule_keys();

struct Road_rules {
    std::string layer;  // empty: not a road
    uint32_t road_kind = 0;
    bool forward = false;   // car edges along the stored point order
    bool backward = false;  // and against it
    uint32_t speed_forward = 0;  // km/h; 0 where no car may go
    uint32_t speed_backward = 0;
    bool car() const { return forward || backward; }
};

// `unparsed` counts the maxspeed values that were not understood.
Road_rules road_rules(const std::string& highway, const std::map<std::string, std::string>& tags,
                      uint32_t& unparsed);

// A maxspeed value in km/h: a number, "N mph", "walk", a country zone
// ("CH:urban", ...). nullopt for "none" (`known` true) and for anything
// not understood (`known` false).
std::optional<uint32_t> parse_maxspeed(const std::string& text, bool& known);

// All layer names the rules give, "(poor)" ones included.
const std::vector<std::string>& road_layer_names();

struct Road_piece {
    size_t road = 0;     // index of its road
    uint32_t piece = 0;  // index along the road
    // Its points: road points first_point on, point_count of them; a copy
    // of them unless the network was built without.
    uint32_t first_point = 0;
    uint32_t point_count = 0;
    std::vector<navcore::Map_point> points;
    Road_rules rules;
    uint64_t network_id = 0;
    uint32_t length_m = 0;
    int32_t begin_vertex = -1;  // car pieces only
    int32_t end_vertex = -1;
    bool begin_fork = false;
    bool end_fork = false;
    int32_t forward_edge = -1;
    int32_t backward_edge = -1;
};

struct Road_edge {
    uint32_t piece = 0;
    bool forward = true;
    uint32_t source = 0;
    uint32_t target = 0;
};

struct Road_network {
    // By road, then along it. In chunks: a large map's pieces are never
    // copied to grow, and a user done with the first ones can let them go,
    // the room of each chunk going back to the system once it is emptied.
    Chunk_list<Road_piece> pieces;
    std::vector<navcore::Map_point> vertices;
    std::vector<Road_edge> edges;  // sorted by source vertex, then piece order
    uint32_t unparsed_maxspeeds = 0;
    uint32_t fork_vertices = 0;
};

// Without `copy_points` the pieces' points stay in the roads alone (a large
// map's road points are then not held twice).
Road_network build_road_network(const Extract_list<Osm_road>& roads, bool copy_points = true);

// The road graph of a built map.
struct Graph_figures {
    uint32_t vertices = 0;
    uint32_t edges = 0;
    double car_network_km = 0;  // road paths with car edges
    uint32_t paths_without_car_edges = 0;
    double largest_component_share = 0;  // of the vertices, strongly connected
    uint32_t unparsed_maxspeeds = 0;
    uint32_t fork_vertices = 0;  // vertices whose road ends carry the fork flag
};

// A piece as a network path: the road kind, passability, flag word and
// forks in the attribute bits, its edges in the links, its speeds in the
// values, its network id, its one part, and the value pair of its vertices
// (car pieces) after `entries`.
Path_spec road_path_spec(const Road_piece& piece, std::vector<Path_entry> entries);

// What the graph takes from a piece once its road path is made: a large
// map's network need not be held whole until the layout is done (the
// vertices and edges come from the network as they are).
struct Graph_piece {
    uint64_t network_id = 0;
    uint32_t length_m = 0;
    uint16_t layer = 0;  // its number, for a car piece (the edges' layer bits)
    uint8_t base_speed_forward = 0;  // base_speed_of the piece's speeds
    uint8_t base_speed_backward = 0;
    bool road = false;
    bool car = false;
};

struct Graph_network {
    std::vector<Graph_piece> pieces;
    std::vector<navcore::Map_point> vertices;
    std::vector<Road_edge> edges;
    uint32_t unparsed_maxspeeds = 0;
    uint32_t fork_vertices = 0;
};

// What the graph takes from a piece; `layer` numbers a layer name.
Graph_piece graph_piece(const Road_piece& piece, const std::function<uint32_t(const std::string&)>& layer);

// The graph of the network for the writer: `where` says where a piece's road
// path went in the layout. Fills `figures` when given.
Graph_spec road_graph_spec(const Graph_network& network, const std::function<Path_ref(uint32_t piece)>& where,
                           Graph_figures* figures);
// The same from the whole network: `layer` numbers a layer name.
Graph_spec road_graph_spec(const Road_network& network, const std::function<uint32_t(const std::string&)>& layer,
                           const std::function<Path_ref(uint32_t piece)>& where, Graph_figures* figures);

// Base speed of an edge: km/h / 3.6 rounded, 1 to 255 m/s.
uint8_t base_speed_of(uint32_t kmh);

// The share (0..1) of the vertices in the largest strongly connected
// component of a directed graph.
double largest_component_share(uint32_t vertex_count, const std::vector<std::pair<uint32_t, uint32_t>>& edges);

}  // namespace mapbuild
