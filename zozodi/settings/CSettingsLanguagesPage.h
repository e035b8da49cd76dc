#pragma once
// The settings screen's language page: one button per interface language
// (its name and its flag), four to a page with page arrows, and a bar with
// Back and To map. A tap on a language makes it current, stores it and
// returns to the main settings page.
#include <cstdint>
#include <vector>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CScrollButton.h"

namespace zozodi {

// "zozodi.frame.state.settings.languages"
class CSettingsLanguagesState : public CFrameState {
    ZOZODI_CLASS(CSettingsLanguagesState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;

private:
    int32_t m_PressedArea = -1;
    int32_t m_SelectedRow = -1;
};

// "zozodi.drawer.settings.languages"
class CSettingsLanguagesDrawer : public CDrawer {
    ZOZODI_CLASS(CSettingsLanguagesDrawer)
public:
    enum Area : int32_t { noArea = -1, listArea = 0, titleArea = 1, barArea = 2, upArea = 3, downArea = 4 };
    enum BarItem : int32_t { barBack = 0, barToMap = 1 };

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect, CGraphContext& gc);
    int32_t hitTest(CPointF point) const;
    // The language under the point, -1 outside the list; past the last
    // language below it, the index is at or past the count.
    int32_t rowAt(CPointF point) const;
    void setPressedRow(int32_t row);
    void nextPage();
    void previousPage();
    void setFirstVisible(int32_t first) { m_FirstVisible = first; }
    // The list's rectangle grown by the thick line, asked to be redrawn.
    void redrawList() const;

    bool laidOut() const { return m_bLaidOut; }
    bool paging() const { return m_bPaging; }
    int32_t firstVisible() const { return m_FirstVisible; }
    int32_t pressedRow() const { return m_PressedRow; }
    const CRectF& list() const { return m_List; }
    CRectF rowRect(int32_t row) const;
    const std::vector<CButton>& buttons() const { return m_Buttons; }
    CItemList& itemBar() { return m_ItemBar; }
    CScrollButton& upButton() { return m_UpButton; }
    CScrollButton& downButton() { return m_DownButton; }
    const CRectF& upRect() const { return m_Up; }
    const CRectF& downRect() const { return m_Down; }

private:
    CRectF m_List, m_Title, m_Bar, m_Up, m_Down;
    float m_RowWidth = 0;
    float m_RowHeight = 0;
    bool m_bLaidOut = false;
    bool m_bPaging = false;
    int32_t m_PressedRow = -1;
    CBackgroundPanel m_TitlePanel;
    CItemList m_ItemBar;
    float m_Gap = 0;
    int32_t m_FirstVisible = 0;
    int32_t m_RowsPerPage = 4;
    std::vector<CButton> m_Buttons;
    CScrollButton m_UpButton{CScrollButton::up};
    CScrollButton m_DownButton{CScrollButton::down};
};

}  // namespace zozodi
