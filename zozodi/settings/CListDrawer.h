#pragma once
// "zozodi.drawer.list": the main menu page: the caption path in a title
// strip, a grid of buttons in two columns for a range of rows of the menu
// table, and the bar (Back, To map, About, Quit).
//
// The grid is sized for 3.5 rows of buttons, or for as many rows as the
// range needs when that is more; a range that fills fewer rows is centred
// vertically. Buttons fill the first column top down, then the second.
#include <cstdint>
#include <vector>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/MainMenuItems.h"

namespace zozodi {

class CListDrawer : public CDrawer, public CStrResListener {
    ZOZODI_CLASS(CListDrawer)
public:
    static constexpr int kColumns = 2;
    static constexpr float kRows = 3.5f;
    // The page's regions.
    enum Region : int32_t { noRegion = -1, gridRegion = 0, titleRegion = 1, barRegion = 2 };
    enum BarItem : int32_t { barBack = 0, barToMap = 1, barAbout = 2, barQuit = 3 };

    CListDrawer();
    ~CListDrawer() override;

    // Lays out on the first draw and builds the buttons when there are none.
    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Relabels the buttons there are, at once.
    void languageChanged() override;

    // The table the rows come from: the main menu's unless a test gives
    // one of its own (kept by the caller).
    void setItems(const std::vector<CMainMenuItem>* items) { m_pItems = items; }
    const std::vector<CMainMenuItem>& items() const;
    // A new range drops the buttons; the next draw builds them.
    void setRange(uint8_t first, uint8_t end);
    uint8_t first() const { return m_First; }
    uint8_t end() const { return m_End; }

    // The index in the range of the button under the point; -1 in the gaps,
    // below a short column and outside the grid.
    int32_t hitButton(CPointF point) const;
    // Shows that button pressed; -1 none.
    void setHighlighted(int32_t index);
    int32_t highlighted() const { return m_Highlighted; }
    Region regionAt(CPointF point) const;

    CItemList& itemBar() { return m_Bar; }
    const std::vector<CButton>& buttons() const { return m_Buttons; }
    bool laidOut() const { return m_bLaidOut; }
    const CRectF& gridArea() const { return m_Grid; }
    const CRectF& titleStrip() const { return m_TitleStrip; }
    const CRectF& barArea() const { return m_BarRect; }
    float spacing() const { return m_Spacing; }
    float buttonWidth() const { return m_ButtonWidth; }
    float buttonHeight() const { return m_ButtonHeight; }
    uint32_t rows() const { return m_Rows; }
    // The vertical offset that centres a short range.
    float gridOffset() const { return m_Offset; }

private:
    void layout(const CRectF& rect);
    void buildButtons();
    CString labelOf(size_t row) const;

    const std::vector<CMainMenuItem>* m_pItems = nullptr;
    CRectF m_Grid;
    CRectF m_TitleStrip;
    CRectF m_BarRect;
    float m_Spacing = 0;
    float m_ButtonWidth = 0;
    float m_ButtonHeight = 0;
    float m_Offset = 0;
    bool m_bLaidOut = false;
    int32_t m_Highlighted = -1;
    CBackgroundPanel m_TitlePanel;
    CItemList m_Bar;
    uint8_t m_First = 0;
    uint8_t m_End = 0;
    uint32_t m_Rows = 3;
    std::vector<CButton> m_Buttons;
};

}  // namespace zozodi
