#pragma once
// Gist_cursor: one search through a tree, and the traversal kinds that
// order it. Results point into pinned node pages; nothing is copied.
//
// Kinds: 0 depth-first over a stack (results in entry order, so B-trees
// give ascending keys); 1 and 2 best-first over a priority queue, for
// nearest searches of rt_point_ext and rt_rect_ext (results nearest first).
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "navcore/store2/gist/gist_ext.h"

namespace navcore {

struct Search_entry {
    enum Kind : std::uint32_t { page = 1, item = 2 };

    Kind kind = page;
    // page: the child's reference and the level it must have (0: the root,
    // any level).
    std::uint32_t page_ref = 0;
    int level = 0;
    // item: key and data in the pinned node, the node's reference and the
    // entry's index there.
    const std::uint8_t* key = nullptr;
    std::uint32_t klen = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t dlen = 0;
    std::uint32_t node_ref = 0;
    int index = 0;
};

class Gist_cursor_kind;

// What a cursor kind keeps between fetches (its stack or queue).
class Gist_kind_state {
public:
    virtual ~Gist_kind_state() = default;
};

class Gist_cursor {
public:
    Gist_cursor() = default;
    ~Gist_cursor() { close(); }
    Gist_cursor(const Gist_cursor&) = delete;
    Gist_cursor& operator=(const Gist_cursor&) = delete;

    // Frees the traversal state; the pages stay pinned (results point into
    // them) until the index's unpin_pages.
    void close();
    bool is_open() const { return state != nullptr; }

    int k = 0;   // results still allowed
    int io = 0;  // node pages still allowed to be read
    const Gist_query* query = nullptr;
    const Gist_ext* ext = nullptr;
    const Gist_cursor_kind* kind = nullptr;
    std::unique_ptr<Gist_kind_state> state;
    // Node pages this search has visited: a sound tree reaches each node
    // once, so a second visit means entries of a damaged tree share a child
    // (which could multiply the work without end).
    std::unordered_set<std::uint32_t> visited;
};

class Gist_cursor_kind {
public:
    explicit Gist_cursor_kind(int index) : index_(index) {}
    virtual ~Gist_cursor_kind() = default;
    Gist_cursor_kind(const Gist_cursor_kind&) = delete;
    Gist_cursor_kind& operator=(const Gist_cursor_kind&) = delete;

    int index() const { return index_; }

    virtual bool is_ordered() const = 0;
    virtual void cleanup(Gist_cursor& cursor) const = 0;
    virtual Gist_rc start(Gist_cursor& cursor, std::uint32_t root_ref) const = 0;
    // Queues the given entries of a fetched node. RC_BAD_ENTRY stops at a
    // bad entry (what was queued before stays); RC_BAD_NODE when the
    // traversal would pass its bound.
    virtual Gist_rc visit_node(Gist_cursor& cursor, const Gist_node& node, const int* indexes, int count) const = 0;
    // The next entry to visit or return; RC_END_OF_SEARCH when done.
    virtual Gist_rc next_entry(Gist_cursor& cursor, Search_entry& entry) const = 0;

private:
    int index_;
};

// Kinds 0, 1 and 2; null for any other index.
const Gist_cursor_kind* gist_cursor_kind(int index);

// Bounds that keep a damaged tree from exhausting memory: a sound tree of
// 8,192-byte nodes stays far below them.
constexpr int gist_max_stack_entries = 32767;
constexpr std::size_t gist_max_queue_entries = std::size_t(1) << 22;

}  // namespace navcore
