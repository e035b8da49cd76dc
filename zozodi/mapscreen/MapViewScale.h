#pragma once
// Scales of the map view: the auto-zoom step the navigation view runs with
// each fix, and the scale that fits a map rectangle into the view.
#include <cstdint>

namespace zozodi {

class CNavParamsCalcBezier;

// The map drawer's auto-zoom state.
class CAutoZoom {
public:
    explicit CAutoZoom(CNavParamsCalcBezier& rules) : m_Rules(rules) {}

    // False when auto-zoom is off, the speed (m/s) is negative, or its whole
    // km/h lie within 1 of the remembered speed. Otherwise asks the rules:
    // `scale` becomes their advice when it is above 0 and differs from the
    // current scale by more than 0.001 (`changed` tells). With `remember`
    // the speed is kept. True when the rules were asked.
    bool step(float speedMs, bool remember, bool is3D, float currentScale, float& scale, bool& changed);

    bool enabled = true;
    float lastSpeedKmh = 0.0f;

private:
    CNavParamsCalcBezier& m_Rules;
};

// The 1:N that shows the map rectangle (corners in map units, any order)
// in a view of `widthMm` x `heightMm` at the target's dpi; N counts screen
// metres at `screenDpi` (the engine's screen resolution). The larger of the
// width's and the height's N.
float fit_scale_for_map_rect(float widthMm, float heightMm, float targetDpiX, float targetDpiY, float screenDpi,
                             int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace zozodi
