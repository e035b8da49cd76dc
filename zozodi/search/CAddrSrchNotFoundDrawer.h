#pragma once
// "zozodi.drawer.addrsrch.not_found": the page of a search that found
// nothing: the searched text in large letters, the not-found message under
// it, the title strip and a bar with Back.
//
// "MainThread" only.
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

class CObjectSearchResults;

class CAddrSrchNotFoundDrawer : public CDrawer {
    ZOZODI_CLASS(CAddrSrchNotFoundDrawer)
public:
    enum Area : int32_t { none = -1, titleStrip = 0, buttonBar = 1 };

    // The text of the program's object search.
    CAddrSrchNotFoundDrawer();
    // The text of the given search.
    explicit CAddrSrchNotFoundDrawer(CObjectSearchResults& results);
    ~CAddrSrchNotFoundDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    bool isLaidOut() const { return m_bLaidOut; }
    int32_t partAt(CPointF point) const;
    const CRectF& area(int32_t index) const { return index == titleStrip ? m_TitleRect : m_BarRect; }
    CItemList& itemBar() { return m_Bar; }

protected:
    // For a page of another key that shows its own text at its own sizes.
    CAddrSrchNotFoundDrawer(CObjectSearchResults& results, float textFont, float messageFont);
    // What was searched for.
    virtual CString searchedText() const;

private:
    CObjectSearchResults* m_pResults;
    CRectF m_TitleRect;
    CRectF m_BarRect;
    CRectF m_Page;
    float m_TextFont = 7.0f;
    float m_MessageFont = 5.0f;
    TextId m_NotFound = nullptr;
    CBackgroundPanel m_Title;
    CItemList m_Bar;
    bool m_bLaidOut = false;
};

}  // namespace zozodi
