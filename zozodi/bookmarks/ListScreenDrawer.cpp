/*
 * Lays out the list page once from the rectangle of its first draw and finds the area a point
 * falls in. draw paints the list first, so the scroll buttons, title and bar lie over it.
 */
#include "zozodi/bookmarks/ListScreenDrawer.h"

namespace zozodi {

ListScreenDrawer::ListScreenDrawer(bool withRecord) {
    m_Bar.addItem(CString("T_ID_BACK"));
    m_Bar.addItem(CString("T_ID_TO_MAP"));
    if (withRecord) m_Bar.addItem(CString("T_ID_RECORD"));
}

void ListScreenDrawer::layout(const CRectF& r) {
    if (m_LaidOut) return;
    m_LaidOut = true;
    // For an 800-high rectangle: m is 8, the title is 72 high, the list starts at y+80 and is 616
    // high, and the bar starts at y+704 and is 96 high.
    const float m = 0.01f * r.height;
    m_Areas[title] = {r.x, r.y, r.width, 0.09f * r.height};
    m_Areas[bar] = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    m_Areas[list] = {r.x + m, r.y + 0.09f * r.height + m, r.width - 2 * m, 0.79f * r.height - 2 * m};
    const float side = 0.14f * r.width;
    // The square buttons lie inside the list's right end; areaAt tests them first, so they win
    // over the list.
    m_Areas[scrollUp] = {r.x + r.width - side, m_Areas[list].y, side, side};
    m_Areas[scrollDown] = {r.x + r.width - side, m_Areas[bar].y - side, side, side};
    m_Title.setRect(m_Areas[title]);
    m_Bar.setRect(m_Areas[bar]);
    listLayout().setRect(m_Areas[list]);
    m_Up.setRect(m_Areas[scrollUp]);
    m_Down.setRect(m_Areas[scrollDown]);
}

int32_t ListScreenDrawer::areaAt(CPointF p) const {
    for (int32_t i = 0; i < areaCount; ++i) {
        const CRectF& a = m_Areas[i];
        if (p.x >= a.x && p.x < a.x + a.width && p.y > a.y && p.y < a.y + a.height) return i;
    }
    return -1;
}

void ListScreenDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    layout(rect);
    drawList(gc);
    m_Up.draw(gc);
    m_Down.draw(gc);
    m_Title.draw(gc);
    m_Bar.draw(gc);
}

}  // namespace zozodi
