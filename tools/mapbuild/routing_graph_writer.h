#pragma once
// Writes a routing graph given as vertices and edges: edges sorted by
// source vertex (stable, so edges of one vertex keep their order), end
// indexes computed, records laid out from byte 8 of consecutive 8,192-byte
// pages of tag 7 appended to the image. Returns the descriptor that the
// database's metadata must carry under "routing-graph".
#include <cstdint>
#include <vector>

#include "mapbuild/db_image.h"
#include "mapbuild/map_content.h"
#include "navcore/geo_math.h"
#include "navcore/store2/routing_graph_format.h"

namespace mapbuild {

struct Graph_vertex_spec {
    navcore::Map_point point;
    bool flag = false;  // bit 31 of the first word, which readers ignore
};

struct Graph_edge_spec {
    uint32_t source = 0;
    uint32_t target = 0;
    uint64_t road_id = 0;    // slot bits 52-59 are written 0
    uint64_t source_id = 0;  // jam table key
    uint16_t flags = 0;      // layer, u-turn, real, direction; the run-time flag is cleared
    uint8_t base_speed = 0;  // m/s
    uint32_t length = 0;     // m
    // The road path the edge runs along: build_database fills road_id with
    // its record's id (slot 0) once the layout is written.
    Path_ref road_path{0, 0, 0, true};
};

struct Graph_spec {
    std::vector<Graph_vertex_spec> vertices;
    std::vector<Graph_edge_spec> edges;
};

struct Written_graph {
    navcore::Routing_graph_descriptor descriptor;
    // File index of each edge of the graph as it was given.
    std::vector<uint32_t> edge_index;
    std::vector<uint32_t> vertex_pages;
    std::vector<uint32_t> edge_pages;
};

// Edges naming a vertex that does not exist are refused with
// std::invalid_argument; so is an image whose page size is not 8,192.
Written_graph write_routing_graph(Db_image& image, const Graph_spec& graph);

}  // namespace mapbuild
