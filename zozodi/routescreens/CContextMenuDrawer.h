#pragma once
// "zozodi.framedrawer.contextmenu": a vertical list of equal context-menu
// rows, and which row a point hits. The map's context menu and the routing
// context menu use one drawer per menu, and the map's one more for its
// bookmark row. An inactive drawer draws nothing and hits nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/routescreens/CContextMenuItem.h"

namespace zozodi {

class CContextMenuDrawer : public CDrawer {
    ZOZODI_CLASS(CContextMenuDrawer)
public:
    CContextMenuDrawer() = default;
    ~CContextMenuDrawer() override = default;

    // Makes `count` rows laid out top to bottom in `rect`, each
    // rect.height / count tall. Called once, right after construction.
    void setup(const CRectF& rect, int32_t count);
    // Nothing for a row that does not exist.
    void setText(int32_t row, TextId text);
    // The first row whose rectangle holds the point: its left edge belongs
    // to it, its right edge and the borders above and below do not. -1 for
    // none and while inactive.
    int32_t hitTest(CPointF point) const;
    // Moves the highlight to `row` (-1: none), asking for a redraw of the
    // row that lost it and of the one that took it when told to.
    void setHighlight(int32_t row, bool redrawOld, bool redrawNew);
    int32_t highlighted() const { return m_Highlighted; }
    // Asks for no redraw.
    void setActive(bool active) { m_bActive = active; }
    bool isActive() const { return m_bActive; }

    // Every row that meets the context's clip, in row order.
    void draw(const CRectF& rect, CGraphContext& gc) override;

    int32_t rowCount() const { return int32_t(m_Rows.size()); }
    const CContextMenuItem& row(int32_t index) const { return *m_Rows[size_t(index)]; }
    const CRectF& rect() const { return m_Rect; }

private:
    std::vector<std::unique_ptr<CContextMenuItem>> m_Rows;
    CRectF m_Rect;
    int32_t m_Highlighted = -1;
    bool m_bActive = true;
};

}  // namespace zozodi
