#pragma once
// What the curve editor shows and changes: a working copy of one auto-zoom
// rule, the window of curve values mapped onto the drawing area, and the
// selection. The auto-zoom reads the rule itself on the GPS thread, so the
// editor never touches it directly: every change to the copy is handed to
// the rule under the rule's lock.
//
// Screen positions are millimetres (y down); curve values have larger y
// higher up. Main thread only.
#include <cstdint>

#include "navcore/mutex.h"
#include "zozodi/graphics/CRectF.h"
#include "zozodi/mapscreen/CBezierCurve.h"

namespace zozodi {

class CBezierSplineView {
public:
    enum Kind : int32_t { none = 0, point = 1, forwardHandle = 2, backwardHandle = 3, curvePosition = 4 };

    static constexpr float kHitRadius = 4.0f;
    // Between a knot and its handles and between neighbouring knots.
    static constexpr float kMinimumDistance = 5.0f;
    // The stylus counts as level with a knot within this much.
    static constexpr float kLevelTolerance = 0.1f;
    // Curve x units.
    static constexpr float kSearchPrecision = 0.1f;
    // A rule with all its knots at one height (or one speed) still gets a
    // window this wide, so that a millimetre always stands for some value.
    static constexpr float kMinimumSpan = 10.0f;

    CBezierSplineView() = default;
    CBezierSplineView(const CBezierSplineView&) = delete;
    CBezierSplineView& operator=(const CBezierSplineView&) = delete;

    // Starts editing a copy of the rule, the window fitted to its bounds,
    // nothing selected. Changes go back to `rule` under `ruleLock` (may be
    // null when nothing else reads the rule). Null stops editing.
    void edit(CBezierCurve* rule, navcore::CMutex* ruleLock);

    // Screen <-> curve; toCurve also keeps the value within the rule's limits.
    CPointF toScreen(CPointF p);
    CPointF toCurve(CPointF s);
    // Raises or lowers the top of the window to the top of the curve.
    void fitTop();
    // The drawers' area; a change makes the conversions start over.
    void setViewRect(const CRectF& rect);

    // 1 and the selection set when a knot, a handle or the curve lies
    // within `radius` of the point; 0 and nothing selected otherwise.
    int hitTest(CPointF s, float radius = kHitRadius);
    // The same among the selected node's knot and handles only.
    int hitTestSelected(CPointF s, float radius = kHitRadius);
    // A new knot on the curve at the point's x, selected.
    void addPointAt(CPointF s);
    // At the remembered curve position; whether a knot was added.
    bool addAtCurvePosition();
    // An interior knot goes; the end knots stay.
    void deleteSelected();
    // Moves the selected knot or handle towards the stylus.
    void drag(CPointF s);

    // The working copy; null before edit().
    CBezierCurve* spline() const { return m_Spline; }
    const CRectF& viewRect() const { return m_View; }
    float originX() const { return m_OriginX; }
    float originY() const { return m_OriginY; }
    float spanX() const { return m_SpanX; }
    float spanY() const { return m_SpanY; }
    bool stale() const { return m_Stale; }
    void markStale() { m_Stale = true; }
    int32_t kind() const { return m_Kind; }
    CBezierNode* selected() const { return m_Node; }
    CPointF curvePos() const { return m_CurvePos; }
    void select(int32_t kind, CBezierNode* node) {
        m_Kind = kind;
        m_Node = node;
    }

private:
    void refresh();
    // Hands the copy to the rule.
    void publish();
    // Moves the handle out to the minimum distance from the knot; a handle
    // on the knot itself keeps the direction `previous` had. False for that
    // case.
    static bool keepDistance(CPointF& q, CPointF p, CPointF previous, float fallbackDx);
    void dragKnot(CPointF q);
    void dragBackward(CPointF q);
    void dragForward(CPointF q);
    // Writes a screen position back into the curve point.
    void store(CPointF& target, CPointF screen);

    CBezierCurve m_Copy;
    CBezierCurve* m_Spline = nullptr;
    CBezierCurve* m_Rule = nullptr;
    navcore::CMutex* m_RuleLock = nullptr;
    CRectF m_View{0.0f, 0.0f, 1.0f, 1.0f};
    float m_OriginX = 0.0f;
    float m_OriginY = 0.0f;
    float m_SpanX = 0.0f;
    float m_SpanY = 0.0f;
    float m_UnitsPerMmX = 0.0f;
    float m_UnitsPerMmY = 0.0f;
    bool m_Stale = true;
    int32_t m_Kind = none;
    CBezierNode* m_Node = nullptr;
    CPointF m_CurvePos;
};

}  // namespace zozodi
