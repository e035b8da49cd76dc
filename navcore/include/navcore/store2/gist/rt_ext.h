#pragma once
// R-tree extensions over any number of dimensions. Keys are packed
// little-endian doubles: a point is d coordinates, a rectangle d pairs of
// (low, high) — the map's rectangles are (x low, x high, y low, y high).
// Inner keys are always the bounding rectangle of the child's subtree.
//
//   id 0 rt_point_ext  leaf keys are points
//   id 1 rt_rect_ext   leaf keys are rectangles
//
// Window, containment and equality queries run depth-first; the nearest
// operator runs best-first, results nearest to a point argument first.
#include <cstdint>
#include <memory>
#include <vector>

#include "navcore/store2/gist/gist_ext.h"

namespace navcore {

// A point (d values) or a rectangle (2d values, low and high per dimension).
struct Key_buffer {
    int dims = 0;
    std::vector<double> values;

    static std::unique_ptr<Key_buffer> point(std::vector<double> coordinates);
    static std::unique_ptr<Key_buffer> rect(std::vector<double> low_high_pairs);
};

class Rt_query : public Gist_query {
public:
    enum Operator : std::int32_t {
        none = 0,       // every entry
        equal = 1,
        overlap = 2,
        contains = 3,   // the key contains the argument
        contained = 4,  // the key lies within the argument
        nearest = 5,
        // 6, 7 and 8 behave as overlap.
    };
    enum Argument : std::int32_t { point_argument = 0, rect_argument = 1 };

    Rt_query() = default;
    Rt_query(std::int32_t op, std::int32_t argument, std::unique_ptr<Key_buffer> key)
        : op(op), argument(argument), key(std::move(key)) {}

    std::int32_t op = none;
    std::int32_t argument = rect_argument;
    std::unique_ptr<Key_buffer> key;  // may be null for `none`
};

class Rt_ext : public Gist_ext {
public:
    constexpr Rt_ext(std::uint32_t id, const char* name, bool point_leaves)
        : Gist_ext(id, name), point_leaves_(point_leaves) {}

    Gist_rc search_node(const Gist_node& node, const Gist_query& query, int* indexes, int& count) const override;
    const Gist_cursor_kind& cursor_kind_for(const Gist_query& query) const override;

    // Inserts after the last entry. update_key keeps the entry's data and
    // takes the growth of its record from the free bytes. choose_entry: the
    // entry whose rectangle grows least in area (the first of equals).
    // split_node: the quadratic split; bounds are the groups' rectangles.
    // union_keys: the bounding rectangle. check_key: the parent rectangle
    // contains the child's key.
    Gist_rc insert_entry(std::uint8_t* page, const Gist_piece* key, int key_pieces, const Gist_piece* data,
                         int data_pieces, std::uint32_t child_ref) const override;
    Gist_rc remove_entries(std::uint8_t* page, const int* indexes, int count) const override;
    Gist_rc update_key(std::uint8_t* page, int index, const std::uint8_t* key, std::uint32_t klen) const override;
    Gist_rc choose_entry(const Gist_node& node, const std::uint8_t* key, std::uint32_t klen,
                         int& index) const override;
    Gist_rc split_node(const Gist_node& node, const Gist_entry* added, int added_count,
                       const std::vector<std::uint8_t>* left_bound, Gist_split& split) const override;
    Gist_rc union_keys(const Gist_node& node, const Gist_entry* added, int added_count,
                       std::vector<std::uint8_t>& bound, bool& changed) const override;
    bool check_key(const std::uint8_t* parent, std::uint32_t plen, const std::uint8_t* child, std::uint32_t clen,
                   int level) const override;

    bool consistent(bool leaf, const std::uint8_t* key, std::uint32_t klen, const Rt_query& query) const;
    bool point_leaves() const { return point_leaves_; }

private:
    // The node's keys and the added ones as rectangles (points of no
    // extent); false when one is not a key of this tree's form.
    bool node_rects(const Gist_node& node, const Gist_entry* added, int added_count,
                    std::vector<std::vector<double>>& rects) const;

    bool point_leaves_;
};

extern const Rt_ext rt_point_ext;
extern const Rt_ext rt_rect_ext;

// Distances of the best-first search, from a stored key to a point query:
// Euclidean between points; from a point to a rectangle, the length of the
// amounts by which the point lies outside each dimension's bounds (0
// inside). A point query shorter than a stored point is infinitely far
// from it; the rectangle distance runs over the common dimensions.
double rt_point_distance(const std::uint8_t* key, std::uint32_t klen, const Key_buffer& query);
double rt_rect_distance(const std::uint8_t* key, std::uint32_t klen, const Key_buffer& query);

}  // namespace navcore
