/*
 * Draws the chosen result's header and a paged grid of its type entries, and maps taps to areas
 * and cells. setShownResult keeps a copy of the result in m_Shown. m_FirstCell and m_SelectedCell
 * index that copy's entries. Layout splits the page with addrsrch_page_layout and cuts the list
 * area into kColumns by kRows cells. It runs when called, or on the first draw if no call came
 * before.
 */
#include "zozodi/search/CAddrSrchSelectObjectDrawer.h"

#include <algorithm>

#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/ListRowMarks.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/search/AddrSrchPageLayout.h"
#include "zozodi/search/TapArea.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddrSrchSelectObjectDrawer, CDrawer, "zozodi.drawer.addrsrch.select_object")

namespace {

}  // namespace

// The text ids made here are released in the destructor.
CAddrSrchSelectObjectDrawer::CAddrSrchSelectObjectDrawer() {
    make_text_id(m_Selected, "T_ID_OBJECT_SELECTED");
    make_text_id(m_TypePrecise, "T_ID_OBJECT_TYPE_PRECIZE");
    m_Bar.setBlankWhenDisabled(true);
    m_Bar.addItem(CString("T_ID_BACK"));
    m_Bar.addItem(CString("T_ID_TO_MAP"));
}

CAddrSrchSelectObjectDrawer::~CAddrSrchSelectObjectDrawer() {
    release_text_id(m_Selected);
    release_text_id(m_TypePrecise);
}

void CAddrSrchSelectObjectDrawer::layout(const CRectF& rect) {
    const AddrSrchPageLayout l = addrsrch_page_layout(rect);
    m_Margin = l.margin;
    m_Areas[scrollUp] = l.scrollUp;
    m_Areas[scrollDown] = l.scrollDown;
    m_Areas[grid] = l.list;
    m_Areas[buttonBar] = l.bar;
    m_Areas[titleStrip] = l.title;
    m_Areas[header] = l.header;
    m_Title.setRect(l.title);
    m_Bar.setRect(l.bar);
    m_Up.setRect(l.scrollUp);
    m_Down.setRect(l.scrollDown);
    // Cell sizes come from the list area alone, so cellAt and cellRect depend on layout having
    // run.
    m_CellWidth = l.list.width / kColumns;
    m_CellHeight = l.list.height / kRows;
    m_CellsPerPage = int32_t(kColumns * kRows);
    m_bLaidOut = true;
}

// The result is copied, so the grid does not change if the results store changes after this. A new
// result always restarts at the first cell with no selection.
void CAddrSrchSelectObjectDrawer::setShownResult(const Object_search_group* result) {
    if (result)
        m_Shown = *result;
    else
        m_Shown.reset();
    m_FirstCell = 0;
    m_SelectedCell = -1;
}

void CAddrSrchSelectObjectDrawer::nextPage() {
    const int32_t previous = m_FirstCell;
    m_FirstCell += m_CellsPerPage;
    // The step is undone when the new first cell is past the last entry. With 5 entries and 6
    // cells a page, 0 + 6 >= 5 keeps 0. With no result shown, the step is always kept.
    if (m_Shown && uint32_t(m_FirstCell) >= uint32_t(m_Shown->entries.size())) m_FirstCell = previous;
}

int32_t CAddrSrchSelectObjectDrawer::cellAt(CPointF point) const {
    const CRectF& g = m_Areas[grid];
    // -1 is returned when no result is shown, the point lies outside the grid, or a cell size is
    // not positive.
    if (!m_Shown || !tap_area_holds(g, point) || !(m_CellWidth > 0) || !(m_CellHeight > 0)) return -1;
    const int32_t row = int32_t((point.y - g.y) / m_CellHeight);
    const int32_t column = int32_t((point.x - g.x) / m_CellWidth);
    // Index = row × kColumns + column + first cell. With two columns, a tap in row 1, column 0 on
    // a page starting at 4 gives 6.
    const int32_t index = int32_t(float(row) * kColumns + float(column) + float(m_FirstCell));
    // The unsigned compare turns a negative index into a large one, so it too gives -1.
    return uint32_t(index) < uint32_t(m_Shown->entries.size()) ? index : -1;
}

CRectF CAddrSrchSelectObjectDrawer::cellRect(int32_t index) const {
    // The position is taken relative to the current page. An index not on the page gives a rect
    // outside the grid.
    const int32_t onPage = index - m_FirstCell;
    const int32_t columns = int32_t(kColumns);
    return {m_Areas[grid].x + float(onPage % columns) * m_CellWidth,
            m_Areas[grid].y + float(onPage / columns) * m_CellHeight, m_CellWidth, m_CellHeight};
}

int32_t CAddrSrchSelectObjectDrawer::partAt(CPointF point) const {
    // Areas are tested in enum order from scrollUp through titleStrip, and the first that holds
    // the point wins.
    for (int32_t a = scrollUp; a <= titleStrip; ++a)
        if (tap_area_holds(m_Areas[a], point)) return a;
    return none;
}

void CAddrSrchSelectObjectDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(rect);
    const CRectF clip = gc.getClipRect();
    // Header and grid need a shown result and are drawn only where they meet the clip. Title, bar
    // and scroll buttons are always drawn.
    if (m_Shown) {
        if (CRectF::intersects(m_Areas[header], clip)) drawHeader(gc);
        if (CRectF::intersects(m_Areas[grid], clip)) drawGrid(gc);
    }
    m_Title.draw(gc);
    m_Bar.draw(gc);
    m_Up.draw(gc);
    m_Down.draw(gc);
}

void CAddrSrchSelectObjectDrawer::drawHeader(CGraphContext& gc) {
    const CRectF& h = m_Areas[header];
    const float m = m_Margin;
    const ColorF c = theme_text_color(false);
    // Font sizes are fractions of the header height times the screen text scale: 0.4 for the name
    // line and 0.3 for the hint line.
    gc.setFontSize(kThemeFont, 0.4f * h.height * screen_text_scale());
    gc.setFillColor(c.r, c.g, c.b, 0.8f);
    const CString selected = text_id_string(m_Selected) + " ";
    gc.setTextPosition(h.x + m, h.y + 0.45f * h.height);
    show_text(gc, selected);
    gc.setFillColor(c.r, c.g, c.b, 1.0f);
    // A long name is cut with "..." a margin before the header's edge, as
    // the result lists cut theirs.
    const float nameX = h.x + m + text_width(gc, selected);
    const float room = h.x + h.width - m - nameX;
    gc.setTextPosition(nameX, h.y + 0.45f * h.height);
    // When the label fills the header up to the margin, the name is not drawn at all.
    if (room > 0) show_text(gc, fit_text_to_width(m_Shown->name, gc, room));
    gc.setFontSize(kThemeFont, 0.3f * h.height * screen_text_scale());
    gc.setFillColor(c.r, c.g, c.b, 0.8f);
    gc.setTextPosition(h.x + m, h.y + 0.85f * h.height);
    show_text(gc, text_id_string(m_TypePrecise));
}

void CAddrSrchSelectObjectDrawer::drawGrid(CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    const int32_t count = int32_t(m_Shown->entries.size());
    const int32_t end = std::min(count, m_FirstCell + m_CellsPerPage);
    const int32_t columns = int32_t(kColumns);
    bool shaded = true;
    for (int32_t i = m_FirstCell; i < end; ++i) {
        // The shade flips with every step to the right, not at a new row.
        if (i > m_FirstCell && (i - m_FirstCell) % columns != 0) shaded = !shaded;
        const CRectF cell = cellRect(i);
        if (!CRectF::intersects(cell, clip)) continue;
        if (shaded) draw_list_row_stripe(gc, cell);
        if (i == m_SelectedCell) draw_list_row_frame(gc, cell);
        const CString& name = m_Shown->entries[size_t(i)].label;
        // Each label starts at half the cell height, and fit_font_size_to_width adjusts it toward
        // 90% of the cell width.
        float size = 0.5f * m_CellHeight;
        gc.setFontSize(kThemeFont, size);
        fit_font_size_to_width(gc, name, size, 0.9f * m_CellWidth, 1.0f);
        // A type too long even at the smallest size is cut to its cell.
        const CString shown = fit_text_to_width(name, gc, 0.9f * m_CellWidth);
        const ColorF text = theme_text_color(true);
        gc.setFillColor(text.r, text.g, text.b, text.a);
        // The label is centred across the cell, with its baseline at two thirds of the cell
        // height.
        gc.setTextPosition(cell.x + (cell.width - text_width(gc, shown)) / 2, cell.y + 0.667f * m_CellHeight);
        show_text(gc, shown);
    }
}

}  // namespace zozodi
