#pragma once
// The pages of the house-number search:
// - "zozodi.drawer.address_search.houses.input": the house number typed on
//   the on-screen keyboard (at most five characters; the drawer is the
//   keyboard's listener while the page shows), its field and a search
//   button, the title strip and a bar with Back, To map and List;
// - "zozodi.drawer.address_search.houses.list": the street's house numbers
//   eight to a page in a grid of two columns, a keypad "123456789 0/" whose
//   blank key erases, the typed text, page buttons, and a bar with Back, To
//   map and Keyboard;
// - "zozodi.addrsrch.houses.not_found.drawer": the street and the number
//   that was not found.
//
// "MainThread" only. Hit tests take the left edge in and the top edge out.
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CScrollButton.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/search/CAddrSrchNotFoundDrawer.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace zozodi {

class CAddressList;
class CHierItemList;

class CHouseInputDrawer : public CDrawer, public IKeyboardListener {
    ZOZODI_CLASS(CHouseInputDrawer)
public:
    enum Region : int32_t { none = -1, textField = 0, searchButton = 1, titleStrip = 2, buttonBar = 3 };
    static constexpr int32_t kRegions = 4;
    static constexpr size_t kMaxLength = 5;
    enum Cell : int32_t { cellBack = 0, cellToMap = 1, cellTips = 2, cellList = 3 };

    CHouseInputDrawer();
    ~CHouseInputDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    bool isLaidOut() const { return m_bLaidOut; }
    int32_t regionAt(CPointF point) const;
    const CRectF& region(int32_t index) const { return m_Regions[index]; }

    // IKeyboardListener: typing into the house number.
    void onKeyboardChar(uint32_t ch) override;
    void onKeyboardDelete(bool final) override;
    void onKeyboardLayoutChanged(int32_t) override {}
    void onKeyboardDeleteEnd() override {}

    CString text() const { return m_Text; }
    // The text as it comes to the page (not cut to five characters).
    void setText(const CString& text) { m_Text = text; }
    void setPressedRegion(int32_t region) { m_PressedRegion = region; }
    int32_t pressedRegion() const { return m_PressedRegion; }
    CItemList& itemBar() { return m_Bar; }

private:
    void repaintField() const;

    CString m_Text;
    CRectF m_Regions[kRegions];
    float m_Margin = 0;
    bool m_bLaidOut = false;
    int32_t m_PressedRegion = none;
    CBackgroundPanel m_Title;
    CItemList m_Bar;
    TextId m_Search = nullptr;
};

class CHouseListDrawer : public CDrawer {
    ZOZODI_CLASS(CHouseListDrawer)
public:
    enum Region : int32_t {
        none = -1, scrollUp = 0, scrollDown = 1, grid = 2, keypad = 3, textField = 4, titleStrip = 5, buttonBar = 6
    };
    static constexpr int32_t kRegions = 7;
    static constexpr int32_t kItemsPerPage = 8;
    static constexpr float kColumns = 2.0f;
    static constexpr float kRows = 4.0f;
    // The keypad's keys, row by row; the blank one erases.
    static constexpr const char* kKeys = "123456789 0/";
    enum Cell : int32_t { cellBack = 0, cellToMap = 1, cellTips = 2, cellKeyboard = 3 };

    // Over the program's house store.
    CHouseListDrawer();
    explicit CHouseListDrawer(CHierItemList& houses);

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    bool isLaidOut() const { return m_bLaidOut; }
    int32_t regionAt(CPointF point) const;
    const CRectF& region(int32_t index) const { return m_Regions[index]; }

    // The house under the point; -1 outside the grid or on an empty cell.
    int32_t itemAt(CPointF point) const;
    // The key under the point: its character and rectangle; false (and
    // both zero) on no key, the sliver right of the third key included.
    bool keyAt(CPointF point, uint32_t& ch, CRectF& key) const;
    CRectF keyRect(int32_t index) const;
    // Where house `index` lies on the page.
    CRectF cellRect(int32_t index) const;
    // A page forward; none past the last house held.
    void nextPage();
    void appendChar(uint32_t ch);
    void eraseLast();

    CString text() const { return m_Text; }
    void setText(const CString& text) { m_Text = text; }
    int32_t firstItem() const { return m_First; }
    void setFirstItem(int32_t first) { m_First = first; }
    int32_t selectedItem() const { return m_Selected; }
    void setSelectedItem(int32_t item) { m_Selected = item; }
    uint32_t pressedKey() const { return m_PressedKey; }
    void setPressedKey(uint32_t ch) { m_PressedKey = ch; }
    CItemList& itemBar() { return m_Bar; }
    CScrollButton& scrollButton(int32_t region) { return region == scrollUp ? m_Up : m_Down; }
    CHierItemList& houses() const { return *m_pHouses; }

private:
    void drawGrid(CGraphContext& gc);
    void drawKeypad(CGraphContext& gc);
    void repaintField() const;

    CHierItemList* m_pHouses;
    CRectF m_Regions[kRegions];
    float m_CellWidth = 0;
    float m_CellHeight = 0;
    float m_KeyWidth = 0;
    float m_KeyHeight = 0;
    float m_Margin = 0;
    bool m_bLaidOut = false;
    CBackgroundPanel m_Title;
    CItemList m_Bar;
    int32_t m_Selected = -1;
    int32_t m_First = 0;
    CString m_Text;
    uint32_t m_PressedKey = 0;
    CScrollButton m_Up{CScrollButton::up};
    CScrollButton m_Down{CScrollButton::down};
};

class CHouseNotFoundDrawer : public CAddrSrchNotFoundDrawer {
    ZOZODI_CLASS(CHouseNotFoundDrawer)
public:
    // Over the program's stores.
    CHouseNotFoundDrawer();
    CHouseNotFoundDrawer(CAddressList& addresses, CHierItemList& houses);

protected:
    // "<the address list's title>, <the house number searched>".
    CString searchedText() const override;

private:
    CAddressList* m_pAddresses;
    CHierItemList* m_pHouses;
};

// The field of a typed house number: a frame, the text and, after it, the
// caret (none for an empty text).
void draw_house_number_field(CGraphContext& gc, const CRectF& field, float margin, const CString& text);

}  // namespace zozodi
