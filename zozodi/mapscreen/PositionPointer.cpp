/*
 * Builds the vehicle pointer as a path in the graphics context. draw_position_pointer picks the 2D
 * or 3D builder by the main settings' view flag, and each builder picks arrow or dot by
 * vehicle_moving. Only draw_position_pointer fills and strokes. The 3D arrow goes screen to map
 * and back through the projection, and falls back to the flat arrow when a conversion fails.
 * clampedSum keeps polar offsets inside 32-bit map coordinates.
 */
#include "zozodi/mapscreen/PositionPointer.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "zozodi/framework/MainSettings.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/mapscreen/NavViewSettings.h"

namespace zozodi {
namespace {

constexpr float kMovingSpeed = 1.0f;  // m/s

int32_t clampedSum(int32_t base, double offset) {
    const double sum = double(base) + std::trunc(offset);
    // The negated comparison also sends NaN to the minimum. Example: base 2147483000 plus offset
    // 1000.7 sums to 2147484000, which is above INT32_MAX and clamps to it.
    if (!(sum >= double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
    if (sum > double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(sum);
}

void addArrow2d(const CRectF& rect, float heading, CGraphContext& gc) {
    // The triangle's base lies on the bottom edge, inset by a = 0.15 of the width on each side,
    // and its tip is at the top centre. It is then turned about the centre. For a 10 mm square the
    // base runs from x + 1.5 to x + 8.5.
    const float a = 0.15f * rect.width;
    const CPointF c = rect.center();
    const CPointF corners[3] = {
        {rect.x + rect.width - a, rect.y + rect.height}, {rect.x + a, rect.y + rect.height}, {c.x, rect.y}};
    CPointF p[3];
    for (int i = 0; i < 3; ++i) rotate_point(p[i], corners[i], heading, c);
    gc.moveTo(p[0].x, p[0].y);
    gc.lineTo(p[1].x, p[1].y);
    gc.lineTo(p[2].x, p[2].y);
    gc.closePath();
}

bool addArrow3d(const CRectF& rect, float heading, CGraphContext& gc, IMapViewProjection& view) {
    const float a = 0.15f * rect.width;
    const float alpha = navcore::bearing_angle_signed(heading);
    // k turns the rectangle's millimetres into map units by the view's scale. The tip lies height
    // * k along the heading, and the base corners lie (width / 2 - a) * k to either side.
    const float k = 0.1f * view.getScale();
    navcore::Map_point base;
    // A false return here lets draw_pointer_3d fall back to the 2D arrow.
    if (!view.screenToMap({rect.center().x, rect.y + rect.height}, base)) return false;
    const float halfPi = std::numbers::pi_v<float> / 2;
    const auto side = int32_t(std::trunc(double((rect.width / 2 - a) * k)));
    navcore::Map_point m[3];
    polar_offset(m[0], base, alpha, int32_t(std::trunc(double(rect.height * k))));
    polar_offset(m[1], base, alpha + halfPi, side);
    polar_offset(m[2], base, alpha - halfPi, side);
    CPointF s[3];
    for (int i = 0; i < 3; ++i)
        if (!view.mapToScreen(m[i], s[i])) return false;
    gc.moveTo(s[0].x, s[0].y);
    gc.lineTo(s[1].x, s[1].y);
    gc.lineTo(s[2].x, s[2].y);
    gc.closePath();
    return true;
}

}  // namespace

void rotate_point(CPointF& out, CPointF point, float angle, CPointF centre) {
    if (angle == 0.0f) {
        out = point;
        return;
    }
    const float dx = point.x - centre.x, dy = point.y - centre.y;
    // A rotation in screen space, where y points down, so a positive angle turns clockwise.
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    out.x = float(double(centre.x) + double(dx) * c - double(dy) * s);
    out.y = float(double(centre.y) + double(dy) * c + double(dx) * s);
}

void polar_offset(navcore::Map_point& out, navcore::Map_point point, float angle, int32_t distance) {
    out.x = clampedSum(point.x, double(distance) * std::cos(double(angle)));
    out.y = clampedSum(point.y, double(distance) * std::sin(double(angle)));
}

float pointer_angle(float heading, bool is3D, MapSettings& settings) {
    return is3D ? heading : heading - settings.getModeAngle();
}

bool vehicle_moving() { return current_speed() >= kMovingSpeed; }

void draw_pointer_2d(const CRectF& rect, float heading, CGraphContext& gc, bool forceArrow) {
    if (forceArrow || vehicle_moving()) {
        addArrow2d(rect, heading, gc);
        return;
    }
    const float a = 0.15f * rect.width;
    gc.addEllipse({rect.x + a, rect.y + a, rect.width - 2 * a, rect.height - 2 * a});
}

void draw_pointer_3d(const CRectF& rect, float heading, CGraphContext& gc, IMapViewProjection* view) {
    if (vehicle_moving()) {
        // A null view and a failed conversion both give the flat arrow, so a moving vehicle always
        // gets an arrow.
        if (!view || !addArrow3d(rect, heading, gc, *view)) addArrow2d(rect, heading, gc);
        return;
    }
    const float a = 0.15f * rect.width;
    // The dot's height shrinks by the cosine of the perspective angle. At the smallest angle
    // (about 0.157 rad) it keeps about 99% of its height; at the largest (about 1.257 rad) it
    // keeps about 31%.
    const float flat = (rect.height - 2 * a) * std::cos(perspective_angle(MainSettings::instance()));
    gc.addEllipse({rect.x + a, rect.y + rect.height - flat, rect.width - 2 * a, flat});
}

void draw_position_pointer(const CRectF& rect, float heading, CGraphContext& gc, IMapViewProjection* view) {
    if (MainSettings::instance().getView3D() == 1)
        draw_pointer_3d(rect, heading, gc, view);
    else
        draw_pointer_2d(rect, heading, gc, false);
    // This is the only paint call; the builders above only extend the current path.
    gc.drawCurrentPath(kDrawFillStroke);
}

}  // namespace zozodi
