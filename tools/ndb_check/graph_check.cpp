/*
 * Checks a map database's routing graph against the road paths stored on its map-block pages,
 * reporting each inconsistency through the caller's error callback and filling in counts. The edge
 * pass checks the graph's own layout, collects source→target arcs and checks that each edge's road
 * path links back to it. The arcs give the largest component's share of vertices. Network_paths
 * then reads the network links of the paths on the given pages, and each path is checked against
 * the graph, adding up car-network length and fork vertices.
 */
#include "graph_check.h"

#include <cmath>
#include <vector>

#include "mapbuild/road_network.h"
#include "navcore/router/crouter.h"
#include "navcore/store2/db_indexes.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/obj_page_source.h"
#include "navcore/store2/path_record_reader.h"
#include "navcore/store2/store_pager.h"

using namespace navcore;

namespace {

// The ids and links of the network paths that start on a page.
struct Network_paths : Path_record_consumer {
    // One path's two edge links; a negative link means no edge that way.
    struct Path {
        obj_id id;
        int32_t link_a, link_b;
    };
    std::vector<Path> paths;
    obj_id current = 0;
    // Only records of kind 2 set `current`, so network attributes of other kinds are dropped.
    bool begin(const Path_record_header& h) override {
        current = h.kind == 2 ? h.id : 0;
        return true;
    }
    void network_attributes(const Path_network_attributes& a) override {
        if (current) paths.push_back({current, a.link_a, a.link_b});
    }
    // Entries are not needed, only the header and network attributes, so every entry is skipped.
    Entry_action entry_action(uint32_t) override { return Entry_action::skip; }
};

// Appends to `out` the network paths of every record list on a page, reading each list through its
// byte window.
void read_page(Store2_pager& pager, Page_id page, Network_paths& out) {
    const uint8_t* data = pager.pin_page(page);
    // Unpins the page on every return, including the early one for an invalid view and any
    // exception thrown while reading.
    struct Unpin {
        Store2_pager& pager;
        Page_id page;
        ~Unpin() { pager.unpin_page(page, false, 0); }
    } unpin{pager, page};
    // Bounded by both the page's logical size and the slot's page size, so a logical size larger
    // than the page cannot widen the view.
    Map_block_page view(data, std::min(Store2_page(data).logical_size(), pager.page_size(page_id_db_slot(page))));
    if (!view.valid()) return;
    for (uint32_t i = 0; i < view.list_count(); ++i) {
        uint32_t start, finish;
        if (!view.list_window(i, start, finish)) continue;
        Obj_page_source source(pager, page, start, finish, Record_window::map_block);
        Path_record_reader reader(source);
        Packed_reader& packed = reader.packed();
        // Records are read only while the packed stream is a single chunk with bytes left; the
        // loop body is empty because read_record feeds `out`.
        while (packed.chunk_count() == 1 && packed.chunk_remaining() > 0 && reader.read_record(out, view.list_layer(i))) {
        }
    }
}

}  // namespace

Graph_check_result check_graph(const Shared_ptr<Global_dataset>& dataset, uint32_t db,
                               const std::unordered_set<Page_id>& block_pages, const Graph_error& error) {
    Graph_check_result r;
    Store2_pager& pager = dataset->pager();
    CRouter router(dataset, db);
    // A missing graph is an error only when the indexes still name a routing graph; otherwise the
    // result stays `present == false`.
    if (!router.has_graph()) {
        if (dataset->db_indexes(db)->routing_graph()) error("graph", "the descriptor does not fit the file");
        return r;
    }
    r.present = true;
    Road_graph& g = router.graph();
    r.vertices = g.vertex_count();
    r.edges = g.edge_count();
    const uint32_t layers = uint32_t(dataset->tables()->layers.size());

    // Vertex ends form a running edge offset. For example, ends 2, 2, 5 with 5 edges give vertex 0
    // edges 0–1, vertex 1 none and vertex 2 edges 2–4.
    uint32_t previous_end = 0;
    for (uint32_t v = 0; v < r.vertices; ++v) {
        uint32_t end = g.vertex(v).end;
        if (end < previous_end || end > r.edges) error("graph", "vertex " + std::to_string(v) + ": edges not sorted by source");
        previous_end = std::max(previous_end, end);
    }
    // The last end must equal the edge count, or edges past it belong to no vertex.
    if (r.vertices && previous_end != r.edges) error("graph", "edges beyond the last vertex's");

    Map_objects objects(pager, *dataset);
    std::vector<std::pair<uint32_t, uint32_t>> arcs;
    for (uint32_t e = 0; e < r.edges; ++e) {
        std::string where = "edge " + std::to_string(e);
        Edge_ref ref = g.edge(e);
        uint32_t target = ref.target(), layer = ref.layer();
        uint8_t direction = ref.direction();
        if (target >= r.vertices) {
            error("graph", where + ": target out of range");
            continue;
        }
        if (layer >= layers) error("graph", where + ": layer out of range");
        // Collected before the road check, so edges with a bad road id still count toward
        // connectivity.
        arcs.push_back({g.source_vertex(e), target});
        obj_id road = g.road_id(e);
        if (obj_type(road) != o_path) {
            error("graph", where + ": road id is not a path");
            continue;
        }
        const Map_path& p = objects.get_path(road);
        // Direction 1 must be the path's forward edge and direction 0 its backward edge.
        if ((direction ? p.forward_edge() : p.backward_edge()) != int32_t(e))
            error("graph", where + ": its road path does not link back to it");
    }
    r.largest_component_share = mapbuild::largest_component_share(r.vertices, arcs);

    Network_paths found;
    std::unordered_set<uint32_t> forks;
    for (Page_id page : block_pages) read_page(pager, page, found);
    for (const Network_paths::Path& path : found.paths) {
        // Road paths with neither link are counted and not checked further.
        if (path.link_a < 0 && path.link_b < 0) {
            ++r.paths_without_car_edges;
            continue;
        }
        const Map_path& p = objects.get_path(path.id);
        std::string where = "path " + std::to_string(path.id);
        // Node indices are checked against the vertex count before g.vertex is called with them.
        if (p.parts.size() != 1 || p.parts[0].points.size() < 2 || p.begin_node() < 0 || p.end_node() < 0 ||
            uint32_t(p.begin_node()) >= r.vertices || uint32_t(p.end_node()) >= r.vertices) {
            error("graph", where + ": a road path with edges needs one part and its two nodes");
            continue;
        }
        if (p.begin_node_flags()) forks.insert(uint32_t(p.begin_node()));
        if (p.end_node_flags()) forks.insert(uint32_t(p.end_node()));
        Vertex_record begin = g.vertex(uint32_t(p.begin_node())), end = g.vertex(uint32_t(p.end_node()));
        const std::vector<Map_point>& pts = p.parts[0].points;
        if (pts.front() != Map_point{begin.x, begin.y} || pts.back() != Map_point{end.x, end.y})
            error("graph", where + ": its nodes are not at its first and last points");
        uint32_t length = 0;
        int lengths = 0;
        for (int32_t link : {path.link_a, path.link_b}) {
            if (link < 0) continue;
            if (uint32_t(link) >= r.edges) {
                error("graph", where + ": edge out of range");
                continue;
            }
            // link_a runs from the begin node to the end node with direction 1; link_b runs the
            // other way with direction 0.
            bool forward = link == path.link_a;
            Edge_ref ref = g.edge(uint32_t(link));
            if (g.road_id(uint32_t(link)) != path.id || ref.direction() != (forward ? 1 : 0))
                error("graph", where + ": its edge does not point back to it");
            uint32_t from = forward ? uint32_t(p.begin_node()) : uint32_t(p.end_node());
            uint32_t to = forward ? uint32_t(p.end_node()) : uint32_t(p.begin_node());
            if (g.source_vertex(uint32_t(link)) != from || g.edge(uint32_t(link)).target() != to)
                error("graph", where + ": its edge does not run between its nodes");
            uint32_t l = g.edge(uint32_t(link)).length();
            // The first link only records its length; a second link must match it.
            if (lengths++ && l != length) error("graph", where + ": different lengths both ways");
            length = l;
        }
        // Taken as metres. When a path has both links, the last one's length is added once, not
        // once per direction.
        r.car_network_km += length / 1000.0;
    }
    r.fork_vertices = uint32_t(forks.size());
    // Closes the routing session opened by the CRouter before the result is returned.
    router.end_routing();
    return r;
}
