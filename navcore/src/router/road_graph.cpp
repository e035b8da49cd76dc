/*
 * Reads a routing graph's vertex and edge records from paged storage through one cursor per
 * vector. Edges are grouped by source vertex: each vertex record stores the end index of its edge
 * run, so a vertex's edges run from the previous vertex's end to its own. Bad records are logged
 * at most once per page and fault kind, using a bitmask per page. Each edge's time factor is
 * cached in its own record under a "known" flag, which reset_edge_speeds clears.
 */
#include "navcore/router/road_graph.h"

#include <algorithm>

#include "navcore/assert.h"
#include "navcore/router/edge_speed.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/router/routing_params.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

// A reference of 0 means the vector has no such page.
Page_id page_of(uint32_t db_slot, uint32_t ref) {
    return ref == 0 ? invalid_page_id : make_page_id(db_slot, page_ref_page_index(ref));
}

Store2_vector make_vector(Store2_pager& pager, uint32_t db_slot, const Graph_vector_desc& d, uint32_t record_size,
                          uint32_t per_page) {
    return Store2_vector(pager, page_of(db_slot, d.first_page), page_of(db_slot, d.last_page), d.page_size, d.count,
                         record_size, per_page);
}

// The codes are single bits, so several faults can be recorded for one page; any other code is
// reported as an unknown layer.
const char* fault_text(uint8_t fault) {
    switch (fault) {
    case 1: return "vertex end index out of order or beyond the edges; the vertex has no edges";
    case 2: return "edge target is not a vertex; the edge cannot be driven";
    case 4: return "no vertex leads out of the edge; the edge cannot be driven";
    default: return "edge layer beyond the layer table; default weight taken";
    }
}

}  // namespace

Road_graph::Road_graph(Store2_pager& pager, uint32_t db_slot, const Routing_graph_descriptor& graph)
    : pager_(pager),
      db_slot_(db_slot),
      vertices_(make_vector(pager, db_slot, graph.vertices, Vertex_layout::size, Vertex_layout::per_page)),
      edges_(make_vector(pager, db_slot, graph.edges, Edge_layout::size, Edge_layout::per_page)),
      vertex_cursor_(vertices_),
      edge_cursor_(edges_),
      vertex_faults_logged_(vertices_.page_count()),
      edge_faults_logged_(edges_.page_count()) {}

void Road_graph::note_fault(std::vector<uint8_t>& logged, uint32_t page, Fault fault, uint32_t record,
                            uint32_t value) {
    // Pages outside the tracked range are not logged at all.
    if (page >= logged.size() || (logged[page] & fault)) return;
    logged[page] |= fault;
    platform::log_printf("Road_graph: database %u, %s %u (value %u): %s (logged once per page)", db_slot_,
                         fault == bad_end ? "vertex" : "edge", record, value, fault_text(fault));
}

uint32_t Road_graph::raw_end(uint32_t v) {
    const uint8_t* record = vertex_cursor_.seek(v);
    return load_u32le(record + Vertex_layout::end_offset) & Vertex_layout::end_mask;
}

Vertex_record Road_graph::vertex(uint32_t v) {
    const uint8_t* record = vertex_cursor_.seek(v);
    return {load_u32le(record + Vertex_layout::end_offset) & Vertex_layout::end_mask,
            int32_t(load_u32le(record + Vertex_layout::x_offset)),
            int32_t(load_u32le(record + Vertex_layout::y_offset))};
}

Edge_ref Road_graph::edge(uint32_t e) { return Edge_ref(edge_cursor_.seek(e)); }

Edge_range Road_graph::edges_of(uint32_t v) {
    uint32_t n = edge_count();
    // For example, with ends [3, 3, 7], vertex 1 gets the empty range 3..3 and vertex 2 gets 3..7.
    uint32_t begin = v == 0 ? 0 : raw_end(v - 1);
    uint32_t end = raw_end(v);
    // A bad end yields an empty range at the start, clamped to the edge count, so callers iterate
    // nothing.
    if (end < begin || end > n) {
        note_fault(vertex_faults_logged_, v / Vertex_layout::per_page, bad_end, v, end);
        begin = std::min(begin, n);
        return {begin, begin};
    }
    return {begin, end};
}

// With ends [3, 3, 7] and e = 3, wanted is 4; ends 3 and 3 are too low, so the result is vertex 2.
// An edge past every end returns vertex_count(). Using 64 bits keeps e + 1 from wrapping.
uint32_t Road_graph::source_vertex(uint32_t e) {
    // Lower bound: the first vertex whose end index is not below e + 1.
    uint32_t low = 0, high = vertex_count();
    uint64_t wanted = uint64_t(e) + 1;
    while (low < high) {
        uint32_t mid = low + (high - low) / 2;
        if (raw_end(mid) < wanted)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// Computed on first use and cached, with a negative value meaning not yet known. Edges at or past
// the last vertex's end have no source vertex.
uint32_t Road_graph::edges_with_source() {
    if (sourced_edges_ < 0)
        sourced_edges_ = vertex_count() == 0 ? 0 : std::min(raw_end(vertex_count() - 1), edge_count());
    return uint32_t(sourced_edges_);
}

bool Road_graph::drivable(uint32_t e, Edge_ref edge) {
    uint32_t page = e / Edge_layout::per_page;
    if (edge.target() >= vertex_count()) {
        note_fault(edge_faults_logged_, page, bad_target, e, edge.target());
        return false;
    }
    if (e >= edges_with_source()) {
        note_fault(edge_faults_logged_, page, no_source, e, e);
        return false;
    }
    return true;
}

// The graph's own database, not the calling thread's current one: with
// several maps open, a thread that last worked on another map (guidance,
// a reader, the thread that asks for junction roads) would stamp ids that
// name the wrong map.
obj_id Road_graph::road_id(uint32_t e) { return road_id(edge(e)); }

uint8_t Road_graph::time_factor(uint32_t e) { return time_factor(e, edge(e)); }

// A non-drivable edge is stamped with no_speed_factor and marked known, so later calls return at
// once without running the checks again.
uint8_t Road_graph::time_factor(uint32_t e, Edge_ref ref) {
    if (ref.time_factor_known()) return ref.time_factor();
    // drivable() may move the vertex cursor, never the edge cursor: ref
    // stays on its page.
    if (!drivable(e, ref)) {
        ref.set_time_factor(uint8_t(no_speed_factor));
        ref.set_flags(uint16_t(ref.flags() | edge_time_factor_known));
        return uint8_t(no_speed_factor);
    }
    return edge_time_factor(ref);
}

// Factor 4 gives 32, and factor 0 is treated as 1, giving 128.
uint32_t Road_graph::speed(uint32_t e) { return 128 / std::max<uint32_t>(time_factor(e), 1); }

uint32_t Road_graph::cost(uint32_t e, uint32_t added_time) { return cost(e, edge(e), added_time); }

uint32_t Road_graph::cost(uint32_t e, Edge_ref ref, uint32_t added_time) {
    // Called for its side effect, so the record's time factor is settled before edge_cost reads
    // the record.
    time_factor(e, ref);
    if (ref.layer() >= Layer_weight_table::instance().size())
        note_fault(edge_faults_logged_, e / Edge_layout::per_page, unknown_layer, e, ref.layer());
    return edge_cost(ref, added_time);
}

// Clears the "known" flag in every edge record on pages that the cache holds or the pager has
// loaded. Other pages are skipped, so none are loaded just for this. The last page is clamped to
// the edge count.
void Road_graph::reset_edge_speeds() {
    platform::log_printf("reset_edge_speeds()");
    Store2_vector::Page_cache& cache = edges_.cache();
    uint32_t n = edge_count();
    for (uint32_t i = 0; i < edges_.page_count(); ++i) {
        if (!cache.holds(i) && !pager_.is_page_loaded(cache.first_page() + i)) continue;
        uint8_t* page = cache.get_page_ptr(i, Page_pin{});
        uint32_t begin = std::min(Edge_layout::per_page * i, n);
        uint32_t end = std::min(Edge_layout::per_page * (i + 1), n);
        for (uint32_t r = begin; r < end; ++r) {
            // A record's address is the page base plus graph_records_offset plus the record size
            // times its index within the page.
            Edge_ref ref(page + graph_records_offset + Edge_layout::size * (r - Edge_layout::per_page * i));
            ref.set_flags(uint16_t(ref.flags() & ~edge_time_factor_known));
        }
        cache.release_page_ptr(i);
    }
}

void Road_graph::release_cursors() {
    vertex_cursor_.release();
    edge_cursor_.release();
}

}  // namespace navcore
