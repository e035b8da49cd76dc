#pragma once
// A complete map database: the metadata chain, the tree roots at pages 2
// to 6, the packed metadata chain at page 7, the map blocks and hierarchy
// pages, the path R-tree over the block pages, the keyword trees built from
// the names of the hierarchy objects (keyword_index_builder.h; page 5 stays
// a zero page when there are no regions), an empty source id tree and,
// when given, the routing graph (its descriptor joins the metadata, which
// must then be a JSON object).
#include <cstdint>
#include <optional>
#include <string>

#include "mapbuild/db_image.h"
#include "mapbuild/keyword_index_builder.h"
#include "mapbuild/map_content.h"
#include "mapbuild/map_writer.h"
#include "mapbuild/packed_metadata.h"
#include "mapbuild/routing_graph_writer.h"

namespace mapbuild {

struct Database_spec {
    std::string metadata_json = "{}";
    Vocabulary vocabulary;
    Map_content content;
    Write_options options;
    Keyword_build_options keywords;
    uint32_t page_size = 8192;
    std::optional<Graph_spec> graph;
};

struct Built_database {
    Db_image image{8192};
    Written_map written;
    Keyword_index_info keywords;
    std::optional<Written_graph> graph;
};

// With `stream_to`, the pages go to that file as they are finished (see
// Db_image::stream_to) and image.write_file(stream_to) completes it.
Built_database build_database(const Database_spec& spec, const std::string& stream_to = {});
// The same, letting the described map blocks go once their pages are written.
Built_database build_database(Database_spec&& spec, const std::string& stream_to = {});

}  // namespace mapbuild
