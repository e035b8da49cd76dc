#pragma once
// A curve of cubic Bezier segments: the auto-zoom rules' speed-to-scale
// curves and what the curve editor changes. Node i and node i+1 bound a
// segment with control points: point of i, forward of i, backward of i+1,
// point of i+1. Nodes come from one process-wide pool of blocks of ten and
// go back to it when a curve is cleared or destroyed.
#include "zozodi/framework/CNodePool.h"
#include "zozodi/graphics/CPointF.h"

namespace zozodi {

struct CBezierNode {
    CPointF backward;
    CPointF point;
    CPointF forward;
    CBezierNode* prev = nullptr;
    CBezierNode* next = nullptr;
    CBezierNode* poolLink = nullptr;
    void reset() { prev = next = nullptr; }
};

using CBezierNodePool = CNodePool<CBezierNode, 10>;
CBezierNodePool& bezier_node_pool();

struct CBezierRect {
    float x = 0.0f, y = 0.0f, width = -0.0f, height = -0.0f;
};

class CBezierCurve {
public:
    CBezierCurve() = default;
    virtual ~CBezierCurve();
    CBezierCurve(const CBezierCurve&) = delete;
    CBezierCurve& operator=(const CBezierCurve&) = delete;

    // With bounds of positive size: clamps the point into them and tells
    // whether it moved; otherwise false and the point stays.
    virtual bool clampPoint(CPointF& point);

    // Gives every node back to the pool.
    void clear();
    bool empty() const { return m_pFirst == nullptr; }
    CBezierNode* first() const { return m_pFirst; }
    int nodeCount() const;

    CBezierNode* m_pFirst = nullptr;
    CBezierRect m_Bounds;  // width and height -0.0: no clamping
};

// The curve's point whose x lies within `tolerance` of point.x, by halving
// the segment N.point.x <= x < M.point.x; `segment` becomes N. t of the
// point, or -1 (point untouched, segment null) when no segment holds x. A
// segment whose x runs backward ends after 32 halvings with the last point.
float bezier_curve_value_at(const CBezierCurve& curve, CPointF& point, float tolerance, CBezierNode** segment);
// A new node at x that keeps the curve's shape; null when no segment holds x.
CBezierNode* bezier_curve_split_at(CBezierCurve& curve, float x, float tolerance);
// A copy of the template's three points linked after `after`, or at the end
// of the curve when `after` is null.
CBezierNode* bezier_curve_insert_after(CBezierCurve& curve, CBezierNode* after, const CBezierNode& node);
// Takes the node out of the list; it is not given back to the pool.
void bezier_curve_unlink(CBezierCurve& curve, CBezierNode* node);
// The box of the points that shape the curve; (0, 0, -0.0, -0.0) when empty.
CBezierRect bezier_curve_bounds(const CBezierCurve& curve);
// Makes `to` hold the points of `from`, node for node, reusing the nodes it
// has; its bounds stay. The two curves share no node afterwards.
void bezier_curve_assign(const CBezierCurve& from, CBezierCurve& to);

}  // namespace zozodi
