/*
 * R-tree extension in two instances, one whose leaves hold points and one whose leaves hold
 * rectangles. consistent picks a predicate from a table by leaf kind, argument kind and operator,
 * then tests the stored key against the query key; search_node collects the indexes of consistent
 * entries for the index's traversal. cursor_kind_for sends nearest queries to the best-first kinds
 * and every other operator to depth-first. Stored rectangles are packed low/high double pairs per
 * dimension, and rt_rect_distance gives the distance from a query point to such a rectangle.
 */
#include "navcore/store2/gist/rt_ext.h"

#include <cmath>
#include <cstring>

#include "navcore/store2/gist/gist_cursor.h"
#include "navcore/store2/gist/point_key.h"

namespace navcore {

// Ids 0 and 1 match the positions of these two in gist_ext_by_id.
constinit const Rt_ext rt_point_ext(0, "rt_point_ext", true);
constinit const Rt_ext rt_rect_ext(1, "rt_rect_ext", false);

std::unique_ptr<Key_buffer> Key_buffer::point(std::vector<double> coordinates) {
    auto key = std::make_unique<Key_buffer>();
    key->dims = int(coordinates.size());
    key->values = std::move(coordinates);
    return key;
}

std::unique_ptr<Key_buffer> Key_buffer::rect(std::vector<double> low_high_pairs) {
    auto key = std::make_unique<Key_buffer>();
    // An odd count keeps the last value but leaves it outside dims.
    key->dims = int(low_high_pairs.size() / 2);
    key->values = std::move(low_high_pairs);
    return key;
}

namespace {

// Each predicate names how a stored key relates to the query key; test evaluates them.
enum Predicate : std::uint8_t {
    always,
    point_equal,
    rect_equal,
    point_rect_equal,     // the rectangle (either side) is the point
    rect_overlap,
    rect_contains_point,  // stored rectangle, query point
    point_in_rect,        // stored point, query rectangle
    rect_contains_rect,   // stored contains query
    rect_within_rect,     // stored within query
};

// By operator 0..8, for: point leaves with a point argument, point leaves
// with a rectangle argument, rectangle leaves with a point argument,
// rectangle leaves with a rectangle argument, inner entries with a point
// argument, inner entries with a rectangle argument.
constexpr Predicate predicates[6][9] = {
    {always, point_equal, point_equal, point_equal, point_equal, always, point_equal, point_equal, point_equal},
    {always, point_rect_equal, point_in_rect, point_rect_equal, point_in_rect, always, point_in_rect, point_in_rect,
     point_in_rect},
    {always, point_rect_equal, rect_contains_point, rect_contains_point, point_rect_equal, always,
     rect_contains_point, rect_contains_point, rect_contains_point},
    {always, rect_equal, rect_overlap, rect_contains_rect, rect_within_rect, always, rect_overlap, rect_overlap,
     rect_overlap},
    {always, rect_contains_point, rect_contains_point, rect_contains_point, rect_contains_point, always,
     rect_contains_point, rect_contains_point, rect_contains_point},
    {always, rect_contains_rect, rect_overlap, rect_contains_rect, rect_overlap, always, rect_overlap, rect_overlap,
     rect_overlap},
};

// Stored keys are packed and may be unaligned.
inline double load_double(const std::uint8_t* key, int i) {
    double d;
    std::memcpy(&d, key + 8 * i, sizeof d);
    return d;
}

// Point predicates go to the point-key routines; every other case, including a stored rectangle
// compared to a query point for equality, reads the key as a rectangle.
bool test(Predicate p, const std::uint8_t* key, std::uint32_t klen, const Key_buffer& q, bool query_is_point) {
    // Stored points: the point extension's own predicates.
    if (p == point_equal) return point_leaf_equal(key, klen, q);
    if (p == point_in_rect) return point_leaf_in_rect(key, klen, q);
    if (p == point_rect_equal && !query_is_point) return point_leaf_equals_rect(key, klen, q);
    // A stored rectangle, whose dimensions the query must cover.
    const double* v = q.values.data();
    // Sixteen bytes per dimension: a 32-byte key is a 2-dimensional rectangle.
    const int dims = int(klen / 16);
    const int query_values = query_is_point ? q.dims : 2 * q.dims;
    // The query must span at least the stored dimensions and hold enough values: 2 dimensions need
    // 2 values for a point and 4 for a rectangle.
    if (q.dims < dims || int(q.values.size()) < query_values) return false;
    switch (p) {
        case always:
            return true;
        case rect_equal:
            // Equality also needs the same dimension count, not just coverage.
            if (dims != q.dims) return false;
            for (int i = 0; i < 2 * dims; ++i)
                if (load_double(key, i) != v[i]) return false;
            return true;
        case point_rect_equal:  // the query point
            if (dims != q.dims) return false;
            for (int i = 0; i < dims; ++i)
                if (load_double(key, 2 * i) != v[i] || load_double(key, 2 * i + 1) != v[i]) return false;
            return true;
        case rect_overlap:
            for (int i = 0; i < dims; ++i)
                if (load_double(key, 2 * i + 1) < v[2 * i] || load_double(key, 2 * i) > v[2 * i + 1]) return false;
            return true;
        case rect_contains_point:
            for (int i = 0; i < dims; ++i)
                if (!(load_double(key, 2 * i) <= v[i] && v[i] <= load_double(key, 2 * i + 1))) return false;
            return true;
        case rect_contains_rect:
            for (int i = 0; i < dims; ++i)
                if (!(load_double(key, 2 * i) <= v[2 * i] && v[2 * i + 1] <= load_double(key, 2 * i + 1))) return false;
            return true;
        case rect_within_rect:
            for (int i = 0; i < dims; ++i)
                if (!(v[2 * i] <= load_double(key, 2 * i) && load_double(key, 2 * i + 1) <= v[2 * i + 1])) return false;
            return true;
        case point_equal:
        case point_in_rect:
            break;  // handled above
    }
    return false;
}

}  // namespace

bool Rt_ext::consistent(bool leaf, const std::uint8_t* key, std::uint32_t klen, const Rt_query& query) const {
    // Operators outside 0 to 8 and unknown argument kinds match nothing.
    if (query.op < 0 || query.op > 8) return false;
    if (query.argument != Rt_query::point_argument && query.argument != Rt_query::rect_argument) return false;
    const bool point_arg = query.argument == Rt_query::point_argument;
    // Point leaves use rows 0 and 1, rectangle leaves 2 and 3, inner entries 4 and 5, adding 1 for
    // a rectangle argument: rectangle leaves with a rectangle argument use row 3.
    int group = leaf ? (point_leaves_ ? 0 : 2) + (point_arg ? 0 : 1) : 4 + (point_arg ? 0 : 1);
    Predicate p = predicates[group][query.op];
    // An always predicate passes even without a query key.
    if (p == always) return true;
    if (!query.key) return false;
    return test(p, key, klen, *query.key, point_arg);
}

Gist_rc Rt_ext::search_node(const Gist_node& node, const Gist_query& query, int* indexes, int& count) const {
    const auto& q = static_cast<const Rt_query&>(query);
    count = 0;
    const bool leaf = node.is_leaf();
    for (int i = 0, n = node.entry_count(); i < n; ++i) {
        const std::uint8_t* key;
        std::uint32_t klen;
        // An unreadable entry fails the whole node rather than being skipped.
        if (!get_key(node, i, key, klen)) return RC_BAD_NODE;
        if (consistent(leaf, key, klen, q)) indexes[count++] = i;
    }
    return RCOK;
}

const Gist_cursor_kind& Rt_ext::cursor_kind_for(const Gist_query& query) const {
    const auto& q = static_cast<const Rt_query&>(query);
    // Nearest queries on point leaves take kind 1, which measures leaves by point distance; on
    // rectangle leaves they take kind 2.
    return *gist_cursor_kind(q.op == Rt_query::nearest ? (point_leaves_ ? 1 : 2) : 0);
}

double rt_point_distance(const std::uint8_t* key, std::uint32_t klen, const Key_buffer& query) {
    return point_leaf_distance(key, klen, query);
}

double rt_rect_distance(const std::uint8_t* key, std::uint32_t klen, const Key_buffer& query) {
    // Dimensions are bounded by the query's value count, not its dims.
    int dims = std::min(int(klen / 16), int(query.values.size()));
    double sum = 0;
    for (int i = 0; i < dims; ++i) {
        double p = query.values[i], low = load_double(key, 2 * i), high = load_double(key, 2 * i + 1);
        // Distance to the interval, zero inside: (5,0) to [1,3]×[-1,1] gives 2 in the first
        // dimension, 0 in the second, so 2.
        double d = p < low ? low - p : p > high ? p - high : 0;
        sum += d * d;
    }
    return std::sqrt(sum);
}

}  // namespace navcore
