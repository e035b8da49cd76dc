#pragma once
// "zozodi.map_open.drawer": the list page of the map-opening screen. One
// row per map (name, coverage, supplier and release date), a page of rows
// at a time with two page buttons when the list is longer than a page, and
// a bar with Back (Exit in first-run mode) and To map. It keeps its own
// copy of the catalogue's list; the page and the pressed row stay while the
// list's first map stays the same.
//
// The layout is made at the first draw from the rectangle drawn into and
// never changes afterwards; so is the choice whether there are page
// buttons. Points are in a region when left <= x < right and top < y <
// bottom.
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CScrollButton.h"
#include "zozodi/host/CMapList.h"

namespace zozodi {

class CMapOpenDrawer : public CDrawer {
    ZOZODI_CLASS(CMapOpenDrawer)
public:
    enum Region : int32_t { none = -1, listRegion = 0, titleRegion, barRegion, pageUpRegion, pageDownRegion };
    enum BarItem : int32_t { backItem = 0, toMapItem = 1 };

    void draw(const CRectF& rect, CGraphContext& gc) override;

    // Keeps the page and the pressed row when both lists start with the
    // same map (same path, byte for byte); otherwise back to the first page.
    void setMaps(const CMapList& maps);
    CMapList& maps() { return m_Maps; }
    void setFirstRun(bool firstRun) { m_bFirstRun = firstRun ? 1 : 0; }
    bool firstRun() const { return m_bFirstRun != 0; }

    int32_t hitTest(CPointF point) const;
    // Marks the row under a point of the list area (also in the gap below
    // a row, and past the last map).
    void pressAt(CPointF point);
    // -1 clears without a repaint; otherwise the old and new rows repaint.
    void setPressedRow(int32_t index);
    // The pressed row's map when the point lies on that row.
    bool rowAt(CPointF point, CMapProperties*& map);
    void pageUp();
    void pageDown();
    // The list area grown by the thick line width: what paging repaints.
    void requestListRedraw() const;

    bool laidOut() const { return m_bLaidOut != 0; }
    bool scrolls() const { return m_bScroll != 0; }
    uint32_t rowsPerPage() const { return m_RowsPerPage; }
    uint32_t firstRow() const { return m_FirstRow; }
    int32_t pressedRow() const { return m_PressedRow; }
    const CRectF& listRect() const { return m_ListRect; }
    const CRectF& barRect() const { return m_BarRect; }
    const CRectF& pageUpRect() const { return m_PageUpRect; }
    const CRectF& pageDownRect() const { return m_PageDownRect; }
    // The rectangle of a row position on the page (0 .. rows per page - 1).
    CRectF rowRect(uint32_t position) const;
    CItemList& bar() { return m_Bar; }
    CScrollButton& pageButton(bool down) { return down ? m_PageDown : m_PageUp; }

private:
    void layout(const CRectF& rect);
    void drawRow(CGraphContext& gc, const CRectF& rect, const CString& line1, const CString& line2,
                 const CString& line3, bool pressed, int style) const;
    void requestRowRedraw(int32_t index) const;

    CMapList m_Maps;
    CScrollButton m_PageUp{CScrollButton::up};
    CScrollButton m_PageDown{CScrollButton::down};
    CRectF m_ListRect, m_TitleRect, m_BarRect, m_PageUpRect, m_PageDownRect;
    float m_RowWidth = 0;
    float m_RowHeight = 0;
    uint8_t m_bLaidOut = 0;
    uint8_t m_bScroll = 0;
    int32_t m_PressedRow = -1;
    CItemList m_Bar;
    CBackgroundPanel m_Panel;
    float m_Gap = 0;
    uint32_t m_FirstRow = 0;
    uint32_t m_RowsPerPage = 4;
    uint8_t m_bFirstRun = 1;
};

// The hit rule of the map-opening pages: the left edge belongs to the
// rectangle, the top edge does not.
bool page_rect_contains(const CRectF& rect, CPointF point);

}  // namespace zozodi
