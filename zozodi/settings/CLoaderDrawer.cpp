#include "zozodi/settings/CLoaderDrawer.h"

#include <algorithm>

#include "zozodi/framework/Theme.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLoaderDrawer, CDrawer, "zozodi.drawer.loader")

namespace {

struct Point {
    float a, b;  // fractions of the emblem's side
};

// Each blade: a start and three cubic segments (two controls and an end).
struct Blade {
    Point start;
    Point curves[3][3];
};

constexpr Blade kBlades[] = {
    {{0.08f, 0.50f},
     {{{0.20f, 0.43f}, {0.31f, 0.42f}, {0.48f, 0.47f}},
      {{0.28f, 0.53f}, {0.20f, 0.61f}, {0.14f, 0.73f}},
      {{0.09f, 0.64f}, {0.07f, 0.58f}, {0.08f, 0.50f}}}},
    {{0.225f, 0.825f},
     {{{0.26f, 0.66f}, {0.32f, 0.58f}, {0.48f, 0.47f}},
      {{0.63f, 0.52f}, {0.76f, 0.63f}, {0.81f, 0.79f}},
      {{0.62f, 0.99f}, {0.38f, 0.97f}, {0.225f, 0.825f}}}},
};

}  // namespace

CRectF loader_emblem_square(const CRectF& box) {
    const float inset = 0.27f * box.height;
    CRectF inner{box.x + inset, box.y + inset, box.width - 2 * inset, box.height - 2 * inset};
    const float side = std::min(inner.width, inner.height);
    inner.x += (inner.width - side) / 2;
    inner.y += (inner.height - side) / 2;
    inner.width = inner.height = side;
    return inner;
}

void CLoaderDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    // The ground below is filled whole, so the surface is not cleared first:
    // a clear ignores the clip and would wipe what a partial repaint keeps.
    gc.setAntialias(true);
    // Worked out once: a later rectangle of another size keeps the emblem
    // where it was.
    if (!(m_Box.width > 0) || !(m_Box.height > 0))
        m_Box = {0, 0.33f * rect.height, rect.width, 0.33f * rect.height};

    gc.setFillColor(0.14f, 0.19f, 0.25f, 1.0f);
    gc.beginPath();
    gc.addRect(rect);
    gc.drawCurrentPath(kDrawFill);

    if (!(m_Box.width > 0) || !(m_Box.height > 0)) return;
    const CRectF square = loader_emblem_square(m_Box);
    const float X = square.x, Y = square.y, S = square.width;

    const float t = 0.035f * S;
    const float rim = 0.07f * (S - 2 * t);
    gc.setLineWidth(rim);
    gc.setStrokeColor(1, 1, 1, 1);
    gc.setFillColor(0, 0, 0, 1);
    gc.beginPath();
    gc.addEllipse({X + t, Y + t, S - 2 * t, S - 2 * t});
    gc.drawCurrentPath(kDrawFillStroke);

    gc.setLineWidth(theme_line_width(false));
    gc.setStrokeColor(0.24f, 0.922f, 0.306f, 1.0f);
    gc.setFillColor(0.24f, 0.922f, 0.306f, 1.0f);
    const auto at = [&](Point p) { return CPointF{X + p.a * S, Y + p.b * S}; };
    for (const Blade& blade : kBlades) {
        gc.beginPath();
        const CPointF start = at(blade.start);
        gc.moveTo(start.x, start.y);
        for (const auto& curve : blade.curves) {
            const CPointF c1 = at(curve[0]), c2 = at(curve[1]), end = at(curve[2]);
            gc.curveTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
        }
        gc.closePath();
        gc.drawCurrentPath(kDrawFillStroke);
    }

    const float radius = 1.5f * rim;
    const CPointF dot = at({0.67f, 0.33f});
    gc.setStrokeColor(1, 1, 1, 0.9f);
    gc.setFillColor(1, 1, 1, 0.9f);
    gc.beginPath();
    gc.addEllipse({dot.x - radius, dot.y - radius, 2 * radius, 2 * radius});
    gc.drawCurrentPath(kDrawFillStroke);
}

}  // namespace zozodi
