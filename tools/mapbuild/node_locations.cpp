/*
 * Chooses where node locations live and owns the temporary file behind the file index; lookups and
 * page dropping reach only the file index.
 */
#include "mapbuild/node_locations.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace mapbuild {

Node_locations::Node_locations(bool in_file) {
    if (!in_file) {
        memory_index_ = std::make_unique<Memory_index>();
        return;
    }
    // Unnamed: the file goes when it is closed, whatever ends the run.
    std::string name = (std::filesystem::temp_directory_path() / "mapgen-nodes-XXXXXX").string();
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) throw std::runtime_error("cannot make a file for node locations in " + name);
    ::unlink(name.c_str());
    try {
        file_index_ = std::make_unique<File_index>(fd_);
    } catch (...) {
        ::close(fd_);
        // The descriptor is closed here because a constructor that throws never runs the
        // destructor.
        throw;
    }
}

Node_locations::~Node_locations() {
    // The index goes first, since it unmaps the file before its descriptor closes.
    file_index_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void Node_locations::prepare_lookups() {
    if (file_index_) file_index_->sort();
}

void Node_locations::drop_pages() {
    if (file_index_) file_index_->drop_pages();
}

}  // namespace mapbuild
