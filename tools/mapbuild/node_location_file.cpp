#include "mapbuild/node_location_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <osmium/index/index.hpp>
#include <stdexcept>
#include <string>

namespace mapbuild {
namespace {

// Entries gathered before a write: half a megabyte, reused for the whole read.
constexpr size_t entries_per_write = 32 * 1024;

}  // namespace

Node_location_file::Node_location_file(int fd)
    : fd_(fd), per_page_(std::max<size_t>(1, size_t(::sysconf(_SC_PAGESIZE)) / sizeof(Entry))) {
    pending_.reserve(entries_per_write);
}

Node_location_file::~Node_location_file() noexcept { unmap(); }

void Node_location_file::set(Id id, osmium::Location location) {
    // More nodes after the lookups began (a file not sorted by type): the
    // file grows again and is mapped anew by the next sort().
    if (mapped_) unmap();
    if (count_ > 0 && id <= last_id_) ascending_ = false;
    last_id_ = id;
    if (ascending_ && count_ % per_page_ == 0) page_first_.push_back(id);
    pending_.emplace_back(id, location);
    ++count_;
    if (pending_.size() == entries_per_write) write_pending();
}

void Node_location_file::write_pending() {
    const char* data = reinterpret_cast<const char*>(pending_.data());
    size_t left = pending_.size() * sizeof(Entry);
    off_t at = off_t(written_ * sizeof(Entry));
    while (left > 0) {
        const ssize_t n = ::pwrite(fd_, data, left, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(std::string("cannot write node locations: ") + std::strerror(n < 0 ? errno : ENOSPC));
        data += n;
        left -= size_t(n);
        at += n;
    }
    written_ += pending_.size();
    pending_.clear();
}

void Node_location_file::sort() {
    write_pending();
    if (mapped_ || count_ == 0) return;
    const size_t bytes = count_ * sizeof(Entry);
    const int protection = ascending_ ? PROT_READ : PROT_READ | PROT_WRITE;
    void* at = ::mmap(nullptr, bytes, protection, MAP_SHARED, fd_, 0);
    if (at == MAP_FAILED) throw std::runtime_error(std::string("cannot map node locations: ") + std::strerror(errno));
    mapped_ = static_cast<Entry*>(at);
    mapped_bytes_ = bytes;
    if (!ascending_) {
        // Equal ids end up in the order of their locations, and a lookup
        // finds the first of them.
        std::sort(mapped_, mapped_ + count_);
        index_pages();
        ascending_ = true;
        last_id_ = mapped_[count_ - 1].first;
        drop_pages();
    }
}

void Node_location_file::index_pages() {
    page_first_.clear();
    for (size_t i = 0; i < count_; i += per_page_) page_first_.push_back(mapped_[i].first);
}

osmium::Location Node_location_file::get_noexcept(Id id) const noexcept {
    if (!mapped_) return osmium::Location{};
    // The pages before `page` start below `id`: the first entry not below
    // it lies in the last of them or starts the next.
    const size_t page = size_t(std::lower_bound(page_first_.begin(), page_first_.end(), id) - page_first_.begin());
    const size_t from = page > 0 ? (page - 1) * per_page_ : 0;
    const size_t to = std::min(count_, page * per_page_);
    const Entry* found = std::lower_bound(mapped_ + from, mapped_ + to, id,
                                          [](const Entry& e, Id wanted) { return e.first < wanted; });
    if (found != mapped_ + count_ && found->first == id) return found->second;
    return osmium::Location{};
}

osmium::Location Node_location_file::get(Id id) const {
    const osmium::Location location = get_noexcept(id);
    if (location == osmium::Location{}) throw osmium::not_found{id};
    return location;
}

size_t Node_location_file::used_memory() const {
    return pending_.capacity() * sizeof(Entry) + page_first_.capacity() * sizeof(Id);
}

void Node_location_file::clear() {
    unmap();
    pending_.clear();
    page_first_.clear();
    written_ = count_ = 0;
    ascending_ = true;
    last_id_ = 0;
    if (::ftruncate(fd_, 0) != 0) throw std::runtime_error(std::string("cannot empty node locations: ") + std::strerror(errno));
}

void Node_location_file::drop_pages() {
    if (mapped_) ::madvise(mapped_, mapped_bytes_, MADV_DONTNEED);
}

void Node_location_file::unmap() noexcept {
    if (!mapped_) return;
    ::munmap(mapped_, mapped_bytes_);
    mapped_ = nullptr;
    mapped_bytes_ = 0;
}

}  // namespace mapbuild
