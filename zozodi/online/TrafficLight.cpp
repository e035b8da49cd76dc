/*
 * Works out the light's two colours from its view and draws it: a circle, a turning sector while
 * animating, and the points in the middle. tick_traffic_light advances the sector's angle and
 * phase each time the caller calls it. draw_traffic_light only reads the view it is given.
 */
#include "zozodi/online/TrafficLight.h"

#include <cstdio>

#include "zozodi/framework/GraphContextColor.h"

namespace zozodi {

namespace {

constexpr ColorF kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr ColorF kLightGrey{0.8f, 0.8f, 0.8f, 1};
constexpr float kFullTurn = 6.2831855f;

}  // namespace

TrafficLightColors traffic_light_colors(const TrafficLightView& light, bool stale) {
    ColorF level = kGrey;
    bool grey = true;
    // A level colour exists only with current data in a non-idle state and a colour of 1, 2 or 3;
    // anything else stays grey.
    if (light.hasData && light.state != 0) {
        grey = false;
        switch (light.color) {
            case 1: level = {0.15f, 0.64f, 0, 1}; break;
            case 2: level = {1, 0.87f, 0.122f, 1}; break;
            case 3: level = {0.89f, 0, 0, 1}; break;
            default: grey = true; break;
        }
    }
    // Light grey appears only while animating with no level colour, so the sector stays visible
    // against the grey circle.
    const ColorF other = light.animating && grey ? kLightGrey : kGrey;
    // With phase true and data that is not stale, the circle gets the level colour and the sector
    // the other one; otherwise they swap. Colour 2 with phase true gives a yellow circle and a
    // grey sector.
    if (light.phase && !stale) return {level, other};
    return {other, level};
}

void tick_traffic_light(float& angle, bool& phase) {
    const float before = angle;
    float after = angle + kTrafficLightStep;
    // The angle wraps to 0 rather than subtracting a turn: 6.2 + 0.157 = 6.357 becomes 0.
    if (after >= kFullTurn) after = 0;
    // The step from 4.6 to 4.757 crosses 4.712389 and flips the phase.
    if (before < kTrafficLightStartAngle && after >= kTrafficLightStartAngle) phase = !phase;
    angle = after;
}

void draw_traffic_light(CGraphContext& gc, const CRectF& square, const TrafficLightView& light, bool stale) {
    const TrafficLightColors colors = traffic_light_colors(light, stale);
    gc.setLineWidth(0.5f);
    gc.setStrokeColor(0.65f, 0.65f, 0.65f, 0.8f);
    setFill(gc, colors.fill);
    gc.beginPath();
    gc.addEllipse(square);
    gc.drawCurrentPath(kDrawFillStroke);

    if (light.animating) {
        // Inset by 0.25 on each side, so the sector stays inside the circle's 0.5-wide stroke.
        const CRectF inner{square.x + 0.25f, square.y + 0.25f, square.width - 0.5f, square.height - 0.5f};
        const float cx = inner.x + inner.width / 2, cy = inner.y + inner.height / 2;
        gc.beginPath();
        // The arc, the line to the centre and the line straight up to the top of the inner square
        // close into a pie wedge.
        gc.arc(cx, cy, inner.height / 2, kTrafficLightStartAngle, light.angle, false);
        gc.lineTo(cx, cy);
        gc.lineTo(cx, inner.y);
        gc.closePath();
        setFill(gc, colors.sector);
        gc.drawCurrentPath(kDrawFill);
    }

    // The points are written only under the same data condition as the level colour, and only up
    // to 10.
    if (light.hasData && light.state != 0 && light.points < 11) {
        char text[8];
        // With points at most 10, the text is at most two digits plus its terminator, which fits
        // in 8 bytes.
        const int length = std::snprintf(text, sizeof text, "%d", int(light.points));
        gc.setFontSize("Tahoma", 0.667f * square.height);
        gc.setFillColor(0, 0, 0, 1);
        gc.setStrokeColor(0, 0, 0, 1);
        gc.setLineWidth(0.5f);
        const float width = gc.getTextWidth(text, size_t(length));
        // Centred horizontally from the measured width, with the baseline at 70% of the height.
        gc.setTextPosition(square.x + (square.width - width) / 2, square.y + 0.7f * square.height);
        gc.showText(text, size_t(length));
    }
}

}  // namespace zozodi
