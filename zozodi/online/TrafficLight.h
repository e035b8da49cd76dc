#pragma once
// The traffic light: a circle in the colour of the current jam data that
// carries its traffic points, with a sector turning over it while a
// download runs. The traffic settings page and the traffic panel on the map
// draw it from their own copies of the service's data.
#include <cstdint>

#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

// What the light shows.
struct TrafficLightView {
    int32_t color = 0;        // of the data: 1 green, 2 yellow, 3 red, else grey
    uint8_t points = 0;       // 0 to 10
    bool hasData = false;     // the data is current
    int32_t state = 0;        // the service's: 0 idle, 1 connecting, 2 downloading, 3 data received
    float angle = 0;          // of the sector's moving edge, radians
    bool animating = false;   // the sector is drawn
    bool phase = false;       // which of the two colours is in front
};

// Where the sector starts and the animation begins: straight up.
constexpr float kTrafficLightStartAngle = 4.712389f;
constexpr float kTrafficLightStep = 0.157f;

struct TrafficLightColors {
    ColorF fill;    // of the circle
    ColorF sector;  // of the turning sector
};

// The level colour (grey unless there is current data in a state other
// than idle, and for unknown colours) and the other colour (grey, light
// grey while turning without a level colour); the circle takes the level
// colour in front and with data that is not stale, the sector the one the
// circle did not take.
TrafficLightColors traffic_light_colors(const TrafficLightView& light, bool stale);

// One step of the animation: the angle moves on by kTrafficLightStep and
// wraps to 0 at 2π; the phase flips when the step crosses the start angle
// upwards (after the wrap, if any), once a revolution.
void tick_traffic_light(float& angle, bool& phase);

// The light in `square` (millimetres), with its points written in it while
// the data is current and they are at most 10.
void draw_traffic_light(CGraphContext& gc, const CRectF& square, const TrafficLightView& light, bool stale);

}  // namespace zozodi
