#pragma once
// Point keys of the R-tree's point extension: making one, the distance of
// two points, the equality of a point and a rectangle, and the predicates
// and distance the extension applies to stored leaf points. Stored keys
// are read in place (n = key length / 8 coordinates), never copied.
//
// A key read from must hold every coordinate (dimension) that is read: a
// shorter one answers false, and +infinity as a distance, so that a damaged
// index entry never passes as equal or near. A longer one is read over its
// first n coordinates (dimensions).
#include <cstdint>
#include <memory>

#include "navcore/store2/gist/rt_ext.h"

namespace navcore {

// A point of n coordinates, all 0.0.
std::unique_ptr<Key_buffer> make_point_key(int n);

// Euclidean over a's n coordinates; b must hold at least n.
double point_key_distance(const Key_buffer& a, const Key_buffer& b);
// Every one of p's n dimensions of r is the single value p_i; r must have
// at least n dimensions.
bool point_equals_rect(const Key_buffer& p, const Key_buffer& r);

// Leaf predicates of the point extension: the stored point against the
// query's argument.
bool point_leaf_equal(const std::uint8_t* key, std::uint32_t klen, const Key_buffer& q);  // same count, same values
bool point_leaf_equals_rect(const std::uint8_t* key, std::uint32_t klen, const Key_buffer& r);
// Over r's dimensions, bounds included.
bool point_leaf_in_rect(const std::uint8_t* key, std::uint32_t klen, const Key_buffer& r);
double point_leaf_distance(const std::uint8_t* key, std::uint32_t klen, const Key_buffer& q);

}  // namespace navcore
