/*
 * Computes the address-search page's frame from the page rectangle as fixed fractions, and the
 * middle third where the busy indicator turns.
 */
#include "zozodi/search/AddrSrchPageLayout.h"

namespace zozodi {

AddrSrchPageLayout addrsrch_page_layout(const CRectF& r) {
    AddrSrchPageLayout l;
    const float x = r.x, y = r.y, w = r.width, h = r.height;
    const float m = 0.01f * h;
    l.margin = m;
    l.title = {x, y, w, 0.09f * h};
    l.bar = {x, y + 0.88f * h, w, 0.12f * h};
    l.header = {x + 2 * m, y + 0.09f * h, w - 4 * m, 0.15f * h};
    l.list = {x + m, y + 0.24f * h + m, w - 2 * m, 0.64f * h - 2 * m};
    // The page buttons are squares sized by the width: on a page 500 wide they are 70 on a side.
    const float side = 0.14f * w;
    l.scrollUp = {x + 0.86f * w, y + 0.09f * h, side, side};
    l.scrollDown = {x + 0.86f * w, y + 0.88f * h - side, side, side};
    return l;
}

CRectF addrsrch_busy_rect(const CRectF& r) { return {r.x + r.width / 3, r.y + r.height / 3, r.width / 3, r.height / 3}; }

}  // namespace zozodi
