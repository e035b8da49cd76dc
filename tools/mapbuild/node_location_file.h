#pragma once
// The node locations of a large input, kept in a file: written with plain
// writes as the nodes arrive (no page of the file is ever touched through
// memory while it is filled), then mapped read-only for the lookups of the
// ways. A small table in memory holds the first id of every page of the
// file, so that a lookup reads the one page that can hold its node instead
// of halving its way through the whole file: the pages in memory are those
// of the nodes asked for lately, and each comes in with a single fault.
#include <cstddef>
#include <osmium/index/map.hpp>
#include <osmium/osm/location.hpp>
#include <osmium/osm/types.hpp>
#include <utility>
#include <vector>

namespace mapbuild {

class Node_location_file final : public osmium::index::map::Map<osmium::unsigned_object_id_type, osmium::Location> {
public:
    using Id = osmium::unsigned_object_id_type;
    using Entry = std::pair<Id, osmium::Location>;

    // `fd`: an empty file open for reading and writing; the caller closes it
    // after this is gone.
    explicit Node_location_file(int fd);
    ~Node_location_file() noexcept override;
    Node_location_file(const Node_location_file&) = delete;
    Node_location_file& operator=(const Node_location_file&) = delete;

    // Throws std::runtime_error when the file cannot be written.
    void set(Id id, osmium::Location location) final;
    // Lookups answer after sort() (libosmium's handler sorts only nodes that
    // came out of order: call it before the first lookup in any case): the
    // location of `id` (of the smallest location when it was set more
    // than once); an undefined one, or osmium::not_found from get(), for an
    // id never set.
    osmium::Location get(Id id) const final;
    osmium::Location get_noexcept(Id id) const noexcept final;
    size_t size() const final { return count_; }
    size_t used_memory() const final;
    void clear() final;
    // Ends the writing and maps the file. Ids that did not come in rising
    // order are sorted first, in the mapping.
    // Throws std::runtime_error when the file cannot be written or mapped.
    void sort() final;

    // Lets the mapped pages leave the process's memory; the file keeps them
    // and the lookups bring back those they need.
    void drop_pages();

private:
    void write_pending();
    void unmap() noexcept;
    void index_pages();

    int fd_;
    std::vector<Entry> pending_;  // set, not yet written
    size_t written_ = 0;          // entries in the file
    size_t count_ = 0;            // written and pending
    bool ascending_ = true;       // every id greater than the one before
    Id last_id_ = 0;
    Entry* mapped_ = nullptr;     // the file's entries once sorted; null before
    size_t mapped_bytes_ = 0;
    size_t per_page_;             // entries per page of the system
    std::vector<Id> page_first_;  // the first id of every page of the file
};

}  // namespace mapbuild
