#pragma once
// Distances between positions and paths, the square around a point, and
// the distance to a hierarchy object that the address searches sort by.
//
// Coordinates and ids reach these from remote clients: squared distances
// of map points up to 2^32 - 1 units apart on each axis do not fit 64 bits
// when added, so every sum of squares here saturates at 2^64 - 1.
#include <cstdint>

#include "navcore/geo_math.h"
#include "navcore/store2/map_rect.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

struct Map_path;
class Map_objects;

// a + b, or 2^64 - 1 when that does not fit.
inline uint64_t saturating_add(uint64_t a, uint64_t b) {
    uint64_t sum = a + b;
    return sum < a ? UINT64_MAX : sum;
}
// The square of a coordinate gap (at most 2^32 - 1), exact in 64 bits.
inline uint64_t gap_square(int64_t gap) {
    uint64_t g = uint64_t(gap < 0 ? -gap : gap);
    return g * g;
}
// |a - b|^2 in map units, saturating.
inline uint64_t squared_distance(Map_point a, Map_point b) {
    return saturating_add(gap_square(int64_t(a.x) - b.x), gap_square(int64_t(a.y) - b.y));
}

// Metres from a geographic position (radians) to the nearest point of the
// path.
double distance_to_path(const Map_path& path, Geo_point position);

// The square of half size r around p, clipped to the map's 32-bit range
// (a negative r gives the same square as -r).
Map_rect square_around(Map_point p, int32_t r);

// Metres from `position` (map units) to the centre of the hierarchy
// object's box, truncated; 0 for the id 0 and when either coordinate of the
// position is 0 (no position yet).
int32_t distance_to_hier_obj(Map_objects& objects, obj_id hier_obj, Map_point position);

}  // namespace navcore
