#pragma once
// Gist_ext: what gives the keys of a stored search tree their meaning. The
// engine walks node pages; the extension says which entries of a node a
// query wants, where an entry's key lies and how the tree is traversed for a
// query. One static instance per extension, known by id:
//   0 rt_point_ext, 1 rt_rect_ext, 2 bt_int_ext, 3 bt_int64_ext, 4 bt_str_ext
#include <cstdint>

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

class Gist_ext {
public:
    constexpr Gist_ext(std::uint32_t id, const char* name) : id_(id), name_(name) {}
    virtual ~Gist_ext() = default;
    Gist_ext(const Gist_ext&) = delete;
    Gist_ext& operator=(const Gist_ext&) = delete;

    std::uint32_t id() const { return id_; }
    const char* name() const { return name_; }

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
