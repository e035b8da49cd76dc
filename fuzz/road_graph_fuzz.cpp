// A damaged copy of a small map with a routing graph, opened and registered
// as the program opens a map, then the graph bound and walked as a search
// walks it: every vertex's edges, their time factors, costs, speeds, road
// ids and source vertices, the roads at each junction, a reset of the
// speeds and the end of the search. A damaged graph may leave the map
// without a graph or fail with an exception, never crash, read outside a
// page or leave a page pinned.
//
// Input: a flags byte (bit 0: every patched page gets a fresh checksum, as
// a file built wrong would have), then patches of
//   place (u8), offset (u16 LE), length (u8), that many bytes;
// place selects the metadata page (its descriptor), a vertex page or an
// edge page, and the offset lies in that page (modulo its size).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "mapbuild/complete_db.h"
#include "mapbuild/memory_file.h"
#include "navcore/router/crouter.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/router/routing_params.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace {

using namespace navcore;

// 700 vertices (two vertex pages) in a ring with spokes: about 1,000
// edges over four edge pages, both directions, three layers, one vertex
// without edges.
const mapbuild::Built_database& valid_map() {
    static const mapbuild::Built_database db = [] {
        mapbuild::Database_spec spec;
        spec.metadata_json = R"({"props": {"map-id": "graph-fuzz"}})";
        spec.vocabulary.with_languages = false;
        spec.vocabulary.layers = {{0, 2, "road major"}, {1, 2, "road ipm"}, {2, 2, "road local"}};
        mapbuild::Graph_spec& g = spec.graph.emplace();
        const uint32_t n = 700;
        for (uint32_t i = 0; i < n; ++i) g.vertices.push_back({{int32_t(i) * 50, int32_t(i % 17) * 30}, i % 5 == 0});
        for (uint32_t i = 0; i + 1 < n; ++i) {
            if (i == 300) continue;
            uint64_t road = 0x1000000000000000ull | i;
            g.edges.push_back({i, i + 1, road, i, uint16_t(i % 3), uint8_t(i % 40), 50 + i});
            g.edges.push_back({i + 1, i, road, i, uint16_t(0x8000 | i % 3), uint8_t(i % 40), 50 + i});
            if (i % 7 == 0) g.edges.push_back({i, (i * 13) % n, road + 1, i + 1, 0x1001, 20, 400});
        }
        return mapbuild::build_database(spec);
    }();
    return db;
}

std::vector<uint32_t> patchable_pages() {
    const mapbuild::Written_graph& w = *valid_map().graph;
    std::vector<uint32_t> pages{1};
    pages.insert(pages.end(), w.vertex_pages.begin(), w.vertex_pages.end());
    pages.insert(pages.end(), w.edge_pages.begin(), w.edge_pages.end());
    return pages;
}

mapbuild::Db_image damaged_image(const uint8_t* data, size_t size) {
    static const std::vector<uint32_t> pages = patchable_pages();
    mapbuild::Db_image image = valid_map().image;
    if (size == 0) return image;
    bool fresh_checksums = data[0] & 1;
    size_t at = 1;
    while (at + 4 <= size) {
        uint32_t page = pages[data[at] % pages.size()];
        uint32_t offset = (uint32_t(data[at + 1]) | uint32_t(data[at + 2]) << 8) % image.page_size();
        size_t length = data[at + 3];
        at += 4;
        uint8_t* bytes = image.page(page);
        for (size_t i = 0; i < length && at < size && offset + i < image.page_size(); ++i, ++at)
            bytes[offset + i] = data[at];
        if (!fresh_checksums) image.keep_checksum(page);
    }
    return image;
}

void walk(CRouter& router) {
    Road_graph& g = router.graph();
    std::vector<Junction_road> roads;
    for (uint32_t v = 0; v < g.vertex_count(); ++v) {
        g.vertex(v);
        Edge_range range = g.edges_of(v);
        if (range.end > g.edge_count() || range.begin > range.end) std::abort();
        for (uint32_t e = range.begin; e < range.end; ++e) {
            g.time_factor(e);
            g.cost(e, 3);
            g.speed(e);
            g.road_id(e);
            if (g.source_vertex(e) > g.vertex_count()) std::abort();
            router.get_junction_roads(e, roads);
        }
    }
    for (uint32_t e = 0; e < g.edge_count(); e += 97) g.time_factor(e);
    g.reset_edge_speeds();
    router.end_routing();
}

void open_and_walk(const mapbuild::Db_image& image) {
    auto bytes = std::make_shared<std::string>(image.bytes());
    Shared_ptr<Store2_pager> pager(new Store2_pager(Store2_pager::Options{mapbuild::memory_file_factory(bytes), nullptr}));
    Shared_ptr<Global_dataset> dataset(new Global_dataset(pager));
    uint32_t db = 0;
    try {
        db = pager->open("graph.ndb", false);
        dataset->register_db(db);
    } catch (const std::exception&) {
        return;  // a damaged header, metadata or table: refused at the open
    }
    reset_routing_globals();
    Layer_weight_table::instance().resize(2);  // layer 2 lies beyond the table
    Layer_weight_table::instance().set_weight(1, 512);
    routing_params().time_weight = 100;
    Shared_ptr<Jam_table> jams(new Jam_table);
    for (uint64_t s = 0; s < 700; s += 3) jams->entry(s)[2 + s % 8] = uint8_t(s);
    routing_params().jam_table = jams;
    try {
        CRouter router(dataset, db);
        router.begin_routing();
        if (router.has_graph()) walk(router);
    } catch (const std::exception&) {
        // Damage the pager reports (a checksum, a page beyond the file).
    }
    reset_routing_globals();
    dataset->unregister_db(db);
    if (pager->pin_count() != 0) std::abort();  // the graph left a page pinned
    pager->close(db);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::Log_options options;
    options.enabled = false;
    platform::configure_log(options);
    open_and_walk(valid_map().image);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    open_and_walk(damaged_image(data, size));
    return 0;
}
