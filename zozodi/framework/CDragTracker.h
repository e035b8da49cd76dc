#pragma once
// Tells a tap from a drag and a horizontal drag from a vertical one. Its
// user sets the down bit and the start point at the press, calls update on
// every move and clears the record at the release.
#include <cstdint>

#include "zozodi/graphics/CPointF.h"

namespace zozodi {

struct CDragTracker {
    enum Direction : int32_t { none = 0, horizontal = 1, vertical = 2 };
    static constexpr uint8_t flagDown = 1u << 0;   // the stylus is down
    static constexpr uint8_t flagMoved = 1u << 1;  // a move was seen

    int32_t direction = none;
    uint8_t flags = 0;
    CPointF start;
    CPointF offset;  // last point - start
    // A move beyond it in x or y counts as a drag.
    float threshold = 0;

    // Starts a stroke at the point.
    void press(CPointF point) {
        clear();
        flags = flagDown;
        start = point;
    }
    // Nothing unless the stylus is down. Past the threshold the direction is
    // that of the larger offset and follows the stroke when it turns.
    void update(CPointF point);
    // The threshold stays.
    void clear() {
        const float keep = threshold;
        *this = CDragTracker();
        threshold = keep;
    }
    bool isDown() const { return (flags & flagDown) != 0; }
    bool moved() const { return (flags & flagMoved) != 0; }
};

}  // namespace zozodi
