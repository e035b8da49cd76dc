#pragma once
// The screen shapes the program accepts at its edges and at its usual
// sizes (`--screen`, 320 to 4096 pixels a side), in the millimetres the
// screens are laid out in when the user chose no density: the program then
// takes the screen for one of a 4.3-inch diagonal.
#include <cmath>
#include <string>
#include <vector>

#include "zozodi/graphics/CRectF.h"

namespace navtest {

struct ScreenShape {
    int widthPx, heightPx;
    float width, height;  // millimetres
    std::string name;
};

inline std::vector<ScreenShape> accepted_screen_shapes() {
    const int shapes[][2] = {{320, 320}, {4096, 320}, {320, 4096}, {800, 480}, {480, 800}, {4096, 4096}};
    std::vector<ScreenShape> out;
    for (const auto& s : shapes) {
        const double mmPerPixel = 4.3 * 25.4 / std::hypot(double(s[0]), double(s[1]));
        out.push_back({s[0], s[1], float(s[0] * mmPerPixel), float(s[1] * mmPerPixel),
                       std::to_string(s[0]) + "x" + std::to_string(s[1])});
    }
    return out;
}

// Why `r`, where something is drawn, is no fit for the area {0, 0, W, H}
// (empty when it fits): it must have a width and a height and lie in the
// area, give or take `slack` millimetres past an edge (and the rounding of
// single precision).
inline std::string misfit(const zozodi::CRectF& r, float W, float H, float slack = 0.0f) {
    slack += 1e-4f;
    auto text = [&] {
        return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
               std::to_string(r.height) + "} on " + std::to_string(W) + " x " + std::to_string(H);
    };
    if (!(r.width > 0) || !(r.height > 0)) return "empty " + text();
    if (r.x < -slack || r.y < -slack || r.x + r.width > W + slack || r.y + r.height > H + slack)
        return "off the screen " + text();
    return {};
}

}  // namespace navtest
