/*
 * Lays out equal-height menu rows, finds the row under a point, moves the highlight with redraws
 * of only the rows concerned, and draws the rows that meet the clip. An inactive drawer neither
 * draws nor hits anything.
 */
#include "zozodi/routescreens/CContextMenuDrawer.h"

#include "zozodi/framework/RedrawSink.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CContextMenuDrawer, CDrawer, "zozodi.framedrawer.contextmenu")

void CContextMenuDrawer::setup(const CRectF& rect, int32_t count) {
    m_Rect = rect;
    m_Rows.clear();
    m_Highlighted = -1;
    // A count of zero or less leaves no rows, so every hit test then returns -1.
    if (count <= 0) return;
    // Example: height 120 and count 4 give rows 30 tall, starting at rect.y, rect.y+30, rect.y+60
    // and rect.y+90.
    const float d = rect.height / float(count);
    float y = rect.y;
    for (int32_t i = 0; i < count; ++i) {
        auto row = std::make_unique<CContextMenuItem>();
        row->setRect({rect.x, y, rect.width, d});
        m_Rows.push_back(std::move(row));
        y += d;
    }
}

void CContextMenuDrawer::setText(int32_t row, TextId text) {
    if (row >= 0 && row < rowCount()) m_Rows[size_t(row)]->setText(text);
}

int32_t CContextMenuDrawer::hitTest(CPointF point) const {
    if (!m_bActive) return -1;
    for (int32_t i = 0; i < rowCount(); ++i) {
        const CRectF& r = m_Rows[size_t(i)]->rect();
        // Unlike a frame's rectangle, the top border is no row's: a point
        // on the line between two rows is taken by neither.
        if (point.x >= r.x && point.x < r.x + r.width && point.y > r.y && point.y < r.y + r.height) return i;
    }
    return -1;
}

void CContextMenuDrawer::setHighlight(int32_t row, bool redrawOld, bool redrawNew) {
    // An index of -1, or one outside the rows, has no row to clear.
    if (m_Highlighted >= 0 && m_Highlighted < rowCount()) {
        CContextMenuItem& old = *m_Rows[size_t(m_Highlighted)];
        old.setHighlighted(false);
        if (redrawOld) request_redraw(old.rect());
    }
    // The index is kept even when it is outside the rows; highlighted() then returns it as given.
    m_Highlighted = row;
    if (row >= 0 && row < rowCount()) {
        CContextMenuItem& now = *m_Rows[size_t(row)];
        now.setHighlighted(true);
        if (redrawNew) request_redraw(now.rect());
    }
}

void CContextMenuDrawer::draw(const CRectF&, CGraphContext& gc) {
    // Only the clip of the context decides which rows are drawn; the rectangle argument is not
    // used.
    if (!m_bActive) return;
    const CRectF clip = gc.getClipRect();
    for (const auto& row : m_Rows)
        if (CRectF::intersects(row->rect(), clip)) row->draw(gc);
}

}  // namespace zozodi
