#pragma once
// "zozodi.drawer.addrsrch.input": the query page of the address search: the
// input box with the typed text and its cursor, the search button, the
// place of the on-screen keyboard (a frame of its own paints the keys), the
// title strip and a bar with Back, To map, Languages and More symbols. More
// symbols shows only while the keyboard's current layout has more than one
// page.
//
// "MainThread" only. The page's state sets the typed text and the pressed
// part and asks for repaints; the drawer never changes state itself.
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

class KeyboardLayouts;

class CAddrSrchInputDrawer : public CDrawer {
    ZOZODI_CLASS(CAddrSrchInputDrawer)
public:
    // The page's areas in the order a tap tries them.
    enum Part : int32_t { none = -1, keyboardArea = 0, inputBox = 1, searchButton = 2, titleStrip = 3, buttonBar = 4 };
    static constexpr int32_t kParts = 5;
    // The bar's items.
    enum Item : int32_t { itemBack = 0, itemToMap = 1, itemLanguages = 2, itemMoreSymbols = 3 };

    // Over the program's keyboard layouts.
    CAddrSrchInputDrawer();
    explicit CAddrSrchInputDrawer(KeyboardLayouts& layouts);
    ~CAddrSrchInputDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Lays the page out in `rect` (the first draw does it once).
    void layout(const CRectF& rect);
    bool isLaidOut() const { return m_bLaidOut; }

    // The first area holding the point; none outside them all.
    int32_t partAt(CPointF point) const;
    const CRectF& part(int32_t index) const { return m_Parts[index]; }
    float margin() const { return m_Margin; }

    void setText(const CString& text) { m_Text = text; }
    const CString& text() const { return m_Text; }
    // searchButton while the search button is held; none otherwise.
    void setPressedPart(int32_t part) { m_PressedPart = part; }
    int32_t pressedPart() const { return m_PressedPart; }
    CItemList& itemBar() { return m_Bar; }

private:
    void drawSearchButton(CGraphContext& gc) const;
    void drawInputBox(CGraphContext& gc) const;

    KeyboardLayouts* m_pLayouts;
    CString m_Text;
    CRectF m_Parts[kParts];
    float m_Margin = 0;
    bool m_bLaidOut = false;
    int32_t m_PressedPart = none;
    CBackgroundPanel m_Title;
    CItemList m_Bar;
    TextId m_Search = nullptr;
};

}  // namespace zozodi
