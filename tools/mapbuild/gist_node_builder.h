#pragma once
// Lays out one search-tree node page as the engine reads it
// (navcore/store2/gist/gist_node.h): header fields, a header record with the
// level, entry records from offset 24 and the slot directory growing down
// from offset 8184. The page header (checksum, descriptor) is the file
// writer's.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mapbuild {

class Gist_node_builder {
public:
    // Level 1 is a leaf; an inner node is its children's level plus one.
    explicit Gist_node_builder(int level);

    int level() const { return level_; }
    int entry_count() const { return int(entries_.size()); }
    // Whether an entry of these sizes still fits.
    bool fits(std::size_t klen, std::size_t dlen) const;
    // std::length_error when it does not fit.
    void add(const std::uint8_t* key, std::size_t klen, const std::uint8_t* data, std::size_t dlen);
    void add(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& data) {
        add(key.data(), key.size(), data.data(), data.size());
    }

    // Writes the node into a zeroed 8,192-byte page (bytes 8 onwards).
    void write(std::uint8_t* page) const;

    // What one entry costs in the node: its record rounded up to 4 bytes,
    // plus its directory slot.
    static std::size_t entry_cost(std::size_t klen, std::size_t dlen);

private:
    int level_;
    std::size_t used_;
    std::vector<std::vector<std::uint8_t>> entries_;  // whole records
};

}  // namespace mapbuild
