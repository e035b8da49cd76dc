/*
 * Lays out, draws and hit-tests the list page of the map-opening screen. draw calls layout once,
 * on its first run, which fixes the title, list, bar and page-button rectangles, the rows per page
 * and whether page buttons show. Later draws render the panel, the bar, the rows of the current
 * page from m_FirstRow on, and the visible page buttons. pressAt stores an absolute row index and
 * rowAt hands out that row's map only while the point is still on the row; pageUp and pageDown
 * move m_FirstRow by whole pages, and repaints go to request_redraw with rectangles grown by the
 * rounded thick line width.
 */
#include "zozodi/host/CMapOpenDrawer.h"

#include <cmath>
#include <cstring>

#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapOpenDrawer, CDrawer, "zozodi.map_open.drawer")

namespace {

void showText(CGraphContext& gc, const CString& text) { gc.showText(text.c_str(), text.byteSize() - 1); }

// A line of a row, centred in its box, its baseline `inset` above the box's bottom.
void showCentred(CGraphContext& gc, const CString& text, const CRectF& box, float& size, float inset) {
    // size is fitted in place; the returned width centres the line, and a width above box.width
    // puts the line's start left of the box.
    const float width = fit_font_size_to_width(gc, text, size, box.width, 1.0f);
    gc.setTextPosition(box.x + (box.width - width) / 2, box.y + box.height - inset);
    showText(gc, text);
}

// Redraw rectangles grow by this rounded width, so the stroke of a row's frame, which reaches past
// the row's rectangle, is repainted too.
float thickInflation() { return std::round(theme_line_width(true)); }

}  // namespace

bool page_rect_contains(const CRectF& r, CPointF p) {
    return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height;
}

void CMapOpenDrawer::layout(const CRectF& rect) {
    const float x = rect.x, y = rect.y, W = rect.width, H = rect.height;
    // Worked numbers for a 320 x 480 rect at the origin: gap 9.6, title 43.2 high, bar from 422.4
    // with height 57.6, list height 422.4 - 43.2 - 7.2 = 372.
    m_Gap = 0.02f * H;
    m_TitleRect = {x, y, W, 0.09f * H};
    m_Panel.setRect(m_TitleRect);
    m_BarRect = {x, y + H - 0.12f * H, W, 0.12f * H};
    const float listHeight = m_BarRect.y - (y + 0.09f * H) - 0.75f * m_Gap;
    m_ListRect = {x + 0.1f * W, y + m_Gap + 0.09f * H, 0.8f * W, listHeight};
    // Only a list under 44 high takes its row count from its height, about one row per 11 units
    // (33 gives 3); otherwise the count stays as it was, 4 by default.
    if (listHeight < 44.0f) m_RowsPerPage = listHeight > 0 ? uint32_t(listHeight * 0.0909091f) : 0;
    // At least one row, so the division below and the modulo in rowAt and requestRowRedraw never
    // divide by zero.
    if (m_RowsPerPage == 0) m_RowsPerPage = 1;
    m_RowWidth = m_ListRect.width;
    // Rows and gaps share the list height: 372 / 4 - 9.6 = 83.4 per row.
    m_RowHeight = listHeight / float(m_RowsPerPage) - m_Gap;
    m_Bar.setRect(m_BarRect);
    // Back is added first and To map second, matching backItem (0) and toMapItem (1) that draw
    // uses.
    m_Bar.addItem(CString("T_ID_BACK"));
    m_Bar.addItem(CString("T_ID_TO_MAP"));
    m_bScroll = m_RowsPerPage < m_Maps.size() ? 1 : 0;
    // Square buttons at the right edge from 0.86 W on, so they overlap the list's strip from 0.86
    // W to 0.9 W.
    const float side = 0.14f * W;
    m_PageUpRect = {x + W - side, y + 0.09f * H, side, side};
    m_PageDownRect = {x + W - side, m_BarRect.y - side, side, side};
    m_PageUp.setRect(m_PageUpRect);
    m_PageDown.setRect(m_PageDownRect);
    m_PageUp.setVisible(m_bScroll != 0);
    m_PageDown.setVisible(m_bScroll != 0);
    m_bLaidOut = 1;
}

CRectF CMapOpenDrawer::rowRect(uint32_t position) const {
    const float pitch = m_RowHeight + m_Gap;
    return {m_ListRect.x, m_ListRect.y + float(position) * pitch, m_RowWidth, m_RowHeight};
}

void CMapOpenDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(rect);
    m_Panel.draw(gc);

    // Both the Back text and the To map state are set again on every draw, so a change of the
    // first-run flag shows at the next draw.
    const bool firstRun = m_bFirstRun != 0;
    m_Bar.setItemText(backItem, CString(firstRun ? "T_ID_EXIT" : "T_ID_BACK"));
    m_Bar.setItemEnabled(toMapItem, !firstRun);
    m_Bar.draw(gc);

    // Stops at the page size or at the end of the list, whichever comes first, so the last page
    // can be short.
    for (uint32_t k = 0; k < m_RowsPerPage && m_FirstRow + k < m_Maps.size(); ++k) {
        const uint32_t i = m_FirstRow + k;
        const CRectF row = rowRect(k);
        // Rows outside the clip are skipped, so a repaint of one row draws only that row.
        if (!CRectF::intersects(row, clip)) continue;
        const CMapProperties& map = m_Maps[i];
        CString line3 = map.m_Supplier;
        // The separator appears only between two non-empty parts: supplier "S" and date "D" give
        // "S; D", an empty supplier gives just "D".
        if (!map.m_Supplier.empty() && !map.m_ReleaseDate.empty()) line3 += "; ";
        line3 += map.m_ReleaseDate;
        // Outside first-run mode the first map is the one in use.
        const int style = (i == 0 && !firstRun) ? 1 : 0;
        // m_PressedRow is an absolute index, so it is compared with i, not with the page position
        // k.
        drawRow(gc, row, map.m_Name, map.m_Coverage, line3, int32_t(i) == m_PressedRow, style);
    }
    for (const CScrollButton* button : {&m_PageUp, &m_PageDown})
        if (button->isVisible() && CRectF::intersects(button->getRect(), clip)) button->draw(gc);
}

void CMapOpenDrawer::drawRow(CGraphContext& gc, const CRectF& r, const CString& line1, const CString& line2,
                             const CString& line3, bool pressed, int style) const {
    const float p = 0.035f * r.height;
    ColorF fill = theme_fill_color(pressed);
    // Style 1, the map in use, raises the fill's green channel to 0.8.
    if (style == 1) fill.g = 0.8f;
    const ColorF frame = theme_frame_color(pressed);
    gc.setLineWidth(theme_line_width(pressed));
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    setFill(gc, fill);
    gc.beginPath();
    gc.addRoundedRect(r, 0.1f, 0.4f);
    gc.drawCurrentPath(kDrawFillStroke);

    // The lines stack inside the padding p: the name in the top 0.4 of the row, then two lines of
    // 0.3 of the row minus p each, the last ending p above the row's bottom.
    const CRectF box1{r.x + p, r.y + p, r.width - 2 * p, 0.4f * r.height - 2 * p};
    ColorF first = theme_text_color(pressed);
    // An unpressed name is drawn fully opaque; a pressed one keeps the theme's alpha.
    if (!pressed) first.a = 1.0f;
    float size1 = 0.9f * box1.height;
    setFill(gc, first);
    showCentred(gc, line1, box1, size1, p);

    const ColorF other = theme_text_color(pressed);
    const CRectF box2{box1.x, box1.y + box1.height + 2 * p, box1.width, 0.3f * r.height - p};
    float size2 = 0.9f * box2.height;
    setFill(gc, other);
    showCentred(gc, line2, box2, size2, p);
    if (line3.empty()) return;
    const CRectF box3{box2.x, box2.y + box2.height, box2.width, box2.height};
    // The third line starts from the size fitted for the second line, not from its own box height.
    float size3 = size2;
    setFill(gc, other);
    showCentred(gc, line3, box3, size3, p);
}

void CMapOpenDrawer::setMaps(const CMapList& maps) {
    // An empty list on either side counts as a different first map.
    const bool sameFirst = !m_Maps.empty() && !maps.empty() &&
                           std::strcmp(m_Maps[0].m_Path.c_str(), maps[0].m_Path.c_str()) == 0;
    if (!sameFirst) {
        m_FirstRow = 0;
        setPressedRow(-1);
    }
    m_Maps = maps;
}

int32_t CMapOpenDrawer::hitTest(CPointF point) const {
    // The list is tested before the page buttons, so the strip where they overlap counts as list.
    if (page_rect_contains(m_ListRect, point)) return listRegion;
    if (page_rect_contains(m_TitleRect, point)) return titleRegion;
    if (page_rect_contains(m_BarRect, point)) return barRegion;
    if (!m_bScroll) return none;
    if (page_rect_contains(m_PageUpRect, point)) return pageUpRegion;
    if (page_rect_contains(m_PageDownRect, point)) return pageDownRegion;
    return none;
}

void CMapOpenDrawer::pressAt(CPointF point) {
    if (!page_rect_contains(m_ListRect, point)) return;
    const float pitch = m_RowHeight + m_Gap;
    // The gap below a row truncates to that row: with a pitch of 93, a point 100 below the list
    // top on a page starting at 4 gives 5. The index is not checked against the list size here;
    // rowAt does that.
    const int64_t index = int64_t((point.y - m_ListRect.y) / pitch) + int64_t(m_FirstRow);
    if (index >= 0 && index <= INT32_MAX) setPressedRow(int32_t(index));
}

void CMapOpenDrawer::requestRowRedraw(int32_t index) const {
    // m_FirstRow moves from 0 in whole pages, so the index modulo rows per page is its position on
    // its page: with 4 rows, index 6 gives position 2.
    CRectF r = rowRect(uint32_t(index) % m_RowsPerPage);
    const float grow = thickInflation();
    CRectF::inflate(r, grow, grow);
    request_redraw(r);
}

void CMapOpenDrawer::setPressedRow(int32_t index) {
    // Repaints are requested before m_PressedRow is overwritten, so the old row is still known.
    if (index != -1) {
        requestRowRedraw(index);
        if (m_PressedRow != -1) requestRowRedraw(m_PressedRow);
    }
    m_PressedRow = index;
}

bool CMapOpenDrawer::rowAt(CPointF point, CMapProperties*& map) {
    if (m_PressedRow < 0 || size_t(m_PressedRow) >= m_Maps.size()) return false;
    // rowRect leaves out the gap, so a release in the gap below the row finds nothing even though
    // a press there selects it.
    if (!page_rect_contains(rowRect(uint32_t(m_PressedRow) % m_RowsPerPage), point)) return false;
    map = &m_Maps[size_t(m_PressedRow)];
    return true;
}

// Clamped at 0, which keeps the unsigned subtraction from wrapping.
void CMapOpenDrawer::pageUp() { m_FirstRow = m_FirstRow >= m_RowsPerPage ? m_FirstRow - m_RowsPerPage : 0; }

void CMapOpenDrawer::pageDown() {
    m_FirstRow += m_RowsPerPage;
    // A page that would start past the last map is undone: with 9 maps and 4 rows the first row
    // steps 0, 4, 8 and stays at 8; an empty list stays at 0.
    if (m_Maps.size() < size_t(m_FirstRow) + 1) m_FirstRow -= m_RowsPerPage;
}

void CMapOpenDrawer::requestListRedraw() const {
    CRectF r = m_ListRect;
    const float grow = thickInflation();
    CRectF::inflate(r, grow, grow);
    request_redraw(r);
}

}  // namespace zozodi
