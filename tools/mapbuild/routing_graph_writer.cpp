/*
 * Writes a routing graph's vertex and edge records into pages newly appended to the image. Edges
 * are stably sorted by source vertex, so each vertex's edges form one contiguous run in the file.
 * Each vertex record stores the exclusive end index of its run, and edge_index maps each edge's
 * given position to its file position. append_pages fixes the page lists that record_at later
 * addresses, so pages are appended before any record is written.
 */
#include "mapbuild/routing_graph_writer.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace mapbuild {

using namespace navcore;

namespace {

// Appends the pages of a vector of `count` records; returns them.
std::vector<uint32_t> append_pages(Db_image& image, uint32_t count, uint32_t per_page, Graph_vector_desc& desc) {
    std::vector<uint32_t> pages;
    for (uint32_t i = 0; i < graph_pages_for(count, per_page); ++i) {
        pages.push_back(image.append_page());
        image.set_page_kind(pages.back(), Store2_page::tag_routing_graph);
    }
    desc.count = count;
    desc.page_size = image.page_size();
    // With a count of zero no page is appended and both page refs stay 0.
    desc.first_page = pages.empty() ? 0 : make_page_ref(default_ext_db_index, pages.front());
    desc.last_page = pages.empty() ? 0 : make_page_ref(default_ext_db_index, pages.back());
    return pages;
}

uint8_t* record_at(Db_image& image, const std::vector<uint32_t>& pages, uint32_t index, uint32_t size,
                   uint32_t per_page) {
    // Record index 250 with 100 records per page lands on the third page of the list, in slot 50,
    // at graph_records_offset plus 50 record sizes.
    return image.page(pages[index / per_page]) + graph_records_offset + size * (index % per_page);
}

}  // namespace

Written_graph write_routing_graph(Db_image& image, const Graph_spec& graph) {
    if (image.page_size() != graph_page_size) throw std::invalid_argument("routing graph pages must be 8192 bytes");
    auto vertex_count = uint32_t(graph.vertices.size());
    auto edge_count = uint32_t(graph.edges.size());
    // Every edge is checked before any page is appended, so a refused graph leaves the image
    // unchanged.
    for (const Graph_edge_spec& e : graph.edges)
        if (e.source >= vertex_count || e.target >= vertex_count)
            throw std::invalid_argument("routing graph edge names a vertex that does not exist");

    std::vector<uint32_t> order(edge_count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return graph.edges[a].source < graph.edges[b].source; });

    Written_graph out;
    out.vertex_pages = append_pages(image, vertex_count, Vertex_layout::per_page, out.descriptor.vertices);
    out.edge_pages = append_pages(image, edge_count, Edge_layout::per_page, out.descriptor.edges);
    out.edge_index.resize(edge_count);

    std::vector<uint32_t> ends(vertex_count, 0);
    for (uint32_t i = 0; i < edge_count; ++i) {
        const Graph_edge_spec& e = graph.edges[order[i]];
        out.edge_index[order[i]] = i;
        // Edges arrive in source order, so the last write for a vertex is one past its final edge:
        // edges of vertex 0 at file positions 0..2 leave ends[0] at 3.
        ends[e.source] = i + 1;
        uint8_t* r = record_at(image, out.edge_pages, i, Edge_layout::size, Edge_layout::per_page);
        store_u64le(r + Edge_layout::road_id_offset, e.road_id & ~road_id_slot_mask);
        store_u64le(r + Edge_layout::source_id_offset, e.source_id);
        store_u32le(r + Edge_layout::target_offset, e.target);
        store_u16le(r + Edge_layout::flags_offset, uint16_t(e.flags & ~edge_time_factor_known));
        r[Edge_layout::time_factor_offset] = 0;
        r[Edge_layout::base_speed_offset] = e.base_speed;
        store_u32le(r + Edge_layout::length_offset, e.length);
    }
    // A vertex without edges ends where its predecessor ends.
    for (uint32_t v = 1; v < vertex_count; ++v) ends[v] = std::max(ends[v], ends[v - 1]);
    for (uint32_t v = 0; v < vertex_count; ++v) {
        uint8_t* r = record_at(image, out.vertex_pages, v, Vertex_layout::size, Vertex_layout::per_page);
        // The vertex flag takes the top bit, which shares the word with the end index.
        store_u32le(r + Vertex_layout::end_offset, ends[v] | (graph.vertices[v].flag ? 0x80000000u : 0u));
        store_u32le(r + Vertex_layout::x_offset, uint32_t(graph.vertices[v].point.x));
        store_u32le(r + Vertex_layout::y_offset, uint32_t(graph.vertices[v].point.y));
    }
    return out;
}

}  // namespace mapbuild
