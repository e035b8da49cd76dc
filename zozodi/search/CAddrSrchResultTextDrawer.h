#pragma once
// "zozodi.drawer.addrsrch.result.text": the page shown while a search runs:
// the title strip, a busy indicator in the middle third of the page turned
// by a 100 ms timer, and a bar with Cancel.
//
// Drawing on "MainThread"; the timer ticks on its own thread and touches
// only the indicator, under the drawer's lock. The page's state starts the
// timer when it shows the page and stops it when it leaves; the drawer
// stops it too when it goes, and waits for the tick in progress.
#include <cstdint>
#include <mutex>

#include "zozodi/base/CFunctionTimer.h"
#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CBusyPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"

namespace zozodi {

class CAddrSrchResultTextDrawer : public CDrawer {
    ZOZODI_CLASS(CAddrSrchResultTextDrawer)
public:
    enum Area : int32_t { none = -1, titleStrip = 0, buttonBar = 1 };
    static constexpr int kTimerPeriodMs = 100;

    CAddrSrchResultTextDrawer();
    ~CAddrSrchResultTextDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    bool isLaidOut() const { return m_bLaidOut; }
    int32_t partAt(CPointF point) const;
    const CRectF& area(int32_t index) const { return index == titleStrip ? m_TitleRect : m_BarRect; }
    const CRectF& busyRect() const { return m_BusyRect; }

    void startBusyTimer();
    // Returns once no tick runs any more.
    void stopBusyTimer();
    // One tick, as the timer's thread runs it: turns the indicator and asks
    // for a repaint of the indicator alone.
    void tick();
    CFunctionTimer& busyTimer() { return *m_Timer; }
    CBusyIndicator busyIndicator() const;
    CItemList& itemBar() { return m_Bar; }

private:
    CRectF m_TitleRect;
    CRectF m_BarRect;
    mutable std::mutex m_BusyLock;  // the indicator
    CBusyIndicator m_Busy;
    CRectF m_BusyRect;
    CBackgroundPanel m_Title;
    CItemList m_Bar;
    bool m_bLaidOut = false;
    CRefPtr<CFunctionTimer> m_Timer;
};

}  // namespace zozodi
