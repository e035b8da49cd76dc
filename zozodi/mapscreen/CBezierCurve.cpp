/*
 * Finds points on Bezier curves by repeated halving and edits the curves' node lists, with nodes
 * drawn from and returned to the shared pool. bezier_curve_value_at narrows a segment by de
 * Casteljau halves until the point's x is within tolerance. bezier_curve_split_at uses that
 * segment and parameter to cut the segment in two without changing its shape, linking the new node
 * in with bezier_curve_insert_after. bezier_curve_assign overwrites the target's nodes in place,
 * appends what the source has beyond them, and unlinks and releases any surplus.
 */
#include "zozodi/mapscreen/CBezierCurve.h"

#include <algorithm>
#include <cmath>

namespace zozodi {
namespace {

// Halves first: the same number as the halved sum (halving is exact), but
// two points near the float range never overflow into an infinity.
CPointF mid(CPointF a, CPointF b) { return {a.x * 0.5f + b.x * 0.5f, a.y * 0.5f + b.y * 0.5f}; }

// One segment's control points in order: start, start's forward, end's backward, end.
struct Cubic {
    CPointF p[4];
};

// de Casteljau at t = 0.5: the two halves and the point between them.
CPointF split(const Cubic& c, Cubic& left, Cubic& right) {
    // Example: control x 0, 1, 2, 3 give q 0.5, 1.5, 2.5, then r 1, 2, then s 1.5, the curve point
    // at t = 0.5.
    const CPointF q01 = mid(c.p[0], c.p[1]), q12 = mid(c.p[1], c.p[2]), q23 = mid(c.p[2], c.p[3]);
    const CPointF r0 = mid(q01, q12), r1 = mid(q12, q23);
    const CPointF s = mid(r0, r1);
    left = {{c.p[0], q01, r0, s}};
    right = {{s, r1, q23, c.p[3]}};
    return s;
}

void widen(float& x0, float& y0, float& x1, float& y1, CPointF p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
}

}  // namespace

// Never deleted, so curves destroyed during static teardown can still release into it.
CBezierNodePool& bezier_node_pool() {
    // Outlives every curve, the rules object's among them.
    static CBezierNodePool* pool = new CBezierNodePool;
    return *pool;
}

CBezierCurve::~CBezierCurve() { clear(); }

void CBezierCurve::clear() {
    // next is read before the node goes back to the pool; m_pFirst ends null, leaving the curve
    // empty and usable.
    while (m_pFirst) {
        CBezierNode* next = m_pFirst->next;
        bezier_node_pool().release(m_pFirst);
        m_pFirst = next;
    }
}

int CBezierCurve::nodeCount() const {
    int n = 0;
    for (const CBezierNode* node = m_pFirst; node; node = node->next) ++n;
    return n;
}

bool CBezierCurve::clampPoint(CPointF& point) {
    // Negated tests, so NaN and the default -0.0 sizes both mean no bounds.
    if (!(m_Bounds.width > 0.0f) || !(m_Bounds.height > 0.0f)) return false;
    const CPointF before = point;
    point.x = std::clamp(point.x, m_Bounds.x, m_Bounds.x + m_Bounds.width);
    point.y = std::clamp(point.y, m_Bounds.y, m_Bounds.y + m_Bounds.height);
    return point.x != before.x || point.y != before.y;
}

float bezier_curve_value_at(const CBezierCurve& curve, CPointF& point, float tolerance, CBezierNode** segment) {
    const float x = point.x;
    CBezierNode* n = curve.m_pFirst;
    while (n && n->next && !(n->point.x <= x && x < n->next->point.x)) n = n->next;
    if (!n || !n->next) {
        if (segment) *segment = nullptr;
        return -1.0f;
    }
    if (segment) *segment = n;
    Cubic c{{n->point, n->forward, n->next->backward, n->next->point}}, left, right;
    CPointF s = split(c, left, right);
    // t is the parameter of s in the whole segment; each pass moves it by step toward the chosen
    // half. Example: control x 0, 1, 2, 3 and x = 2.5 give s.x 1.5, then right, t 0.75, s.x 2.25,
    // then right again, t 0.875.
    float t = 0.5f, step = 0.25f;
    // The parameter step falls below single precision after 32 halvings: a
    // segment whose x runs backward ends there with the last point.
    for (int pass = 0; std::fabs(double(s.x) - double(x)) >= double(tolerance) && pass < 32; ++pass) {
        if (x < s.x) {
            c = left;
            t -= step;
        } else {
            c = right;
            t += step;
        }
        step *= 0.5f;
        s = split(c, left, right);
    }
    // Both coordinates are written back, so the caller also gets the curve's y.
    point = s;
    return t;
}

CBezierNode* bezier_curve_split_at(CBezierCurve& curve, float x, float tolerance) {
    CPointF s{x, 0.0f};
    CBezierNode* n = nullptr;
    const float t = bezier_curve_value_at(curve, s, tolerance, &n);
    if (!n) return nullptr;
    CBezierNode* m = n->next;
    // De Casteljau at t: a, b, c on the first level, d, e on the second. The new node's handles
    // are d and e, while n's forward and m's backward shrink to a and c, so both halves trace the
    // old segment.
    const float u = 1.0f - t;
    auto lerp = [&](CPointF a, CPointF b) { return CPointF{u * a.x + t * b.x, u * a.y + t * b.y}; };
    const CPointF a = lerp(n->point, n->forward), b = lerp(n->forward, m->backward), c = lerp(m->backward, m->point);
    const CPointF d = lerp(a, b), e = lerp(b, c);
    CBezierNode templ;
    templ.backward = d;
    templ.point = s;
    templ.forward = e;
    CBezierNode* added = bezier_curve_insert_after(curve, n, templ);
    n->forward = a;
    m->backward = c;
    return added;
}

CBezierNode* bezier_curve_insert_after(CBezierCurve& curve, CBezierNode* after, const CBezierNode& node) {
    CBezierNode* added = bezier_node_pool().allocate();
    added->backward = node.backward;
    added->point = node.point;
    added->forward = node.forward;
    added->prev = added->next = nullptr;
    // A null `after` appends; on an empty curve the node becomes the first, with both links null.
    if (!after) {
        // At the end.
        CBezierNode* last = curve.m_pFirst;
        while (last && last->next) last = last->next;
        if (!last) {
            curve.m_pFirst = added;
            return added;
        }
        after = last;
    }
    added->prev = after;
    added->next = after->next;
    if (after->next) after->next->prev = added;
    after->next = added;
    return added;
}

void bezier_curve_unlink(CBezierCurve& curve, CBezierNode* node) {
    if (!node) return;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    // Removing the first node moves the head to its successor.
    if (curve.m_pFirst == node) curve.m_pFirst = node->next;
    node->prev = node->next = nullptr;
}

CBezierRect bezier_curve_bounds(const CBezierCurve& curve) {
    const CBezierNode* n = curve.m_pFirst;
    if (!n) return {};
    float x0 = n->point.x, y0 = n->point.y, x1 = n->point.x, y1 = n->point.y;
    // Counts the first node's backward and the last node's forward only when the curve has a
    // single node; every other handle counts.
    for (; n; n = n->next) {
        if (n->prev) widen(x0, y0, x1, y1, n->backward);
        widen(x0, y0, x1, y1, n->point);
        if (n->next || !n->prev) widen(x0, y0, x1, y1, n->forward);
        if (!n->prev && !n->next) widen(x0, y0, x1, y1, n->backward);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void bezier_curve_assign(const CBezierCurve& from, CBezierCurve& to) {
    if (&from == &to) return;
    const CBezierNode* source = from.m_pFirst;
    CBezierNode* target = to.m_pFirst;
    CBezierNode* last = nullptr;
    // last trails target, so source nodes beyond the target's length are appended after the last
    // overwritten node, or at the end when `to` was empty.
    for (; source && target; source = source->next, last = target, target = target->next) {
        target->backward = source->backward;
        target->point = source->point;
        target->forward = source->forward;
    }
    for (; source; source = source->next) last = bezier_curve_insert_after(to, last, *source);
    // Target nodes beyond the source's length are unlinked and released back to the pool.
    while (target) {
        CBezierNode* next = target->next;
        bezier_curve_unlink(to, target);
        bezier_node_pool().release(target);
        target = next;
    }
}

}  // namespace zozodi
