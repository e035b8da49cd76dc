/*
 * Assembles a whole map database image from a Database_spec in a fixed order: a metadata
 * placeholder, the map blocks, the path index, the keyword index, an empty source id tree, the
 * packed metadata, then the optional routing graph. With a graph, each edge's road path becomes an
 * object id built from where the map writer put that path. The metadata is then rewritten at page
 * 1 with the graph's descriptor. The rvalue overload frees the spec's block list once it is
 * written.
 */
#include "mapbuild/complete_db.h"

#include <json/reader.h>
#include <json/writer.h>
#include <sstream>
#include <stdexcept>

#include "mapbuild/gist_tree_builder.h"
#include "mapbuild/path_index.h"
#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/store_pager.h"

namespace mapbuild {

namespace {

// The metadata text with the graph's descriptor added.
std::string metadata_with_graph(const std::string& text, const navcore::Routing_graph_descriptor& graph) {
    Json::Value metadata;
    Json::CharReaderBuilder reader;
    std::string errors;
    std::istringstream in(text);
    if (!Json::parseFromStream(reader, in, &metadata, &errors) || !metadata.isObject())
        throw std::invalid_argument("a database with a routing graph needs metadata that is a JSON object");
    // Any member of that name already in the metadata is replaced.
    metadata[navcore::routing_graph_member] = navcore::routing_graph_descriptor_json(graph);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, metadata);
}

Built_database build(const Database_spec& spec, Map_content* consumed, const std::string& stream_to) {
    // With a graph the metadata is written last, once the graph's pages are
    // known; a one-page stand-in holds page 1 meanwhile.
    Built_database db{Db_image(spec.page_size), {}, {}, {}};
    if (!stream_to.empty()) db.image.stream_to(stream_to);
    // Creating pages 1 to 7 first reserves the root and packed metadata pages, so continuation
    // pages of the metadata chain are appended after page 7.
    db.image.page(7);
    db.image.write_metadata(spec.graph ? "{}" : spec.metadata_json, 1);
    db.written = write_map(db.image, spec.content, spec.options);
    // Nothing after this reads the blocks' paths, only where they went.
    if (consumed) std::vector<Block_spec>().swap(consumed->blocks);
    build_path_index(db.image, db.written);
    db.keywords = build_keyword_index(db.image, spec.content, db.written, spec.vocabulary, spec.keywords);
    build_btree(db.image, navcore::Store2_pager::default_source_id_map_btree_root_page_index, navcore::bt_int64_ext,
                {});
    write_packed_metadata(db.image, encode_packed_metadata(spec.vocabulary));
    if (spec.graph) {
        Graph_spec graph = *spec.graph;
        for (Graph_edge_spec& e : graph.edges) {
            if (e.road_path.none) continue;
            // Looks up, by block, list and path index, the place the map writer recorded for this
            // path.
            const Written_place& at = db.written.paths.at(e.road_path.block).at(e.road_path.list).at(e.road_path.path).place;
            e.road_id = navcore::make_path_obj_id(navcore::make_page_id(0, at.page_index), at.page_offset, at.item_index);
        }
        db.graph = write_routing_graph(db.image, graph);
        // Overwrites the "{}" placeholder chain; longer text appends continuation pages after the
        // graph's pages.
        db.image.write_metadata(metadata_with_graph(spec.metadata_json, db.graph->descriptor), 1);
    }
    return db;
}

}  // namespace

Built_database build_database(const Database_spec& spec, const std::string& stream_to) {
    return build(spec, nullptr, stream_to);
}

Built_database build_database(Database_spec&& spec, const std::string& stream_to) {
    // The spec is read as an lvalue, and build empties content.blocks right after write_map.
    return build(spec, &spec.content, stream_to);
}

}  // namespace mapbuild
