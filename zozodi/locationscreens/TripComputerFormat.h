#pragma once
// The values of the trip computer as text, and the geometry and colour of
// its speed bar. Units arrive as the resolved texts of their ids, so that
// the language in force decides them.
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/graphics/CPointF.h"
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

// The trip distance: "<m> <metres>" below 1000 m, else
// "<km> <kilometres> <m> <metres>". Fractions are dropped; a value beyond
// the unsigned 32-bit range is held at its end.
CString trip_distance_text(double metres, const CString& metreUnit, const CString& kmUnit);
// The trip time in whole minutes, with hours once there are hours and with
// days once there are days.
CString trip_time_text(double seconds, const CString& minuteUnit, const CString& hourUnit, const CString& dayUnit);
// The time left on the route: minutes, with hours once there are hours.
CString remaining_time_text(uint32_t seconds, const CString& minuteUnit, const CString& hourUnit);
// The distance left on the route, as the trip distance is written.
CString remaining_distance_text(uint32_t metres, const CString& metreUnit, const CString& kmUnit);
// The speed as the screen shows it: m/s to whole km/h, truncated.
int speed_kmh(double metresPerSecond);

// The bar under the speed value and the line in it that shows the speed.
struct SpeedBar {
    CRectF bar;
    CPointF lineFrom, lineTo;
    float lineWidth = 0;
};
// For the speed panel's inner rectangle, the title font size and the speed
// in km/h: the line covers half of the usable width at 100 km/h and stops
// short of the bar's end by its margin from 200 km/h on.
SpeedBar speed_bar(const CRectF& inner, float titleSize, int kmh);
// The line's colour before the brightness of the scheme: light grey up to
// 60 km/h, yellow up to 90, orange up to 120, red above.
ColorF speed_bar_color(int kmh);

}  // namespace zozodi
