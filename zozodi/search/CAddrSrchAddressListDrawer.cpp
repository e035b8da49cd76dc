/*
 * Draws the address-list page of the search: the title, a header with the shown list's title, a
 * found caption and a page counter, the list with its scroll buttons, the button bar, and a busy
 * haze with a turning indicator. layout must run before hit tests; draw runs it on the first paint
 * if needed. The busy state is guarded by m_BusyLock, shared by a periodic timer whose tick steps
 * the indicator and asks for a repaint of its rectangle, and by the page's own calls; the
 * destructor stops the timer first.
 */
#include "zozodi/search/CAddrSrchAddressListDrawer.h"

#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/TapArea.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddrSrchAddressListDrawer, CDrawer, "zozodi.drawer.addrsrch.address.list")

namespace {

}  // namespace

CAddrSrchAddressListDrawer::CAddrSrchAddressListDrawer()
    : m_Timer(new CFunctionTimer([this] { tick(); })) {
    make_text_id(m_AddressesFound, "T_ID_ADDRESSES_FOUND");
    make_text_id(m_ObjectsFound, "T_ID_OBJECTS_FOUND");
    make_text_id(m_PagesOf, "T_ID_PAGES_OF");
    // Ticks at kTimerPeriodMs once started; each tick steps the indicator only while the page is
    // busy.
    m_Timer->setPeriod(kTimerPeriodMs);
    m_Timer->setPriority(-1);
    m_Bar.setBlankWhenDisabled(true);
    m_Bar.addItem(CString("T_ID_BACK"));
    m_Bar.addItem(CString("T_ID_TO_MAP"));
    // The third item is a tips button added disabled and never enabled here; the fourth is kept by
    // index so setSortCaption can relabel it.
    m_Bar.setItemEnabled(m_Bar.addItem(CString("T_ID_TIPS")), false);
    m_SecondTips = m_Bar.addItem(CString("T_ID_TIPS"));
    m_Bar.setItemEnabled(m_SecondTips, false);
}

CAddrSrchAddressListDrawer::~CAddrSrchAddressListDrawer() {
    // The tick reaches this drawer: no tick may outlive it.
    stopBusyTimer();
    release_text_id(m_AddressesFound);
    release_text_id(m_ObjectsFound);
    release_text_id(m_PagesOf);
}

void CAddrSrchAddressListDrawer::layout(const CRectF& rect) {
    const AddrSrchPageLayout l = addrsrch_page_layout(rect);
    m_Margin = l.margin;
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
    // The haze covers the page between its title strip and bar; the
    // indicator turns in the middle third of the whole page, where the
    // searching page has it.
    m_BusyRect = {rect.x, l.title.y + l.title.height, rect.width, l.bar.y - (l.title.y + l.title.height)};
    {
        // The tick reads the indicator rectangle, so it is set under the lock.
        std::lock_guard<std::mutex> lock(m_BusyLock);
        m_Busy.setIndicatorRect(addrsrch_busy_rect(rect));
    }
    m_bLaidOut = true;
}

void CAddrSrchAddressListDrawer::showList(CAddressList& list) {
    // A new list starts on its first row with no row selected.
    m_List.showList(list);
    m_List.setFirstRow(0);
    m_List.setSelectedRow(-1);
}

void CAddrSrchAddressListDrawer::nextPage() {
    const int32_t step = m_List.rowCount();
    // A page is as many rows as the list shows: with 5 rows, first row 10 moves to 15, and the
    // step is undone when row 15 has no item, so paging past the end stays put.
    m_List.setFirstRow(m_List.firstRow() + step);
    // Asking for an item fetches more when the held ones end near it.
    if (!m_List.hasRow(m_List.firstRow())) m_List.setFirstRow(m_List.firstRow() - step);
}

int32_t CAddrSrchAddressListDrawer::rowAt(CPointF point) const {
    // A point outside the list area is no row, whatever the list's own hit test would say.
    return tap_area_holds(m_Areas[list], point) ? m_List.hitTest(point) : -1;
}

int32_t CAddrSrchAddressListDrawer::partAt(CPointF point) const {
    // Areas are tried in index order and the first holding the point wins, so where areas overlap
    // the lower index takes the tap.
    for (int32_t a = 0; a < kAreas; ++a)
        if (tap_area_holds(m_Areas[a], point)) return a;
    return none;
}

void CAddrSrchAddressListDrawer::setSortCaption(const CString& textId) {
    // An empty text id disables the fourth bar item and leaves its old text in place.
    if (textId.empty()) {
        m_Bar.setItemEnabled(m_SecondTips, false);
        return;
    }
    m_Bar.setItemEnabled(m_SecondTips, true);
    m_Bar.setItemText(m_SecondTips, textId);
}

void CAddrSrchAddressListDrawer::setBusy(bool busy) {
    std::lock_guard<std::mutex> lock(m_BusyLock);
    m_Busy.setActive(busy);
}

void CAddrSrchAddressListDrawer::resetBusyIndicator() {
    std::lock_guard<std::mutex> lock(m_BusyLock);
    // Puts the indicator back at angle zero with three trailing marks.
    m_Busy.indicator().m_StartAngle = 0;
    m_Busy.indicator().m_TrailCount = 3;
}

bool CAddrSrchAddressListDrawer::isBusy() const {
    std::lock_guard<std::mutex> lock(m_BusyLock);
    return m_Busy.isActive();
}

void CAddrSrchAddressListDrawer::startBusyTimer() { m_Timer->start(); }

void CAddrSrchAddressListDrawer::stopBusyTimer() { m_Timer->stopAndWait(); }

void CAddrSrchAddressListDrawer::tick() {
    CRectF repaint;
    {
        std::lock_guard<std::mutex> lock(m_BusyLock);
        // Nothing is stepped or repainted while not busy, so a started timer costs only this
        // check.
        if (!m_Busy.isActive()) return;
        m_Busy.indicator().step();
        repaint = m_Busy.indicatorRect();
    }
    // The redraw is asked for after the lock is released, with a copy of the rectangle.
    request_redraw(repaint);
}

CRectF CAddrSrchAddressListDrawer::busyIndicatorRect() const {
    std::lock_guard<std::mutex> lock(m_BusyLock);
    return m_Busy.indicatorRect();
}

// Returns a copy taken under the lock.
CBusyIndicator CAddrSrchAddressListDrawer::busyIndicator() {
    std::lock_guard<std::mutex> lock(m_BusyLock);
    return m_Busy.indicator();
}

void CAddrSrchAddressListDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(rect);
    // While busy the header, list and scroll buttons are not drawn; the title and bar still are.
    const bool busy = isBusy();
    const CRectF clip = gc.getClipRect();
    if (!busy) {
        // The header is drawn only when the clip reaches it.
        if (CRectF::intersects(m_Areas[header], clip)) drawHeader(gc);
        m_List.draw(gc);
        m_Up.draw(gc);
        m_Down.draw(gc);
    }
    m_Title.draw(gc);
    m_Bar.draw(gc);
    // The lock is held to the end of the draw, so a tick cannot step the indicator while it is
    // being painted.
    std::lock_guard<std::mutex> lock(m_BusyLock);
    if (m_Busy.isActive() && CRectF::intersects(m_BusyRect, clip)) m_Busy.draw(m_BusyRect, gc);
}

void CAddrSrchAddressListDrawer::drawHeader(CGraphContext& gc) {
    const CRectF& h = m_Areas[header];
    const float m = m_Margin;
    CAddressList* shown = m_List.list();
    CString title;
    // With no list shown, or a list without a source, the title stays empty and is not drawn.
    if (shown && shown->source()) title = shown->source()->title();
    gc.setFontSize(kThemeFont, 0.4f * h.height * screen_text_scale());
    const ColorF selected = theme_text_color(true), normal = theme_text_color(false);
    gc.setFillColor(selected.r, selected.g, selected.b, selected.a);
    // Fitted to the header's width less a margin on each side.
    title = fit_text_to_width(title, gc, h.width - 2 * m);
    title.makeUpper();
    if (!title.empty()) {
        gc.setTextPosition(h.x + m, h.y + 0.45f * h.height);
        show_text(gc, title);
    }
    gc.setFontSize(kThemeFont, 0.3f * h.height * screen_text_scale());
    gc.setFillColor(normal.r, normal.g, normal.b, 0.8f);
    gc.setTextPosition(h.x + m, h.y + 0.85f * h.height);
    show_text(gc, text_id_string(m_bObjects ? m_ObjectsFound : m_AddressesFound));
    const int32_t rows = m_List.rowCount();
    const int32_t held = m_List.heldCount();
    // No counter when the list shows no rows or all held items fit on one page.
    if (rows <= 0 || held <= rows) return;
    CString counter;
    // With 7 rows, first row 14 and 30 held, the page is 14 / 7 + 1 = 3 and the total (30 + 2) / 7
    // = 4.
    counter.format("%d %s %d", int(m_List.firstRow() / rows + 1), text_id_string(m_PagesOf).c_str(),
                   int((held + 2) / rows));
    gc.setFillColor(normal.r, normal.g, normal.b, 1.0f);
    // The counter is right-aligned by taking its measured width from the header's right edge less
    // the margin.
    gc.setTextPosition(h.x + h.width - m - text_width(gc, counter), h.y + 0.85f * h.height);
    show_text(gc, counter);
}

}  // namespace zozodi
