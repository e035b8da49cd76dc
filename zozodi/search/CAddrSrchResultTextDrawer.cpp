/*
 * Draws the searching page and turns its busy indicator from a timer thread. The constructor sets
 * up a timer that calls tick every kTimerPeriodMs at priority -1, and a bar with only Cancel.
 * m_BusyLock guards the indicator and its rect. Three callers share them: tick on the timer
 * thread, and layout and draw on the drawing side.
 */
#include "zozodi/search/CAddrSrchResultTextDrawer.h"

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/search/AddrSrchPageLayout.h"
#include "zozodi/search/TapArea.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddrSrchResultTextDrawer, CDrawer, "zozodi.drawer.addrsrch.result.text")

CAddrSrchResultTextDrawer::CAddrSrchResultTextDrawer() : m_Timer(new CFunctionTimer([this] { tick(); })) {
    m_Timer->setPeriod(kTimerPeriodMs);
    m_Timer->setPriority(-1);
    m_Bar.setBlankWhenDisabled(true);
    m_Bar.addItem(CString("T_ID_CANCEL"));
}

CAddrSrchResultTextDrawer::~CAddrSrchResultTextDrawer() {
    // The tick reaches this drawer: no tick may outlive it.
    stopBusyTimer();
}

void CAddrSrchResultTextDrawer::layout(const CRectF& rect) {
    const AddrSrchPageLayout l = addrsrch_page_layout(rect);
    m_TitleRect = l.title;
    m_BarRect = l.bar;
    m_Title.setRect(l.title);
    m_Bar.setRect(l.bar);
    // The busy rect is set under the lock because tick reads it on the timer thread.
    std::lock_guard<std::mutex> lock(m_BusyLock);
    m_BusyRect = addrsrch_busy_rect(rect);
    m_bLaidOut = true;
}

int32_t CAddrSrchResultTextDrawer::partAt(CPointF point) const {
    if (tap_area_holds(m_TitleRect, point)) return titleStrip;
    if (tap_area_holds(m_BarRect, point)) return buttonBar;
    return none;
}

void CAddrSrchResultTextDrawer::startBusyTimer() { m_Timer->start(); }

void CAddrSrchResultTextDrawer::stopBusyTimer() { m_Timer->stopAndWait(); }

void CAddrSrchResultTextDrawer::tick() {
    CRectF repaint;
    {
        std::lock_guard<std::mutex> lock(m_BusyLock);
        m_Busy.step();
        repaint = m_BusyRect;
    }
    // The page shows nothing else that moves: the indicator alone repaints.
    request_redraw(repaint);
}

// Hands out a copy taken under the lock, so the caller never sees a step half done.
CBusyIndicator CAddrSrchResultTextDrawer::busyIndicator() const {
    std::lock_guard<std::mutex> lock(m_BusyLock);
    return m_Busy;
}

void CAddrSrchResultTextDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    // Without an earlier layout call, the first draw lays the page out in its own rect.
    if (!m_bLaidOut) layout(rect);
    m_Title.draw(gc);
    m_Bar.draw(gc);
    std::lock_guard<std::mutex> lock(m_BusyLock);
    // The indicator is drawn under the lock, so tick cannot step it mid-draw. It is drawn only
    // where the clip meets it, which is all that a tick's repaint covers.
    if (CRectF::intersects(m_BusyRect, gc.getClipRect())) m_Busy.draw(gc, m_BusyRect);
}

}  // namespace zozodi
