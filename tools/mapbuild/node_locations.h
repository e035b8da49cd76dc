#pragma once
// Where the OpenStreetMap reader keeps the locations of the input's nodes
// for its pass over the ways: in memory for a small input; for a larger one
// in a file of the temporary folder (node_location_file.h), whose pages the
// system writes out and reads back as they are needed.
#include <cstddef>
#include <memory>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/osm/location.hpp>
#include <osmium/osm/types.hpp>

#include "mapbuild/node_location_file.h"

namespace mapbuild {

class Node_locations {
public:
    using Memory_index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    using File_index = Node_location_file;

    // Throws std::runtime_error when the file cannot be made.
    explicit Node_locations(bool in_file);
    ~Node_locations();
    Node_locations(const Node_locations&) = delete;
    Node_locations& operator=(const Node_locations&) = delete;

    // Calls `use` with the index as its own type (libosmium's handlers are
    // templates over it).
    template <class Use>
    void with_index(Use&& use) {
        if (file_index_)
            use(*file_index_);
        else
            use(*memory_index_);
    }

    // Before the first lookup after nodes were added (cheap when none were):
    // the file is written and mapped.
    void prepare_lookups();

    // Lets all the file's mapped pages leave the process's memory; the file
    // keeps their bytes and the pages read next come back from it. Called
    // now and then during the pass over the ways, this keeps only the pages
    // in use lately (the ways of one area name nodes near each other).
    void drop_pages();

private:
    int fd_ = -1;
    std::unique_ptr<Memory_index> memory_index_;
    std::unique_ptr<File_index> file_index_;
};

}  // namespace mapbuild
