#pragma once
// A context's fill and stroke set from a scheme colour (Theme.h), alpha
// included: what every drawer does before it paints.
#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

inline void setFill(CGraphContext& gc, const ColorF& c) { gc.setFillColor(c.r, c.g, c.b, c.a); }
inline void setStroke(CGraphContext& gc, const ColorF& c) { gc.setStrokeColor(c.r, c.g, c.b, c.a); }

}  // namespace zozodi
