/*
 * Derives text sizing from the application screen's size: a shrink factor for portrait screens and
 * the shorter side as the reference height.
 */
#include "zozodi/framework/ScreenTextScale.h"

#include <algorithm>

#include "zozodi/framework/AppRootHelpers.h"

namespace zozodi {

float screen_text_scale() {
    const CPointF screen = app_screen_size();
    // The negated comparisons also send NaN sizes to the default; a 60 x 100 mm screen gives 0.6.
    if (!(screen.x > 0) || !(screen.y > 0) || screen.x >= screen.y) return 1.0f;
    return screen.x / screen.y;
}

float screen_text_height(float fallback) {
    const CPointF screen = app_screen_size();
    if (!(screen.x > 0) || !(screen.y > 0)) return fallback;
    return std::min(screen.x, screen.y);
}

}  // namespace zozodi
