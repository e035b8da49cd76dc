#pragma once
// A complete map database: the metadata chain, the tree roots at pages 2
// to 6, the packed metadata chain at page 7, the map blocks and hierarchy
// pages, the path R-tree over the block pages, and empty keyword and source
// id trees. Page 5 (parent keywords) stays a zero page: such databases have
// no parent keyword tree.
#include <cstdint>
#include <string>

#include "mapbuild/db_image.h"
#include "mapbuild/map_content.h"
#include "mapbuild/map_writer.h"
#include "mapbuild/packed_metadata.h"

namespace mapbuild {

struct Database_spec {
    std::string metadata_json = "{}";
    Vocabulary vocabulary;
    Map_content content;
    Write_options options;
    uint32_t page_size = 8192;
};

struct Built_database {
    Db_image image{8192};
    Written_map written;
};

Built_database build_database(const Database_spec& spec);

}  // namespace mapbuild
