#pragma once
// A rectangle in millimetres: x, y of the top-left corner, then width and height.
#include "zozodi/graphics/CPointF.h"

namespace zozodi {

struct CRectF {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    // Hit test: the left and top edges belong to the rectangle, the right and
    // bottom edges to its neighbours, so that tiled rectangles share no point.
    static bool contains(const CRectF& r, float px, float py) {
        return px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height;
    }
    // Rectangles that only touch intersect: a redraw of one edge reaches both.
    static bool intersects(const CRectF& a, const CRectF& b) {
        if (a.y + a.height < b.y || b.y + b.height < a.y) return false;
        if (a.x + a.width < b.x || b.x + b.width < a.x) return false;
        return true;
    }
    // Grows the rectangle by dx, dy on each side (negative values shrink it).
    static void inflate(CRectF& r, float dx, float dy) {
        r.x -= dx;
        r.y -= dy;
        r.width += 2 * dx;
        r.height += 2 * dy;
    }
    CPointF center() const {
        return {float(double(x) + double(width) * 0.5), float(double(y) + double(height) * 0.5)};
    }

    friend bool operator!=(const CRectF& a, const CRectF& b) {
        return a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height;
    }
    friend bool operator==(const CRectF& a, const CRectF& b) { return !(a != b); }
};

// Field by field, in single precision: tells a repaint of a drawer's own
// band from a repaint of its whole frame.
inline bool rect_equal(const CRectF& a, const CRectF& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace zozodi
