#pragma once
// A rectangle in map units: min x, min y, max x, max y, edges included.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "navcore/geo_math.h"

namespace navcore {

struct Map_rect {
    int32_t min_x = 0;
    int32_t min_y = 0;
    int32_t max_x = 0;
    int32_t max_y = 0;

    // The box that widening starts from: every point widens it.
    static constexpr Map_rect empty_box() { return {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}; }

    bool empty() const { return min_x > max_x || min_y > max_y; }
    void widen(int32_t x, int32_t y) {
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
    }
    void widen(const Map_rect& r) {
        widen(r.min_x, r.min_y);
        widen(r.max_x, r.max_y);
    }
    bool contains(int32_t x, int32_t y) const { return x >= min_x && x <= max_x && y >= min_y && y <= max_y; }
    bool contains(const Map_rect& r) const { return contains(r.min_x, r.min_y) && contains(r.max_x, r.max_y); }

    friend bool operator==(const Map_rect&, const Map_rect&) = default;
};

}  // namespace navcore
