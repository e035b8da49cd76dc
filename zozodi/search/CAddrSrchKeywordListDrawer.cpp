/*
 * Paints the keyword results page and maps taps on it to areas and rows. layout splits the page
 * with addrsrch_page_layout, keeps each rect in m_Areas by Area index and hands the same rects to
 * the title, bar, list and scroll buttons. draw lays out on its first call, paints the header only
 * when it meets the clip rect, then paints the other parts. showResults points the list at a
 * search and turns on the fourth bar cell, nextPage moves the list by its visible row count, and
 * rowAt and partAt answer taps.
 */
#include "zozodi/search/CAddrSrchKeywordListDrawer.h"

#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/TapArea.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddrSrchKeywordListDrawer, CDrawer, "zozodi.drawer.addrsrch.keyword.list")

namespace {

}  // namespace

// Bar cells are added in order Back, To map, a disabled Tips and a second Tips whose index is
// kept; with setBlankWhenDisabled both disabled cells paint blank until showResults turns on the
// fourth.
CAddrSrchKeywordListDrawer::CAddrSrchKeywordListDrawer() {
    make_text_id(m_Searched, "T_ID_SEARCHED");
    make_text_id(m_ObjectsFound, "T_ID_OBJECTS_FOUND");
    m_Bar.setBlankWhenDisabled(true);
    m_Bar.addItem(CString("T_ID_BACK"));
    m_Bar.addItem(CString("T_ID_TO_MAP"));
    m_Bar.setItemEnabled(m_Bar.addItem(CString("T_ID_TIPS")), false);
    m_SecondTips = m_Bar.addItem(CString("T_ID_TIPS"));
    m_Bar.setItemEnabled(m_SecondTips, false);
}

// Releases the two text ids made in the constructor.
CAddrSrchKeywordListDrawer::~CAddrSrchKeywordListDrawer() {
    release_text_id(m_Searched);
    release_text_id(m_ObjectsFound);
}

// m_bLaidOut set here stops draw from laying out again, so a later change of size needs an
// explicit call.
void CAddrSrchKeywordListDrawer::layout(const CRectF& rect) {
    const AddrSrchPageLayout l = addrsrch_page_layout(rect);
    m_Areas[scrollUp] = l.scrollUp;
    m_Areas[scrollDown] = l.scrollDown;
    m_Areas[list] = l.list;
    m_Areas[titleStrip] = l.title;
    m_Areas[buttonBar] = l.bar;
    m_Areas[header] = l.header;
    m_Title.setRect(l.title);
    m_Bar.setRect(l.bar);
    m_List.setRect(l.list);
    m_Up.setRect(l.scrollUp);
    m_Down.setRect(l.scrollDown);
    m_bLaidOut = true;
}

void CAddrSrchKeywordListDrawer::showResults(CObjectSearchResults& results) {
    // A driver who knows the name but not which of its places is meant
    // wants the nearest; the address list's own cell leads back here.
    m_Bar.setItemText(m_SecondTips, CString("T_ID_SORT_DISTANCE"));
    m_Bar.setItemEnabled(m_SecondTips, true);
    m_List.showResults(results);
    // Row 0 and no selection, so a new search never keeps the previous scroll position or pressed
    // row.
    m_List.setFirstRow(0);
    m_List.setSelectedRow(-1);
}

// The step is the visible row count: with 3 rows from row 6 the list moves to row 9, and if row 0
// exists but row 9 does not, it goes back to 6; with no rows at all the move stays.
void CAddrSrchKeywordListDrawer::nextPage() {
    const int32_t step = m_List.rowCount();
    m_List.setFirstRow(m_List.firstRow() + step);
    // Asking for a row fetches more results when the held ones end near it.
    if (m_List.hasRow(0) && !m_List.hasRow(m_List.firstRow())) m_List.setFirstRow(m_List.firstRow() - step);
}

int32_t CAddrSrchKeywordListDrawer::rowAt(CPointF point) const {
    // hitTest is asked only for points inside the list's tap area.
    return tap_area_holds(m_Areas[list], point) ? m_List.hitTest(point) : -1;
}

int32_t CAddrSrchKeywordListDrawer::partAt(CPointF point) const {
    // Only scrollUp through buttonBar are tried, so header is never returned; where areas overlap
    // the lower index wins.
    for (int32_t a = scrollUp; a <= buttonBar; ++a)
        if (tap_area_holds(m_Areas[a], point)) return a;
    return none;
}

void CAddrSrchKeywordListDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(rect);
    // The header repaints only when the clip rect reaches it.
    if (CRectF::intersects(m_Areas[header], gc.getClipRect())) drawHeader(gc);
    m_Title.draw(gc);
    m_Bar.draw(gc);
    m_List.draw(gc);
    m_Up.draw(gc);
    m_Down.draw(gc);
}

void CAddrSrchKeywordListDrawer::drawHeader(CGraphContext& gc) {
    const CRectF& h = m_Areas[header];
    // Font sizes follow the header height and screen_text_scale; the searched line sits at 45% of
    // the height, the count line at 85%.
    gc.setFontSize(kThemeFont, 0.4f * h.height * screen_text_scale());
    const ColorF normal = theme_text_color(false), selected = theme_text_color(true);
    gc.setFillColor(normal.r, normal.g, normal.b, normal.a);
    const CString searched = text_id_string(m_Searched) + " ";
    gc.setTextPosition(h.x, h.y + 0.45f * h.height);
    show_text(gc, searched);
    if (CObjectSearchResults* results = m_List.results()) {
        gc.setFillColor(selected.r, selected.g, selected.b, selected.a);
        // The search text starts where the measured label ends and uses the selected colour;
        // without results only the label shows.
        gc.setTextPosition(h.x + text_width(gc, searched), h.y + 0.45f * h.height);
        show_text(gc, results->text());
    }
    gc.setFontSize(kThemeFont, 0.3f * h.height * screen_text_scale());
    gc.setFillColor(normal.r, normal.g, normal.b, normal.a);
    gc.setTextPosition(h.x, h.y + 0.85f * h.height);
    show_text(gc, text_id_string(m_ObjectsFound));
}

}  // namespace zozodi
