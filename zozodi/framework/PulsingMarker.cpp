/*
 * Makes a pulsing level from a process-wide counter and draws four triangles and a ring around a
 * rectangle, placed by that level. A screen calls next_blink_level on each blink and passes the
 * level it gets to draw_pulsing_corner_marks.
 */
#include "zozodi/framework/PulsingMarker.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace zozodi {
namespace {

std::atomic<uint32_t> g_blinkCounter{0};

}  // namespace

void next_blink_level(float& level) {
    // fetch_add gives each caller its own n, even across threads; sin takes n in radians.
    const uint32_t n = g_blinkCounter.fetch_add(1, std::memory_order_relaxed);
    level = float((std::sin(double(n)) + 1.0) * 0.2);
}

void draw_pulsing_corner_marks(float level, const CRectF& rect, CGraphContext& gc) {
    gc.setLineWidth(0.35f);
    CRectF r = rect;
    CRectF::inflate(r, -0.35f, -0.35f);
    gc.setFillColor(0, 0, 1, 1);
    gc.setStrokeColor(1, 1, 1, 1);
    // a is a third of the inner width, b half of a, c the level's share of a: a width of 9 gives a
    // of about 3, b about 1.5, and at level 0.4 c about 1.2.
    const float a = r.width * 0.333f;
    const float b = a * 0.5f;
    const float c = level * a;

    auto triangle = [&gc](float x1, float y1, float x2, float y2, float x3, float y3) {
        gc.moveTo(x1, y1);
        gc.lineTo(x2, y2);
        gc.lineTo(x3, y3);
        gc.closePath();
    };
    gc.beginPath();
    triangle(r.x + a, r.y + c, r.x + 2 * a, r.y + c, r.x + 2 * a - b, r.y + c + a);
    triangle(r.x + r.width - c, r.y + a, r.x + r.width - c, r.y + 2 * a, r.x + r.width - c - a, r.y + 2 * a - b);
    triangle(r.x + a, r.y + r.height - c, r.x + 2 * a, r.y + r.height - c, r.x + 2 * a - b, r.y + r.height - c - a);
    triangle(r.x + c, r.y + a, r.x + c, r.y + 2 * a, r.x + c + a, r.y + 2 * a - b);
    gc.drawCurrentPath(kDrawFillStroke);

    gc.setStrokeColor(1, 1, 1, 1);
    CRectF ring = r;
    // Inset by a on every side, the ring spans about the middle third of the rectangle.
    CRectF::inflate(ring, -a, -a);
    gc.addEllipse(ring);
    gc.drawCurrentPath(kDrawStroke);
}

}  // namespace zozodi
