// The traversal kinds: depth-first over a stack (kind 0) and best-first
// over a priority queue (kinds 1 and 2, the nearest searches of the R-tree
// extensions).
#include <vector>

#include "navcore/store2/gist/gist_cursor.h"
#include "navcore/store2/gist/rt_ext.h"

namespace navcore {

void Gist_cursor::close() {
    k = 0;
    io = 0;
    if (kind) kind->cleanup(*this);
    state.reset();
    visited.clear();
}

namespace {

// An entry of the node to queue: an item in a leaf, the child's page in an
// inner node (which must be one level below).
Gist_rc make_entry(const Gist_cursor& cursor, const Gist_node& node, int index, Search_entry& e) {
    if (index < 0 || index >= node.entry_count()) return RC_BAD_ENTRY;
    if (node.is_leaf()) {
        Gist_entry entry;
        if (!node.entry(index, entry) || !cursor.ext->get_key(node, index, e.key, e.klen)) return RC_BAD_ENTRY;
        e.kind = Search_entry::item;
        e.data = entry.data;
        e.dlen = entry.dlen;
        e.node_ref = node.ref();
        e.index = index;
    } else {
        if (!node.child_ref(index, e.page_ref)) return RC_BAD_ENTRY;
        e.kind = Search_entry::page;
        e.level = node.level() - 1;
    }
    return RCOK;
}

class Stack_kind final : public Gist_cursor_kind {
    struct State : Gist_kind_state {
        std::vector<Search_entry> entries;
    };
    static State& state(Gist_cursor& c) { return static_cast<State&>(*c.state); }

public:
    using Gist_cursor_kind::Gist_cursor_kind;

    bool is_ordered() const override { return false; }

    void cleanup(Gist_cursor& cursor) const override { cursor.state.reset(); }

    Gist_rc start(Gist_cursor& cursor, std::uint32_t root_ref) const override {
        auto s = std::make_unique<State>();
        s->entries.reserve(64);
        Search_entry root;
        root.page_ref = root_ref;
        s->entries.push_back(root);
        cursor.state = std::move(s);
        return RCOK;
    }

    // Pushed in reverse so that they pop in entry order.
    Gist_rc visit_node(Gist_cursor& cursor, const Gist_node& node, const int* indexes, int count) const override {
        auto& entries = state(cursor).entries;
        for (int i = count - 1; i >= 0; --i) {
            Search_entry e;
            if (Gist_rc rc = make_entry(cursor, node, indexes[i], e)) return rc;
            if (entries.size() >= std::size_t(gist_max_stack_entries)) return RC_BAD_NODE;
            entries.push_back(e);
        }
        return RCOK;
    }

    Gist_rc next_entry(Gist_cursor& cursor, Search_entry& e) const override {
        auto& entries = state(cursor).entries;
        if (cursor.k <= 0 || entries.empty()) return RC_END_OF_SEARCH;
        e = entries.back();
        entries.pop_back();
        if (e.kind == Search_entry::page) {
            if (cursor.io <= 0) return RC_END_OF_SEARCH;
            --cursor.io;
        } else {
            --cursor.k;
        }
        return RCOK;
    }
};

class Priority_kind final : public Gist_cursor_kind {
    struct Ranked {
        Search_entry entry;
        double priority;
    };
    // A binary min-heap with fixed rules for equal priorities: a new entry
    // rises only above a strictly greater parent, and sifting down takes the
    // right child when the children are equal.
    struct State : Gist_kind_state {
        std::vector<Ranked> heap;

        void push(const Ranked& r) {
            std::size_t i = heap.size();
            heap.push_back(r);
            while (i > 0) {
                std::size_t parent = (i - 1) / 2;
                if (!(heap[parent].priority > heap[i].priority)) break;
                std::swap(heap[parent], heap[i]);
                i = parent;
            }
        }
        Ranked pop() {
            Ranked top = heap.front();
            heap.front() = heap.back();
            heap.pop_back();
            for (std::size_t i = 0;;) {
                std::size_t left = 2 * i + 1, right = left + 1, child;
                if (left >= heap.size()) break;
                child = right < heap.size() && heap[right].priority <= heap[left].priority ? right : left;
                if (!(heap[child].priority < heap[i].priority)) break;
                std::swap(heap[child], heap[i]);
                i = child;
            }
            return top;
        }
    };
    static State& state(Gist_cursor& c) { return static_cast<State&>(*c.state); }

    // Distance from the query point to the entry: to the bounding rectangle
    // for inner entries, to the point or rectangle of leaf entries. There is
    // no distance to a rectangle argument; such entries keep the default.
    double priority(const Gist_cursor& cursor, const Gist_node& node, const std::uint8_t* key,
                    std::uint32_t klen) const {
        const auto& q = static_cast<const Rt_query&>(*cursor.query);
        if (q.argument != Rt_query::point_argument || !q.key) return 1.0;
        if (node.is_leaf() && point_leaves_) return rt_point_distance(key, klen, *q.key);
        return rt_rect_distance(key, klen, *q.key);
    }

public:
    Priority_kind(int index, bool point_leaves) : Gist_cursor_kind(index), point_leaves_(point_leaves) {}

    bool is_ordered() const override { return true; }

    void cleanup(Gist_cursor& cursor) const override { cursor.state.reset(); }

    Gist_rc start(Gist_cursor& cursor, std::uint32_t root_ref) const override {
        auto s = std::make_unique<State>();
        Search_entry root;
        root.page_ref = root_ref;
        s->push({root, 0.0});
        cursor.state = std::move(s);
        return RCOK;
    }

    Gist_rc visit_node(Gist_cursor& cursor, const Gist_node& node, const int* indexes, int count) const override {
        State& s = state(cursor);
        for (int i = 0; i < count; ++i) {
            Search_entry e;
            if (Gist_rc rc = make_entry(cursor, node, indexes[i], e)) return rc;
            const std::uint8_t* key;
            std::uint32_t klen;
            if (!cursor.ext->get_key(node, indexes[i], key, klen)) return RC_BAD_ENTRY;
            if (s.heap.size() >= gist_max_queue_entries) return RC_BAD_NODE;
            s.push({e, priority(cursor, node, key, klen)});
        }
        return RCOK;
    }

    Gist_rc next_entry(Gist_cursor& cursor, Search_entry& e) const override {
        State& s = state(cursor);
        if (cursor.k <= 0) return RC_END_OF_SEARCH;
        for (;;) {
            if (s.heap.empty()) return RC_END_OF_SEARCH;
            e = s.pop().entry;
            if (e.kind == Search_entry::item) {
                --cursor.k;
                return RCOK;
            }
            // With pages still allowed a page is visited; past the limit
            // only the items already queued come out.
            if (cursor.io > 0) {
                --cursor.io;
                return RCOK;
            }
        }
    }

private:
    bool point_leaves_;
};

}  // namespace

const Gist_cursor_kind* gist_cursor_kind(int index) {
    static const Stack_kind stack(0);
    static const Priority_kind nearest_point(1, true);
    static const Priority_kind nearest_rect(2, false);
    switch (index) {
        case 0: return &stack;
        case 1: return &nearest_point;
        case 2: return &nearest_rect;
        default: return nullptr;
    }
}

}  // namespace navcore
