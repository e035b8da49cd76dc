#pragma once
// "zozodi.drawer.addrsrch.select_object": the types of one chosen keyword
// result as a grid of two columns and four rows, shaded like a chessboard,
// with a header naming the result, page buttons, the title strip and a bar
// with Back and To map. Without a shown result only the title strip, the
// bar and the page buttons are painted.
//
// "MainThread" only. The page's state gives it the result, pages the grid
// and marks the pressed cell.
#include <cstdint>
#include <optional>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CScrollButton.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/search/CObjectSearchResults.h"

namespace zozodi {

class CAddrSrchSelectObjectDrawer : public CDrawer {
    ZOZODI_CLASS(CAddrSrchSelectObjectDrawer)
public:
    // The page's areas; a tap tries the first five in this order.
    enum Area : int32_t { none = -1, scrollUp = 0, scrollDown = 1, grid = 2, buttonBar = 3, titleStrip = 4, header = 5 };
    static constexpr int32_t kAreas = 6;
    static constexpr float kColumns = 2.0f;
    static constexpr float kRows = 4.0f;

    CAddrSrchSelectObjectDrawer();
    ~CAddrSrchSelectObjectDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    bool isLaidOut() const { return m_bLaidOut; }

    // Shows a copy of `result` (null shows none) from its first type.
    void setShownResult(const Object_search_group* result);
    const Object_search_group* shownResult() const { return m_Shown ? &*m_Shown : nullptr; }
    // A page forward; with a shown result, taken back when it would start
    // past its last type.
    void nextPage();
    // The type under the point, -1 outside the grid, on an empty cell or
    // without a shown result.
    int32_t cellAt(CPointF point) const;
    // Where type `index` lies on the page.
    CRectF cellRect(int32_t index) const;
    // The first of the tapped areas (scroll up to the title strip) holding
    // the point.
    int32_t partAt(CPointF point) const;
    const CRectF& area(int32_t index) const { return m_Areas[index]; }

    void setFirstCell(int32_t cell) { m_FirstCell = cell; }
    int32_t firstCell() const { return m_FirstCell; }
    void setSelectedCell(int32_t cell) { m_SelectedCell = cell; }
    int32_t selectedCell() const { return m_SelectedCell; }
    int32_t cellsPerPage() const { return m_CellsPerPage; }
    float cellWidth() const { return m_CellWidth; }
    float cellHeight() const { return m_CellHeight; }
    float margin() const { return m_Margin; }
    CItemList& itemBar() { return m_Bar; }
    CScrollButton& scrollButton(int32_t area) { return area == scrollUp ? m_Up : m_Down; }

private:
    void drawHeader(CGraphContext& gc);
    void drawGrid(CGraphContext& gc);

    CRectF m_Areas[kAreas];
    CBackgroundPanel m_Title;
    CItemList m_Bar;
    float m_Margin = 0;
    float m_CellWidth = 0;
    float m_CellHeight = 0;
    bool m_bLaidOut = false;
    int32_t m_SelectedCell = -1;
    int32_t m_FirstCell = 0;
    int32_t m_CellsPerPage = int32_t(kColumns * kRows);
    // A copy: the store's rows move when it grows or searches again.
    std::optional<Object_search_group> m_Shown;
    TextId m_Selected = nullptr;
    TextId m_TypePrecise = nullptr;
    CScrollButton m_Up{CScrollButton::up};
    CScrollButton m_Down{CScrollButton::down};
};

}  // namespace zozodi
