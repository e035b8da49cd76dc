#pragma once
// "zozodi.drawer.settings.list": a paged grid of two columns with one
// button per entry of a list of settings pages, two scroll buttons at the
// right while there are more entries than cells, and the bar (Back, To map).
// The entries belong to whoever made the page (the settings screen, the
// online sub-menu) and outlive the drawer.
#include <cstdint>
#include <vector>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CScrollButton.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/settings/CSettingsListItem.h"

namespace zozodi {

class CSettingsListDrawer : public CDrawer, public CStrResListener {
    ZOZODI_CLASS(CSettingsListDrawer)
public:
    enum Area : int32_t { noArea = -1, gridArea = 0, titleArea = 1, barArea = 2, upArea = 3, downArea = 4 };
    enum BarItem : int32_t { barBack = 0, barToMap = 1 };

    CSettingsListDrawer();
    explicit CSettingsListDrawer(const CSettingsListItems* entries);
    ~CSettingsListDrawer() override;

    void setEntries(const CSettingsListItems* entries);
    size_t entryCount() const { return m_pEntries ? m_pEntries->size() : 0; }

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // The labels follow a new language at the next paint.
    void languageChanged() override { m_bRebuild = true; }

    // The area under the point; the scroll squares only while paging.
    int32_t hitArea(CPointF point) const;
    // The entry whose button holds the point; -1 elsewhere.
    int32_t hitCell(CPointF point) const;
    // Carries out the entry's action; nothing for an index outside the list.
    void activate(int32_t index) const;
    // A page on, unless no entry lies there; a page back, not before 0.
    void nextPage();
    void previousPage();
    // Asks for a repaint of an entry's button (nothing for -1).
    void redrawCell(int32_t index) const;
    // Asks for a repaint of the grid.
    void redrawGrid() const;
    void setHighlighted(int32_t index) { m_Highlighted = index; }
    int32_t highlighted() const { return m_Highlighted; }

    bool laidOut() const { return m_bLaidOut; }
    bool paging() const { return m_bPaging; }
    uint32_t first() const { return m_First; }
    uint32_t rows() const { return m_Rows; }
    uint32_t columns() const { return m_Columns; }
    uint32_t cellsPerPage() const { return m_Rows * m_Columns; }
    const CRectF& grid() const { return m_Grid; }
    const CRectF& titleStrip() const { return m_TitleStrip; }
    const CRectF& barRect() const { return m_Bar; }
    const CRectF& upRect() const { return m_UpArea; }
    const CRectF& downRect() const { return m_DownArea; }
    // The cell of an entry on the shown page.
    CRectF cellRect(uint32_t index) const;
    CItemList& itemBar() { return m_ItemBar; }
    CScrollButton& upButton() { return m_UpButton; }
    CScrollButton& downButton() { return m_DownButton; }
    const std::vector<CButton>& buttons() const { return m_Buttons; }

private:
    void layout(const CRectF& rect);
    void buildButtons();
    bool onPage(uint32_t index) const;

    const CSettingsListItems* m_pEntries = nullptr;
    CRectF m_Grid;
    CRectF m_TitleStrip;
    CRectF m_Bar;
    CRectF m_UpArea;
    CRectF m_DownArea;
    float m_CellWidth = 0;
    float m_CellHeight = 0;
    bool m_bLaidOut = false;
    bool m_bRebuild = false;
    bool m_bPaging = false;
    int32_t m_Highlighted = -1;
    CBackgroundPanel m_TitlePanel;
    CItemList m_ItemBar;
    float m_Margin = 0;
    uint32_t m_First = 0;
    uint32_t m_Rows = 4;
    uint32_t m_Columns = 2;
    std::vector<CButton> m_Buttons;
    CScrollButton m_UpButton{CScrollButton::up};
    CScrollButton m_DownButton{CScrollButton::down};
};

}  // namespace zozodi
