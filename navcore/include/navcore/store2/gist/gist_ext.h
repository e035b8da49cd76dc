#pragma once
// Gist_ext: what gives the keys of a stored search tree their meaning. The
// engine walks node pages; the extension says which entries of a node a
// query wants, where an entry's key lies and how the tree is traversed for a
// query. One static instance per extension, known by id:
//   0 rt_point_ext, 1 rt_rect_ext, 2 bt_int_ext, 3 bt_int64_ext, 4 bt_str_ext
#include <cstdint>
#include <vector>

#include "navcore/store2/gist/gist_node.h"
#include "navcore/store2/gist/gist_rc.h"

namespace navcore {

class Gist_cursor_kind;

// Base of the query objects (Bt_query, Rt_query); the engine hands them to
// the extension without looking inside.
class Gist_query {
public:
    virtual ~Gist_query() = default;
};

// What a node split decides. Keys are numbered as the node's entries
// (0..n-1) followed by the keys being added (n, n + 1).
struct Gist_split {
    std::vector<int> right;  // ascending: the keys that go to the new right node
    std::vector<std::uint8_t> left_bound;
    std::vector<std::uint8_t> right_bound;
    bool added_right[2] = {false, false};
};

class Gist_ext {
public:
    constexpr Gist_ext(std::uint32_t id, const char* name) : id_(id), name_(name) {}
    virtual ~Gist_ext() = default;
    Gist_ext(const Gist_ext&) = delete;
    Gist_ext& operator=(const Gist_ext&) = delete;

    std::uint32_t id() const { return id_; }
    const char* name() const { return name_; }

    // Node updates: what building or changing a stored tree calls (stored
    // trees are built outside the engine, which only searches them). A node
    // that fails its check gives RC_BAD_NODE; RC_NODE_FULL and RC_BAD_ENTRY
    // leave the node as it was.
    //
    // Adds an entry whose key is the key pieces and whose data is the data
    // pieces or, with none, the child reference (4 bytes, little-endian).
    virtual Gist_rc insert_entry(std::uint8_t* page, const Gist_piece* key, int key_pieces, const Gist_piece* data,
                                 int data_pieces, std::uint32_t child_ref) const = 0;
    // Removes the entries named (any order, each once).
    virtual Gist_rc remove_entries(std::uint8_t* page, const int* indexes, int count) const = 0;
    virtual Gist_rc update_key(std::uint8_t* page, int index, const std::uint8_t* key, std::uint32_t klen) const = 0;
    // The entry to descend into for a new key.
    virtual Gist_rc choose_entry(const Gist_node& node, const std::uint8_t* key, std::uint32_t klen,
                                 int& index) const = 0;
    // Splits the node's entries and up to two added ones into two groups;
    // `left_bound` is the node's bounding key when it has one.
    virtual Gist_rc split_node(const Gist_node& node, const Gist_entry* added, int added_count,
                               const std::vector<std::uint8_t>* left_bound, Gist_split& split) const = 0;
    // The bounding key of the node's keys and the added ones into `bound`;
    // `changed` tells whether it differs from what `bound` held.
    virtual Gist_rc union_keys(const Gist_node& node, const Gist_entry* added, int added_count,
                               std::vector<std::uint8_t>& bound, bool& changed) const = 0;
    // Whether a child's bounding key (its node at `level`) fits under its
    // parent entry's key.
    virtual bool check_key(const std::uint8_t* parent, std::uint32_t plen, const std::uint8_t* child,
                           std::uint32_t clen, int level) const = 0;

    // The ascending indexes of the node's entries consistent with the query
    // (`indexes` holds room for Gist_node_format::max_entries). RC_BAD_NODE
    // when the node's entries cannot be read.
    virtual Gist_rc search_node(const Gist_node& node, const Gist_query& query, int* indexes,
                                int& count) const = 0;
    // The entry's key bytes; false when the entry cannot be read.
    virtual bool get_key(const Gist_node& node, int index, const std::uint8_t*& key, std::uint32_t& klen) const;
    virtual const Gist_cursor_kind& cursor_kind_for(const Gist_query& query) const = 0;

private:
    std::uint32_t id_;
    const char* name_;
};

// Null for an unknown id.
const Gist_ext* gist_ext_by_id(std::uint32_t id);

}  // namespace navcore
