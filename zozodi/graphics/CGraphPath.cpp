/*
 * Builds shapes into the tagged path storage, every vertex with tag 0. Arcs and ellipses are
 * converted from centre form to the endpoint form of arc_to. beginPath empties the storage first;
 * otherwise each builder appends to what is already there.
 */
#include "zozodi/graphics/CGraphPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zozodi {

void CGraphPath::clear() { m_Storage.remove_all(); }

void CGraphPath::beginPath() {
    clear();
    m_Storage.start_new_path();
}

void CGraphPath::closePath() { m_Storage.end_poly(agg::path_flags_close); }

void CGraphPath::moveTo(float x, float y) { m_Storage.move_to(x, y, 0); }

void CGraphPath::lineTo(float x, float y) { m_Storage.line_to(x, y, 0); }

void CGraphPath::quadTo(float cx, float cy, float x, float y) { m_Storage.curve3(cx, cy, x, y); }

void CGraphPath::curveTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    m_Storage.curve4(c1x, c1y, c2x, c2y, x, y);
}

// The start point is joined with a line, then arc_to runs to the end point with large-arc and
// sweep flags derived from the span.
void CGraphPath::arc(float cx, float cy, float radius, float start, float end, bool anticlockwise) {
    const float sx = cx + radius * std::cos(start);
    const float sy = cy + radius * std::sin(start);
    const float ex = cx + radius * std::cos(end);
    const float ey = cy + radius * std::sin(end);
    const float span = end - start;
    constexpr float pi = std::numbers::pi_v<float>;
    m_Storage.line_to(sx, sy, 0);
    bool large_arc;
    // Under half a turn the arc is large only when its direction opposes the span's sign: start 0,
    // end pi/2 gives large_arc false clockwise and true anticlockwise. At half a turn or more the
    // rule flips: a clockwise span of 3pi/2 is large.
    if (span > -pi && span < pi) {
        large_arc = anticlockwise == (span > 0);
    } else {
        large_arc = anticlockwise == (span < 0);
    }
    m_Storage.arc_to(radius, radius, 0.0, large_arc, !anticlockwise, ex, ey);
}

void CGraphPath::addEllipse(const CRectF& r) {
    // Two points 0.02 apart make the whole ellipse one SVG arc.
    m_Storage.move_to(r.x + r.width, r.y + r.height * 0.5f + 0.02f, 0);
    m_Storage.arc_to(r.width * 0.5f, r.height * 0.5f, 0.0, true, true, r.x + r.width, r.y + r.height * 0.5f);
}

// Relative lines trace right, down, left, up: a 10 x 5 rectangle at (0, 0) visits (10, 0), (10,
// 5), (0, 5) and back to (0, 0).
void CGraphPath::addRect(const CRectF& r) {
    m_Storage.move_to(r.x, r.y, 0);
    m_Storage.hline_rel(r.width);
    m_Storage.vline_rel(r.height);
    m_Storage.hline_rel(-r.width);
    m_Storage.vline_rel(-r.height);
}

void CGraphPath::addRoundedRect(const CRectF& rc, float radiusFraction, float controlFraction) {
    const float x = rc.x, y = rc.y, w = rc.width, h = rc.height;
    // The shorter side sets the radius: 20 x 10 with radiusFraction 0.2 gives r = 2, and
    // controlFraction 0.5 puts each handle 1 from its corner.
    const float r = std::min(w, h) * radiusFraction;
    const float k = r * controlFraction;
    // Starts on the left edge below the top-left corner and runs clockwise, each curve4 rounding
    // one corner before the straight edge that follows.
    m_Storage.move_to(x, y + r, 0);
    m_Storage.curve4(x, y + k, x + k, y, x + r, y);
    m_Storage.line_to(x + w - r, y, 0);
    m_Storage.curve4(x + w - k, y, x + w, y + k, x + w, y + r);
    m_Storage.line_to(x + w, y + h - r, 0);
    m_Storage.curve4(x + w, y + h - k, x + w - k, y + h, x + w - r, y + h);
    m_Storage.line_to(x + r, y + h, 0);
    m_Storage.curve4(x + k, y + h, x, y + h - k, x, y + h - r);
    closePath();
}

}  // namespace zozodi
