/*
 * Formats trip-computer values as text, using the unit texts passed in, and computes the geometry
 * and colour of the speed bar's line. Times, and distances from 1000 m up, pass through wholeUnits
 * before integer arithmetic, so a negative or not-a-number value becomes 0 and a huge one is held
 * at the clamp.
 */
#include "zozodi/locationscreens/TripComputerFormat.h"

#include <cmath>

#include "zozodi/mapscreen/GuidanceFormat.h"

namespace zozodi {

namespace {

template <class... Args>
CString formatted(const char* fmt, Args... args) {
    CString text;
    text.format(fmt, args...);
    return text;
}

// Truncated toward zero into [0, max]; no number gives 0.
uint64_t wholeUnits(double value, double max) {
    // The negated test also catches not-a-number, since every comparison with it is false.
    if (!(value > 0)) return 0;
    return uint64_t(std::fmin(std::floor(value), max));
}

}  // namespace

CString trip_distance_text(double metres, const CString& metreUnit, const CString& kmUnit) {
    if (metres < 1000.0) return formatted("%d %s", truncate_to_int(metres), metreUnit.c_str());
    const auto d = uint32_t(wholeUnits(metres, 4294967295.0));
    // 12345.6 m gives d = 12345 and the text "12 <km> 345 <m>".
    return formatted("%u %s %u %s", d / 1000, kmUnit.c_str(), d % 1000, metreUnit.c_str());
}

CString trip_time_text(double seconds, const CString& minuteUnit, const CString& hourUnit, const CString& dayUnit) {
    const uint64_t t = wholeUnits(seconds, 9.0e15);
    // 90061 s gives 1 day, 1 hour and 1 minute. Days are clamped because t / 86400 can exceed the
    // unsigned range: 9e15 s is about 1.04e11 days.
    const auto days = unsigned(std::fmin(double(t / 86400), 4294967295.0));
    const auto hours = unsigned(t % 86400 / 3600);
    const auto minutes = unsigned(t / 60 % 60);
    if (days)
        return formatted("%u %s %u %s %u %s", days, dayUnit.c_str(), hours, hourUnit.c_str(), minutes,
                         minuteUnit.c_str());
    if (hours) return formatted("%u %s %u %s", hours, hourUnit.c_str(), minutes, minuteUnit.c_str());
    return formatted("%u %s", minutes, minuteUnit.c_str());
}

CString remaining_time_text(uint32_t seconds, const CString& minuteUnit, const CString& hourUnit) {
    const SplitSeconds s = split_seconds(double(seconds));
    if (s.hours) return formatted("%d %s %d %s", s.hours, hourUnit.c_str(), s.minutes, minuteUnit.c_str());
    return formatted("%d %s", s.minutes, minuteUnit.c_str());
}

CString remaining_distance_text(uint32_t metres, const CString& metreUnit, const CString& kmUnit) {
    if (metres < 1000) return formatted("%u %s", metres, metreUnit.c_str());
    return formatted("%u %s %u %s", metres / 1000, kmUnit.c_str(), metres % 1000, metreUnit.c_str());
}

int speed_kmh(double metresPerSecond) { return truncate_to_int(metresPerSecond * double(3.6f)); }

SpeedBar speed_bar(const CRectF& inner, float titleSize, int kmh) {
    SpeedBar out;
    const float x1 = inner.x + 0.1f * inner.width;
    const float w1 = 0.8f * inner.width;
    const float h1 = titleSize / 2;
    const float y1 = inner.y + inner.height - titleSize / 2 - 0.05f * inner.height;
    out.bar = {x1, y1, w1, h1};
    const float p = 0.01f * w1;
    // The line spans (w1 - 2p) * kmh / 200: with w1 = 200, p = 2 and 100 km/h it ends at x1 + 100;
    // from 200 km/h on it stops at x1 + w1 - p.
    const float end = kmh < 200 ? x1 + p + (w1 - 2 * p) * float(kmh) * 0.005f : x1 + w1 - p;
    out.lineFrom = {x1 + p, y1 + h1 / 2};
    out.lineTo = {end, y1 + h1 / 2};
    out.lineWidth = h1 / 2;
    return out;
}

ColorF speed_bar_color(int kmh) {
    // Red stays 0.9 and alpha 1; 100 km/h gives (0.9, 0.8, 0.4).
    const float g = kmh <= 90 ? 0.9f : kmh <= 120 ? 0.8f : 0.4f;
    const float b = kmh <= 60 ? 0.9f : 0.4f;
    return {0.9f, g, b, 1.0f};
}

}  // namespace zozodi
