#pragma once
// "zozodi.drawer.addrsrch.address.list": the address results page: a header
// with the list's title, what it holds and the page counter, the items
// three to a page with their distances (CAddressResultList), page buttons,
// the title strip and a bar with Back, To map and, in its last cell, the
// sort-mode switch. While the list is being filled a busy panel covers the
// page's content, its indicator turned by a 70 ms timer.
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
#include "zozodi/framework/CScrollButton.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/search/AddrSrchPageLayout.h"
#include "zozodi/search/CAddressResultList.h"

namespace zozodi {

class CAddrSrchAddressListDrawer : public CDrawer {
    ZOZODI_CLASS(CAddrSrchAddressListDrawer)
public:
    // The page's areas in the order a tap tries them.
    enum Area : int32_t { none = -1, scrollUp = 0, scrollDown = 1, list = 2, titleStrip = 3, buttonBar = 4, header = 5 };
    static constexpr int32_t kAreas = 6;
    static constexpr int kTimerPeriodMs = 70;

    CAddrSrchAddressListDrawer();
    ~CAddrSrchAddressListDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    bool isLaidOut() const { return m_bLaidOut; }

    // Shows `list`'s items from its first one.
    void showList(CAddressList& list);
    // A page forward; taken back when it would start at or past the end.
    void nextPage();
    // The absolute row under the point, -1 outside the list.
    int32_t rowAt(CPointF point) const;
    // The first of the six areas holding the point, none outside them.
    int32_t partAt(CPointF point) const;
    const CRectF& area(int32_t index) const { return m_Areas[index]; }

    // Objects rather than addresses (the header's second line).
    void setObjects(bool objects) { m_bObjects = objects; }
    bool objects() const { return m_bObjects; }
    // The caption of the bar's last cell: empty switches the cell off.
    void setSortCaption(const CString& textId);
    // Shows or hides the busy panel (it then hides the header, the list and
    // the page buttons).
    void setBusy(bool busy);
    bool isBusy() const;
    // The indicator back at its start (angle 0, three dots).
    void resetBusyIndicator();

    // The busy timer: started while the page shows, stopped when it goes.
    void startBusyTimer();
    // Returns once no tick runs any more.
    void stopBusyTimer();
    // One tick, as the timer's thread runs it: while busy, turns the
    // indicator and asks for a repaint of the indicator alone.
    void tick();
    CFunctionTimer& busyTimer() { return *m_Timer; }
    // The indicator's place: the middle third of the page once laid out.
    CRectF busyIndicatorRect() const;
    // The indicator's angle and dots (read under the lock).
    CBusyIndicator busyIndicator();
    // Where the busy panel lies: the page between its title strip and bar.
    const CRectF& busyRect() const { return m_BusyRect; }

    CAddressResultList& resultList() { return m_List; }
    CItemList& itemBar() { return m_Bar; }
    int32_t secondTipsItem() const { return m_SecondTips; }
    CScrollButton& scrollButton(int32_t area) { return area == scrollUp ? m_Up : m_Down; }
    float margin() const { return m_Margin; }

private:
    void drawHeader(CGraphContext& gc);

    bool m_bLaidOut = false;
    CRectF m_Areas[kAreas];
    CBackgroundPanel m_Title;
    CItemList m_Bar;
    CAddressResultList m_List;
    float m_Margin = 0;
    TextId m_AddressesFound = nullptr;
    TextId m_ObjectsFound = nullptr;
    TextId m_PagesOf = nullptr;
    CScrollButton m_Up{CScrollButton::up};
    CScrollButton m_Down{CScrollButton::down};
    int32_t m_SecondTips = -1;
    bool m_bObjects = false;
    CRectF m_BusyRect;
    mutable std::mutex m_BusyLock;  // the busy panel and its indicator
    CBusyPanel m_Busy;
    CRefPtr<CFunctionTimer> m_Timer;
};

}  // namespace zozodi
