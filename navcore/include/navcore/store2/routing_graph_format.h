#pragma once
// The bytes of a database's routing graph: the descriptor in the metadata
// (member "routing-graph") and the vertex and edge records on graph pages
// (tag 7). The reader (the router) and the map writer both go through this
// file; docs/map-format.md describes the layout.
//
// A graph is two record vectors, each a run of consecutive 8,192-byte
// pages. A page keeps the store's CRC and descriptor words in bytes 0-7;
// records follow from byte 8, over the bytes the page header leaves to the
// page kind.
#include <cstdint>
#include <json/value.h>
#include <string>

#include "navcore/store2/db_format.h"

namespace navcore {

inline uint16_t load_u16le(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void store_u16le(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint64_t load_u64le(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
inline void store_u64le(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

constexpr const char* routing_graph_member = "routing-graph";
constexpr uint32_t graph_page_size = 8192;
constexpr uint32_t graph_records_offset = 8;

// Vertex: u32 edge end index (bit 31 a flag nobody reads), i32 x, i32 y.
struct Vertex_layout {
    static constexpr uint32_t size = 12;
    static constexpr uint32_t per_page = 682;
    static constexpr uint32_t end_offset = 0;
    static constexpr uint32_t x_offset = 4;
    static constexpr uint32_t y_offset = 8;
    static constexpr uint32_t end_mask = 0x7FFFFFFF;
};

// Edge: u64 road id, u64 traffic source id, u32 target vertex, u16 flags,
// u8 time factor (run time only), u8 base speed (m/s), u32 length (m),
// 4 bytes unused.
struct Edge_layout {
    static constexpr uint32_t size = 32;
    static constexpr uint32_t per_page = 255;
    static constexpr uint32_t road_id_offset = 0;
    static constexpr uint32_t source_id_offset = 8;
    static constexpr uint32_t target_offset = 16;
    static constexpr uint32_t flags_offset = 20;
    static constexpr uint32_t time_factor_offset = 22;
    static constexpr uint32_t base_speed_offset = 23;
    static constexpr uint32_t length_offset = 24;
};

// Edge flag bits.
constexpr uint16_t edge_layer_mask = 0x07FF;
constexpr uint16_t edge_no_u_turn = 0x1000;
// Set in memory once the time factor is computed; always clear in a file.
constexpr uint16_t edge_time_factor_known = 0x2000;
constexpr uint16_t edge_real = 0x4000;
// The edge's direction along its road; picks the directional jam record.
constexpr uint16_t edge_direction = 0x8000;

// Bits 52-59 of a road id name the database slot; stored ids keep them 0.
constexpr uint64_t road_id_slot_mask = uint64_t(0xFF) << 52;

// One record vector: in-file page references of its first and last page,
// record count, page size. An empty vector has count 0 and no pages.
struct Graph_vector_desc {
    uint32_t first_page = 0;
    uint32_t last_page = 0;
    uint32_t count = 0;
    uint32_t page_size = graph_page_size;
    friend bool operator==(const Graph_vector_desc&, const Graph_vector_desc&) = default;
};

struct Routing_graph_descriptor {
    Graph_vector_desc vertices;
    Graph_vector_desc edges;
    friend bool operator==(const Routing_graph_descriptor&, const Routing_graph_descriptor&) = default;
};

enum class Graph_descriptor_status { absent, present, malformed };

// Reads the "routing-graph" member of a database's metadata. `error` says
// what is wrong with a malformed one (a member missing or not a 32-bit
// unsigned number).
Graph_descriptor_status read_routing_graph_descriptor(const Json::Value& metadata, Routing_graph_descriptor& out,
                                                      std::string& error);
Json::Value routing_graph_descriptor_json(const Routing_graph_descriptor& descriptor);

// Whether the descriptor fits a database of `page_count` pages: page size
// 8,192, both ranges in this database and inside the file, not
// overlapping, each count within its pages. Empty when sound, else why not.
std::string check_routing_graph_descriptor(const Routing_graph_descriptor& descriptor, uint32_t page_count);

// Pages a vector of `count` records takes.
constexpr uint32_t graph_pages_for(uint32_t count, uint32_t per_page) { return (count + per_page - 1) / per_page; }

}  // namespace navcore
