#pragma once
// The collector of one frame's labels. For now it only knows the frame it
// was made for: the viewport rectangle in 26.6 units and the screen angle.
#include <cstdint>

namespace navcore {

class Legend_analyzer {
public:
    Legend_analyzer(const int32_t viewport_rect_26_6[4], float screen_angle) : screen_angle(screen_angle) {
        for (int i = 0; i < 4; ++i) rect[i] = viewport_rect_26_6[i];
    }
    int32_t rect[4] = {};
    float screen_angle = 0.0f;
};

}  // namespace navcore
