#pragma once
// The pulsing target marker: four inward-pointing triangles and a ring,
// moved by a blink level that a screen advances on each blinking event.
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

// (sin(n) + 1) * 0.2 for the n-th call of the process (0 to 0.4); every
// call, from any screen, advances the shared counter.
void next_blink_level(float& level);
void draw_pulsing_corner_marks(float level, const CRectF& rect, CGraphContext& gc);

}  // namespace zozodi
