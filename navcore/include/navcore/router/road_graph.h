#pragma once
// Road_graph: the routing graph of one database, read through its two
// record vectors (vertices, edges) and their page caches. Outgoing edges of
// vertex v are [end(v - 1), end(v)) with end(-1) = 0, so edges are sorted
// by their source vertex.
//
// The map file is outside input, so records are checked as they are read:
// a vertex whose end index is below its predecessor's or beyond the edge
// count has no edges; an edge whose target is not a vertex, or that no
// vertex leads out of, cannot be driven (time factor 255); an edge on a
// layer beyond the layer table has the default weight. Each fault is
// logged once per page.
//
// A cursor per vector keeps the page of the last record read referenced
// until a record on another page is read or the cursors are released.
// Edge_ref values stay valid only that long.
#include <cstdint>
#include <vector>

#include "navcore/router/edge_ref.h"
#include "navcore/router/store2_vector.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/routing_graph_format.h"

namespace navcore {

class Store2_pager;

struct Vertex_record {
    uint32_t end = 0;  // low 31 bits of the first word
    int32_t x = 0;
    int32_t y = 0;
};

struct Edge_range {
    uint32_t begin = 0;
    uint32_t end = 0;
    uint32_t size() const { return end - begin; }
};

// A road id with bits 52-59 replaced by the database slot the router works on.
constexpr obj_id stamp_road_id(obj_id id, uint32_t db_slot) {
    return (id & ~road_id_slot_mask) | (obj_id(db_slot & 0xFF) << 52);
}

class Road_graph {
public:
    // `graph` must have passed check_routing_graph_descriptor for this
    // database; its page references resolve in `db_slot`.
    Road_graph(Store2_pager& pager, uint32_t db_slot, const Routing_graph_descriptor& graph);
    Road_graph(const Road_graph&) = delete;
    Road_graph& operator=(const Road_graph&) = delete;

    uint32_t vertex_count() const { return vertices_.size(); }
    uint32_t edge_count() const { return edges_.size(); }

    // Records by index; the index must be below the count.
    Vertex_record vertex(uint32_t v);
    Edge_ref edge(uint32_t e);
    // The outgoing edges of a vertex (empty for a damaged end index).
    Edge_range edges_of(uint32_t v);
    // The first vertex whose end index exceeds e; vertex_count() when none.
    uint32_t source_vertex(uint32_t e);

    // The edge's road id stamped with the graph's database slot.
    obj_id road_id(uint32_t e);
    uint8_t time_factor(uint32_t e);
    uint32_t speed(uint32_t e);
    uint32_t cost(uint32_t e, uint32_t added_time);
    // The same of a record edge(e) returned, while no other edge has been
    // read since (the record stays where the edge cursor holds it): a
    // search reads several of one edge's values without seeking it again.
    obj_id road_id(Edge_ref edge) const { return stamp_road_id(edge.stored_road_id(), db_slot_); }
    uint8_t time_factor(uint32_t e, Edge_ref edge);
    uint32_t cost(uint32_t e, Edge_ref edge, uint32_t added_time);

    // Clears the "time factor known" flag of every edge whose page is in
    // memory (in the page cache, or loaded in the pager), so that edges
    // take the current jam table's speeds at their next use. Pages read
    // later come from the file, where the flag is clear.
    void reset_edge_speeds();
    // Drops the pages the cursors hold (their references; pages stay
    // pinned in the caches until a purge).
    void release_cursors();

    Store2_vector& vertices() { return vertices_; }
    Store2_vector& edges() { return edges_; }

private:
    enum Fault : uint8_t { bad_end = 1, bad_target = 2, no_source = 4, unknown_layer = 8 };
    void note_fault(std::vector<uint8_t>& logged, uint32_t page, Fault fault, uint32_t record, uint32_t value);
    uint32_t raw_end(uint32_t v);
    uint32_t edges_with_source();
    bool drivable(uint32_t e, Edge_ref edge);

    Store2_pager& pager_;
    uint32_t db_slot_;
    Store2_vector vertices_;
    Store2_vector edges_;
    Store2_vector::Cursor vertex_cursor_;
    Store2_vector::Cursor edge_cursor_;
    // Edges [0, this) lie below the last vertex's end index: they have a
    // source vertex. Found on first need.
    int64_t sourced_edges_ = -1;
    std::vector<uint8_t> vertex_faults_logged_;
    std::vector<uint8_t> edge_faults_logged_;
};

}  // namespace navcore
