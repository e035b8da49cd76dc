/*
 * Maps one auto-zoom rule between curve coordinates and a screen rectangle and edits it. edit
 * copies the rule under its lock into a private copy and fits the window to the copy's bounds;
 * changes to the copy are written back by publish under the same lock. hitTest and hitTestSelected
 * record which knot, handle or curve position a screen point picks; drag then moves that item in
 * screen units, keeping knots in order along x and handles at least kMinimumDistance from their
 * knot, and refits the window's top. refresh recomputes the scale only while m_Stale is set.
 */
#include "zozodi/settings/CBezierSplineView.h"

#include <algorithm>
#include <cmath>

namespace zozodi {
namespace {

constexpr float d = CBezierSplineView::kMinimumDistance;

float distance(CPointF a, CPointF b) { return float(std::hypot(double(a.x) - double(b.x), double(a.y) - double(b.y))); }

bool finite(CPointF p) { return std::isfinite(p.x) && std::isfinite(p.y); }

CPointF plus(CPointF a, float dx, float dy) { return {a.x + dx, a.y + dy}; }

// A window never narrower than the minimum, never NaN.
float spanOf(float extent) {
    return std::isfinite(extent) && extent > CBezierSplineView::kMinimumSpan ? extent : CBezierSplineView::kMinimumSpan;
}

}  // namespace

void CBezierSplineView::edit(CBezierCurve* rule, navcore::CMutex* ruleLock) {
    m_Rule = rule;
    m_RuleLock = ruleLock;
    // Every call starts clean; with a null rule the spans stay zero, and toScreen then puts every
    // point at the view's bottom-left corner.
    m_Copy.clear();
    m_Spline = nullptr;
    select(none, nullptr);
    m_Stale = true;
    m_OriginX = m_OriginY = m_SpanX = m_SpanY = 0.0f;
    if (!rule) return;
    {
        navcore::Mutex_guard guard(ruleLock);
        bezier_curve_assign(*rule, m_Copy);
        m_Copy.m_Bounds = rule->m_Bounds;
    }
    m_Spline = &m_Copy;
    // The window starts exactly at the curve's bounds, each span widened to kMinimumSpan if
    // narrower.
    const CBezierRect bounds = bezier_curve_bounds(m_Copy);
    m_OriginX = bounds.x;
    m_OriginY = bounds.y;
    m_SpanX = spanOf(bounds.width);
    m_SpanY = spanOf(bounds.height);
}

void CBezierSplineView::publish() {
    if (!m_Rule || !m_Spline) return;
    navcore::Mutex_guard guard(m_RuleLock);
    bezier_curve_assign(m_Copy, *m_Rule);
}

void CBezierSplineView::setViewRect(const CRectF& rect) {
    if (rect == m_View) return;
    m_View = rect;
    m_Stale = true;
}

void CBezierSplineView::refresh() {
    if (!m_Stale) return;
    // A collapsed drawing area still maps something rather than infinities.
    const float w = m_View.width > 0.0f ? m_View.width : 1.0f;
    const float h = m_View.height > 0.0f ? m_View.height : 1.0f;
    m_UnitsPerMmX = m_SpanX / w;
    m_UnitsPerMmY = m_SpanY / h;
    m_Stale = false;
}

CPointF CBezierSplineView::toScreen(CPointF p) {
    refresh();
    if (m_UnitsPerMmX == 0.0f || m_UnitsPerMmY == 0.0f) return {m_View.x, m_View.y + m_View.height};
    // Screen y grows downwards, so the window's top maps to m_View.y. Example: origin (0,0), spans
    // (100,50) and a view at (10,20) sized 50 by 25 give 2 units per mm, and curve point (40,30)
    // maps to (30,30).
    return {m_View.x + (p.x - m_OriginX) / m_UnitsPerMmX, m_View.y + (m_OriginY + m_SpanY - p.y) / m_UnitsPerMmY};
}

CPointF CBezierSplineView::toCurve(CPointF s) {
    refresh();
    // The inverse of toScreen, (30,30) giving back (40,30) in that example, then clamped by the
    // curve.
    CPointF c{(s.x - m_View.x) * m_UnitsPerMmX + m_OriginX, m_OriginY + m_SpanY - (s.y - m_View.y) * m_UnitsPerMmY};
    if (m_Spline) m_Spline->clampPoint(c);
    return c;
}

void CBezierSplineView::fitTop() {
    if (!m_Spline || m_Spline->empty()) return;
    const CBezierRect bounds = bezier_curve_bounds(*m_Spline);
    const float top = bounds.y + bounds.height;
    // Only the top follows the curve; the origin stays, so the bottom never moves, and the span
    // keeps its kMinimumSpan floor.
    if (top == m_OriginY + m_SpanY) return;
    const float span = spanOf(top - m_OriginY);
    if (span == m_SpanY) return;
    m_SpanY = span;
    m_Stale = true;
}

int CBezierSplineView::hitTest(CPointF s, float radius) {
    if (!m_Spline) return 0;
    const CPointF c = toCurve(s);
    m_Node = nullptr;
    // Walks each segment from knot n to its next, searching it only if the touch's curve x lies
    // within its knots' x range widened by radius.
    for (CBezierNode* n = m_Spline->first(); n && n->next; n = n->next) {
        CBezierNode* next = n->next;
        if (!(n->point.x - radius < c.x && c.x < next->point.x + radius)) continue;
        // The next knot's incoming handle before that knot: a handle
        // drawn over its knot can still be picked.
        const struct {
            CPointF at;
            int32_t kind;
            CBezierNode* node;
        } candidates[] = {{n->point, point, n},
                          {n->forward, forwardHandle, n},
                          {next->backward, backwardHandle, next},
                          {next->point, point, next}};
        for (const auto& candidate : candidates)
            if (distance(s, toScreen(candidate.at)) < radius) {
                select(candidate.kind, candidate.node);
                return 1;
            }
    }
    CPointF on = c;
    // on is moved onto the curve at the touch; only its vertical screen distance from the touch
    // decides a curve hit, whose screen point addAtCurvePosition uses later.
    bezier_curve_value_at(*m_Spline, on, kSearchPrecision, nullptr);
    const CPointF screen = toScreen(on);
    if (std::fabs(s.y - screen.y) < radius) {
        m_Kind = curvePosition;
        m_CurvePos = screen;
        return 1;
    }
    m_Kind = none;
    return 0;
}

int CBezierSplineView::hitTestSelected(CPointF s, float radius) {
    // Checks only the selected node: its incoming handle if it has a previous knot, the knot, then
    // its outgoing handle if it has a next one.
    if (!m_Spline || !m_Node) return 0;
    CBezierNode* n = m_Node;
    if (n->prev && distance(s, toScreen(n->backward)) < radius) {
        m_Kind = backwardHandle;
        return 1;
    }
    if (distance(s, toScreen(n->point)) < radius) {
        m_Kind = point;
        return 1;
    }
    if (n->next && distance(s, toScreen(n->forward)) < radius) {
        m_Kind = forwardHandle;
        return 1;
    }
    select(none, nullptr);
    return 0;
}

void CBezierSplineView::addPointAt(CPointF s) {
    if (!m_Spline) return;
    if (s.x < m_View.x || s.x > m_View.x + m_View.width || s.y < m_View.y || s.y > m_View.y + m_View.height) return;
    const CPointF c = toCurve(s);
    // Splits the curve at the point's curve x; the new knot becomes the selected point and is
    // published, while a failed split leaves nothing selected.
    CBezierNode* added = bezier_curve_split_at(*m_Spline, c.x, kSearchPrecision);
    select(added ? point : none, added);
    if (added) publish();
}

bool CBezierSplineView::addAtCurvePosition() {
    if (m_Kind != curvePosition) return false;
    addPointAt(m_CurvePos);
    return m_Kind == point;
}

void CBezierSplineView::deleteSelected() {
    CBezierNode* n = m_Node;
    if (!m_Spline || !n || !n->prev || !n->next) return;
    bezier_curve_unlink(*m_Spline, n);
    // The unlinked node goes back to the shared pool, so the selection is cleared at once rather
    // than keep a pointer to it.
    bezier_node_pool().release(n);
    select(none, nullptr);
    publish();
}

void CBezierSplineView::store(CPointF& target, CPointF screen) {
    // A non-finite screen point or conversion result leaves the target unchanged; a finite one is
    // clamped by toCurve before it is stored.
    if (!finite(screen)) return;
    const CPointF c = toCurve(screen);
    if (finite(c)) target = c;
}

// A q closer than d to p is pushed out along its own direction to exactly d, so one at a quarter
// of d moves out to d; false is returned only when q lay on p.
bool CBezierSplineView::keepDistance(CPointF& q, CPointF p, CPointF previous, float fallbackDx) {
    const float length = distance(q, p);
    if (length >= d) return true;
    if (length > 0.0f) {
        q = {p.x + (q.x - p.x) * d / length, p.y + (q.y - p.y) * d / length};
        return true;
    }
    // On the knot itself there is no direction to push along: the handle
    // stays on the side it was on.
    const float before = distance(previous, p);
    if (before > 0.0f)
        q = {p.x + (previous.x - p.x) * d / before, p.y + (previous.y - p.y) * d / before};
    else
        q = {p.x + fallbackDx, p.y};
    return false;
}

void CBezierSplineView::dragKnot(CPointF q) {
    CBezierNode* n = m_Node;
    const CPointF P = toScreen(n->point), B = toScreen(n->backward), F = toScreen(n->forward);
    float dx = 0.0f;
    const float dy = q.y - P.y;
    if (n->prev && n->next) {
        const CPointF Pp = toScreen(n->prev->point), Pn = toScreen(n->next->point);
        const CPointF Fp = toScreen(n->prev->forward), Bn = toScreen(n->next->backward);
        dx = q.x - P.x;
        // The knot moves with both handles by one offset, with dy free; each limit on dx overrides
        // those before: the knot stays d inside both neighbouring knots, its incoming handle stops
        // at the previous knot, it stops at the previous outgoing and next incoming handles, and
        // its outgoing handle stops at the next knot. Example: with Pp.x at 10 and q.x at 11, the
        // knot is held at 10 + d.
        if (q.x < Pp.x + d) dx = Pp.x + d - P.x;
        if (Pn.x - d < q.x) dx = Pn.x - d - P.x;
        if (B.x + dx < Pp.x) dx = Pp.x - B.x;
        if (P.x + dx < Fp.x) dx = Fp.x - P.x;
        if (Pn.x < F.x + dx) dx = Pn.x - F.x;
        if (Bn.x < P.x + dx) dx = Bn.x - P.x;
        store(n->backward, plus(B, dx, dy));
        store(n->point, plus(P, dx, dy));
        store(n->forward, plus(F, dx, dy));
        return;
    }
    // An end knot keeps its speed exactly: only the heights go through the
    // conversion.
    const float xs[3] = {n->backward.x, n->point.x, n->forward.x};
    store(n->backward, plus(B, 0.0f, dy));
    store(n->point, plus(P, 0.0f, dy));
    store(n->forward, plus(F, 0.0f, dy));
    n->backward.x = xs[0];
    n->point.x = xs[1];
    n->forward.x = xs[2];
}

void CBezierSplineView::dragBackward(CPointF q) {
    CBezierNode* n = m_Node;
    if (!n->prev) return;
    const CPointF P = toScreen(n->point), B = toScreen(n->backward);
    const CPointF Pp = toScreen(n->prev->point);
    if (!n->next) {
        if (q.x < Pp.x) q.x = Pp.x;
        keepDistance(q, P, B, -d);
        store(n->backward, q);
        return;
    }
    const CPointF F = toScreen(n->forward), Pn = toScreen(n->next->point);
    // A handle dragged right of its knot is set to the knot's x, or d further left when nearly
    // level so it does not land on the knot; it also stops at the previous knot.
    if (P.x < q.x)
        q.x = P.x - (std::fabs(q.y - P.y) < kLevelTolerance ? d : 0.0f);
    else if (q.x < Pp.x)
        q.x = Pp.x;
    // When the handle had to be placed by the fallback, only it is stored and the outgoing handle
    // is left as it was.
    if (!keepDistance(q, P, B, -d)) {
        store(n->backward, q);
        return;
    }
    // The outgoing handle turns to the opposite side, its length kept, but
    // never past the next knot.
    const float scale = distance(F, P) / distance(q, P);
    // Example: knot at (0,0), new handle at (-2,-1) and outgoing length 5 give f at about (4.47,
    // 2.24); with the next knot at x 3 it is shortened along the same line to (3, 1.5).
    CPointF f{P.x + (P.x - q.x) * scale, P.y + (P.y - q.y) * scale};
    if (Pn.x < f.x) {
        const float k = (Pn.x - P.x) / (f.x - P.x);
        f = {P.x + (f.x - P.x) * k, P.y + (f.y - P.y) * k};
    }
    store(n->backward, q);
    store(n->forward, f);
}

void CBezierSplineView::dragForward(CPointF q) {
    CBezierNode* n = m_Node;
    if (!n->next) return;
    const CPointF P = toScreen(n->point), F = toScreen(n->forward);
    const CPointF Pn = toScreen(n->next->point);
    if (!n->prev) {
        if (Pn.x < q.x) q.x = Pn.x;
        keepDistance(q, P, F, d);
        store(n->forward, q);
        return;
    }
    const CPointF B = toScreen(n->backward), Pp = toScreen(n->prev->point);
    // The mirror of dragBackward: the outgoing handle stays right of its knot and short of the
    // next knot, and the incoming handle turns opposite, stopping at the previous knot.
    if (q.x < P.x)
        q.x = P.x + (std::fabs(q.y - P.y) < kLevelTolerance ? d : 0.0f);
    else if (Pn.x < q.x)
        q.x = Pn.x;
    if (!keepDistance(q, P, F, d)) {
        store(n->forward, q);
        return;
    }
    const float scale = distance(B, P) / distance(q, P);
    CPointF b{P.x + (P.x - q.x) * scale, P.y + (P.y - q.y) * scale};
    if (b.x < Pp.x) {
        const float k = (Pp.x - P.x) / (b.x - P.x);
        b = {P.x + (b.x - P.x) * k, P.y + (b.y - P.y) * k};
    }
    store(n->forward, q);
    store(n->backward, b);
}

void CBezierSplineView::drag(CPointF s) {
    if (!m_Spline || !m_Node || !finite(s)) return;
    // No limit at the top: dragging upwards makes room above.
    const CPointF q{std::clamp(s.x, m_View.x, m_View.x + m_View.width), std::min(s.y, m_View.y + m_View.height)};
    switch (m_Kind) {
        case point: dragKnot(q); break;
        case backwardHandle: dragBackward(q); break;
        case forwardHandle: dragForward(q); break;
        // A curve position or no selection cannot be dragged, and nothing is refitted or
        // published.
        default: return;
    }
    fitTop();
    publish();
}

}  // namespace zozodi
