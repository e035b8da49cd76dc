#pragma once
// The map cursor: a box in map units around the place the user tapped,
// {x, y} its minimum corner, w and h not negative.
#include <cstdint>

namespace zozodi {

struct CCursorBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

}  // namespace zozodi
