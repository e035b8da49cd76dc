#pragma once
// "zozodi.drawer.addrsrch.keyword.list": the keyword results page: a header
// with the searched text, the results three to a page (CKeywordResultList),
// page buttons, the title strip and a bar with Back, To map, a blank cell
// and, once results are shown, By distance (the same search nearest first).
//
// "MainThread" only. The page's state gives it the results to show, pages
// them and marks the pressed row.
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CScrollButton.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/search/AddrSrchPageLayout.h"
#include "zozodi/search/CKeywordResultList.h"

namespace zozodi {

class CAddrSrchKeywordListDrawer : public CDrawer {
    ZOZODI_CLASS(CAddrSrchKeywordListDrawer)
public:
    // The page's areas; a tap tries the first five in this order.
    enum Area : int32_t { none = -1, scrollUp = 0, scrollDown = 1, list = 2, titleStrip = 3, buttonBar = 4, header = 5 };
    static constexpr int32_t kAreas = 6;

    CAddrSrchKeywordListDrawer();
    ~CAddrSrchKeywordListDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    bool isLaidOut() const { return m_bLaidOut; }

    // Shows the rows of `results`' current search from its first row, and
    // offers them nearest first in the fourth cell.
    void showResults(CObjectSearchResults& results);
    // A page forward; taken back when it would start past the last result
    // (and there is one).
    void nextPage();
    // The absolute row under the point, -1 outside the list. The caller
    // rejects rows past the results.
    int32_t rowAt(CPointF point) const;
    // The first of the tapped areas (scroll up to the bar) holding the point.
    int32_t partAt(CPointF point) const;
    const CRectF& area(int32_t index) const { return m_Areas[index]; }

    CKeywordResultList& resultList() { return m_List; }
    CItemList& itemBar() { return m_Bar; }
    // The fourth cell: By distance once results are shown.
    int32_t secondTipsItem() const { return m_SecondTips; }
    CScrollButton& scrollButton(int32_t area) { return area == scrollUp ? m_Up : m_Down; }

private:
    void drawHeader(CGraphContext& gc);

    bool m_bLaidOut = false;
    CRectF m_Areas[kAreas];
    CBackgroundPanel m_Title;
    CItemList m_Bar;
    CKeywordResultList m_List;
    CScrollButton m_Up{CScrollButton::up};
    CScrollButton m_Down{CScrollButton::down};
    int32_t m_SecondTips = -1;
    TextId m_Searched = nullptr;
    TextId m_ObjectsFound = nullptr;
};

}  // namespace zozodi
