// ndb-dump FILE: prints a map database's header, page count, page tags and
// metadata, reading it the way the engine does, and checks what the engine
// would only find when it gets there: the file's length against its pages,
// every page's checksum and every page reference between pages. ndb-dump --tables FILE
// registers the database with a dataset and lists its languages, layers,
// name classes and tags. A damaged file is reported with the reason and a
// non-zero exit status.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <json/writer.h>
#include <string>
#include <system_error>
#include <vector>

#include "navcore/engine_file.h"
#include "navcore/errors.h"
#include "navcore/shared_ptr.h"
#include "navcore/router/road_graph.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/gist/gist_node.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/routing_graph_format.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace {

const char* tag_name(uint32_t tag) {
    switch (tag) {
    case navcore::Store2_page::tag_unchecked: return "unchecked";
    case navcore::Store2_page::tag_tree_node: return "tree node";
    case navcore::Store2_page::tag_map_block: return "map block";
    case navcore::Store2_page::tag_hierarchy: return "hierarchy";
    case navcore::Store2_page::tag_metadata: return "metadata";
    case navcore::Store2_page::tag_packed_metadata: return "packed metadata";
    case navcore::Store2_page::tag_routing_graph: return "routing graph";
    default: return "unknown";
    }
}

int usage() {
    fprintf(stderr, "usage: ndb-dump [--tables | --graph] FILE\n");
    return 2;
}

// Whether `length` bytes from `offset` on are all zero (false when they
// cannot be read).
bool padding_is_zero(navcore::Engine_file& file, uint64_t offset, uint32_t length) {
    std::vector<uint8_t> bytes(length);
    if (file.seek(offset) != int64_t(offset) || file.read(bytes.data(), length) != int64_t(length)) return false;
    for (uint8_t b : bytes)
        if (b != 0) return false;
    return true;
}

// The header as the file holds it, and the number of whole page slots
// behind it; false (reason printed) when the file cannot be read or its
// length does not fit its pages. A file cut at a page boundary is still
// dumped (the pages that stay may tell more) but sets `cut`.
bool print_header(const std::string& path, uint32_t& slots, bool& cut) {
    auto file = navcore::open_engine_file(path, navcore::Engine_file::read_only);
    uint8_t bytes[navcore::Db_header_fmt::size];
    if (!file->is_open()) {
        const int error = file->open_error();
        fprintf(stderr, "ndb-dump: cannot open %s: %s\n", path.c_str(),
                error ? std::system_category().message(error).c_str() : "not readable");
        return false;
    }
    if (file->read(bytes, sizeof bytes) != int64_t(sizeof bytes)) {
        fprintf(stderr, "ndb-dump: %s: damaged database: shorter than its header\n", path.c_str());
        return false;
    }
    navcore::Db_header_fmt h = navcore::Db_header_fmt::decode(bytes);
    const int64_t size = file->size();
    printf("file: %s\nsize: %lld bytes\n", path.c_str(), static_cast<long long>(size));
    printf("header: magic 0x%08X, header size %u, format %u, page size %u, first metadata page %u, database id %s\n",
           h.magic, h.header_size, h.format_number, h.page_size, h.first_metadata_page, h.db_id.text().c_str());
    // Pages follow the header back to back; a file written with the pages
    // padded to a multiple of the page size is whole as well. Any other
    // length is a cut (or grown) file.
    if (h.page_size >= navcore::min_page_size && h.header_size <= size) {
        const uint64_t behind = uint64_t(size) - h.header_size;
        const bool unpadded = behind % h.page_size == 0;
        const bool padded = h.header_size < h.page_size && uint64_t(size) % h.page_size == 0;
        slots = static_cast<uint32_t>(std::min<uint64_t>(behind / h.page_size, UINT32_MAX));
        if (!unpadded && !padded) {
            fprintf(stderr,
                    "ndb-dump: %s: damaged database: its length %lld is not the header and whole pages of %u bytes "
                    "(cut at %llu bytes into page %u)\n",
                    path.c_str(), static_cast<long long>(size), h.page_size,
                    static_cast<unsigned long long>(behind % h.page_size), slots + 1);
            return false;
        }
        // The header keeps no page count, so a file cut at a page boundary
        // has a length of the padded form too; what tells them apart is the
        // padding itself, which the writer fills with zero bytes. A cut
        // leaves the start of a page there instead.
        if (padded && !padding_is_zero(*file, uint64_t(size) - (h.page_size - h.header_size),
                                       h.page_size - h.header_size)) {
            fprintf(stderr,
                    "ndb-dump: %s: damaged database: its last %u bytes should be the zero padding behind page %u, "
                    "but hold data (the file is cut at a page boundary)\n",
                    path.c_str(), h.page_size - h.header_size, slots);
            cut = true;
        }
    }
    return true;
}

// The page a reference stored in a page names, when it is in this file.
uint32_t referenced_page(uint32_t ref) {
    if (ref == 0 || navcore::page_ref_ext_db_index(ref) != navcore::default_ext_db_index) return 0;
    return navcore::page_ref_page_index(ref);
}

// Checks the references a page holds to other pages of the file: the next
// page of a chain, and the children of an inner search-tree node. The text
// of the first fault, empty when there is none.
std::string check_references(const uint8_t* data, uint32_t page_size, uint32_t slots) {
    navcore::Store2_page view(data);
    std::vector<uint32_t> refs;
    switch (view.tag()) {
    case navcore::Store2_page::tag_metadata: refs.push_back(view.word(8)); break;
    case navcore::Store2_page::tag_map_block:
    case navcore::Store2_page::tag_hierarchy:
    case navcore::Store2_page::tag_packed_metadata: refs.push_back(view.word(12)); break;
    case navcore::Store2_page::tag_tree_node: {
        // Only pages of the node size hold searchable trees.
        if (page_size != navcore::Gist_node_format::page_size) break;
        navcore::Gist_node node(data, 0);
        if (!node.check()) return "search-tree node fails its check";
        if (node.is_leaf()) break;
        for (int i = 0; i < node.entry_count(); ++i) {
            uint32_t ref = 0;
            if (!node.child_ref(i, ref)) return "search-tree entry " + std::to_string(i) + " has no child";
            refs.push_back(ref);
        }
        break;
    }
    default: break;
    }
    for (uint32_t ref : refs) {
        const uint32_t page = referenced_page(ref);
        if (page > slots)
            return "refers to page " + std::to_string(page) + ", beyond the end of the file (" +
                   std::to_string(slots) + " pages)";
    }
    return {};
}

// The database's own number of a dataset entry.
uint32_t db_number(const navcore::Db_id_map& db_ids, uint32_t db) {
    auto it = db_ids.find(db);
    return it == db_ids.end() ? 0xFFFFFFFF : navcore::obj_integral_value(it->second);
}

std::string language_name(const navcore::Dataset_tables& t, navcore::obj_id language) {
    const navcore::Language_record* record = t.languages.find(language);
    return record ? record->name.c_str() : "(none)";
}

void print_tables(const navcore::Dataset_tables& t, uint32_t db) {
    printf("languages: %zu\n", t.languages.size());
    for (const auto& l : t.languages.records())
        printf("  %u %s\n", db_number(l.db_ids, db), l.name.c_str());
    printf("layers: %zu\n", t.layers.size());
    for (const auto& l : t.layers.records())
        printf("  %u %s (type %d)\n", db_number(l.db_ids, db), l.name.c_str(), l.type);
    printf("name classes: %zu\n", t.nameclasses.size());
    for (const auto& c : t.nameclasses.records()) {
        printf("  %u %s\n", db_number(c.db_ids, db), c.name.c_str());
        for (const auto& [language, words] : c.texts_by_language) {
            printf("    %s:", language_name(t, language).c_str());
            for (const auto& word : words) printf(" \"%s\"", word.c_str());
            printf("\n");
        }
    }
    printf("tags: %zu\n", t.tags.size());
    for (const auto& tag : t.tags.records()) {
        printf("  %u %s (flags 0x%x)\n", db_number(tag.db_ids, db), tag.name.c_str(), tag.flags);
        for (const auto& [language, name] : tag.display_names)
            printf("    %s: \"%s\"\n", language_name(t, language).c_str(), name.c_str());
        for (const auto& text : tag.texts) printf("    text \"%s\"\n", text.c_str());
        for (navcore::obj_id layer : tag.layers) {
            const navcore::Layer_record* record = t.layers.find(layer);
            printf("    layer %s\n", record ? record->name.c_str() : "(unknown)");
        }
    }
}

void print_vector(const char* name, const navcore::Graph_vector_desc& d) {
    printf("%s: first page 0x%08X (page %u), last page 0x%08X (page %u), count %u, page size %u\n", name,
           d.first_page, navcore::page_ref_page_index(d.first_page), d.last_page,
           navcore::page_ref_page_index(d.last_page), d.count, d.page_size);
}

// The descriptor and the first records; 1 when the descriptor does not fit
// the file or a graph page cannot be read.
int print_graph(navcore::Store2_pager& pager, uint32_t db, const std::string& path) {
    constexpr uint32_t shown = 5;
    navcore::Routing_graph_descriptor d;
    std::string error;
    switch (navcore::read_routing_graph_descriptor(*pager.metadata(db), d, error)) {
    case navcore::Graph_descriptor_status::absent:
        printf("routing graph: none\n");
        return 0;
    case navcore::Graph_descriptor_status::malformed:
        fprintf(stderr, "ndb-dump: %s: damaged routing graph descriptor: %s\n", path.c_str(), error.c_str());
        return 1;
    case navcore::Graph_descriptor_status::present: break;
    }
    printf("routing graph:\n");
    print_vector("  vertices", d.vertices);
    print_vector("  edges", d.edges);
    error = navcore::check_routing_graph_descriptor(d, pager.page_count(db));
    if (!error.empty()) {
        fprintf(stderr, "ndb-dump: %s: damaged routing graph descriptor: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    navcore::Road_graph graph(pager, db, d);
    printf("vertex count: %u\nedge count: %u\n", graph.vertex_count(), graph.edge_count());
    for (uint32_t v = 0; v < graph.vertex_count() && v < shown; ++v) {
        navcore::Vertex_record r = graph.vertex(v);
        printf("vertex %u: edges end %u, x %d, y %d\n", v, r.end, r.x, r.y);
    }
    for (uint32_t e = 0; e < graph.edge_count() && e < shown; ++e) {
        navcore::Edge_ref r = graph.edge(e);
        printf("edge %u: road 0x%016llX, source id %llu, target %u, flags 0x%04X (layer %u), base speed %u m/s, "
               "length %u m\n",
               e, static_cast<unsigned long long>(r.stored_road_id()), static_cast<unsigned long long>(r.source_id()),
               r.target(), r.flags(), r.layer(), r.base_speed(), r.length());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool tables = argc == 3 && std::string(argv[1]) == "--tables";
    bool graph = argc == 3 && std::string(argv[1]) == "--graph";
    if (!tables && !graph && argc != 2) return usage();
    const char* name = argv[argc - 1];
    if (name[0] == '-') return usage();
    // The engine resolves relative paths against the program folder; a
    // command-line user means the current one.
    std::error_code ec;
    std::string path = std::filesystem::absolute(name, ec).string();
    if (ec) path = name;
    // The engine's own log lines would mix with the dump.
    platform::Log_options quiet;
    quiet.enabled = false;
    platform::configure_log(quiet);

    uint32_t slots = 0;
    bool cut = false;
    if (!print_header(path, slots, cut)) return 1;
    const int whole = cut ? 1 : 0;
    navcore::Shared_ptr<navcore::Store2_pager> shared_pager(new navcore::Store2_pager);
    navcore::Store2_pager& pager = *shared_pager;
    uint32_t db = 0;
    try {
        db = pager.open(path, false);
        if (tables) {
            navcore::Global_dataset dataset(shared_pager);
            dataset.register_db(db);
            print_tables(*dataset.tables(), db);
            return whole;
        }
        if (graph) return std::max(print_graph(pager, db, path), whole);
    } catch (const std::exception& e) {
        fprintf(stderr, "ndb-dump: %s: damaged database: %s\n", path.c_str(), e.what());
        return 1;
    }
    uint32_t pages = pager.page_count(db);
    printf("pages: %u\n", pages);
    int damaged = 0;
    for (uint32_t index = 1; index <= pages; ++index) {
        navcore::Page_id page = navcore::make_page_id(db, index);
        try {
            const uint8_t* data = pager.pin_page(page);
            navcore::Store2_page view(data);
            printf("page %u: tag %u (%s), size %u\n", index, view.tag(), tag_name(view.tag()), view.logical_size());
            const std::string fault = check_references(data, pager.page_size(db), slots);
            pager.unpin_page(page, true, 0);
            if (!fault.empty()) {
                printf("page %u: damaged: %s\n", index, fault.c_str());
                ++damaged;
            }
        } catch (const std::exception& e) {
            printf("page %u: damaged: %s\n", index, e.what());
            ++damaged;
        }
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    writer["emitUTF8"] = true;  // names as they read
    printf("metadata:\n%s\n", Json::writeString(writer, *pager.metadata(db)).c_str());
    if (damaged) {
        fprintf(stderr, "ndb-dump: %s: damaged database: %d damaged page%s\n", path.c_str(), damaged,
                damaged == 1 ? "" : "s");
        return 1;
    }
    return whole;
}
