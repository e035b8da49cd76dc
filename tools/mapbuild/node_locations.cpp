#include "mapbuild/node_locations.h"

#include <sys/mman.h>
#include <sys/stat.h>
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
        throw;
    }
}

Node_locations::~Node_locations() {
    file_index_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void Node_locations::drop_unused_room() {
    if (!file_index_) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || size_t(st.st_size) == dropped_at_) return;
    dropped_at_ = size_t(st.st_size);
    // The array's mapping is shared with its file: the pages given up keep
    // their bytes there, and come back when they are written to.
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t used = file_index_->size() * sizeof(File_index::element_type);
    const size_t from = (used + page - 1) / page * page;
    const size_t to = (dropped_at_ + page - 1) / page * page;
    auto* mapped = reinterpret_cast<char*>(const_cast<File_index::element_type*>(&*file_index_->cbegin()));
    if (to > from) ::madvise(mapped + from, to - from, MADV_DONTNEED);
}

void Node_locations::drop_pages() {
    if (!file_index_ || file_index_->size() == 0) return;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t used = file_index_->size() * sizeof(File_index::element_type);
    auto* mapped = reinterpret_cast<char*>(const_cast<File_index::element_type*>(&*file_index_->cbegin()));
    ::madvise(mapped, (used + page - 1) / page * page, MADV_DONTNEED);
}

}  // namespace mapbuild
