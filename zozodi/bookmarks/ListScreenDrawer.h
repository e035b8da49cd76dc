#pragma once
// The page of the bookmark and track lists: a title strip, the list of the
// page, the two scroll buttons over the list's right end, and the button
// bar. The layout comes from the rectangle of the first draw and is kept.
// The list itself (its rows and model) is the derived drawer's.
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CListLayout.h"
#include "zozodi/framework/CScrollButton.h"

namespace zozodi {

class ListScreenDrawer : public CDrawer {
public:
    // The areas in the order a point is tested (the first that holds it wins).
    enum Area : int32_t { scrollUp = 0, scrollDown = 1, list = 2, title = 3, bar = 4, areaCount = 5 };

    explicit ListScreenDrawer(bool withRecord);

    void draw(const CRectF& rect, CGraphContext& gc) override;

    // Lays out from `rect` once; later calls change nothing.
    void layout(const CRectF& rect);
    bool laidOut() const { return m_LaidOut; }
    const CRectF& area(int32_t index) const { return m_Areas[index]; }
    // The first area holding the point (left edge in, right, top and bottom
    // edges out), or -1.
    int32_t areaAt(CPointF point) const;

    CItemList& buttonBar() { return m_Bar; }
    CScrollButton& scrollButton(int32_t direction) { return direction == 0 ? m_Up : m_Down; }

    // The list's rows.
    virtual CListLayout& listLayout() = 0;
    virtual void drawList(CGraphContext& gc) = 0;

private:
    bool m_LaidOut = false;
    CRectF m_Areas[areaCount];
    CBackgroundPanel m_Title;
    CItemList m_Bar;
    CScrollButton m_Up{CScrollButton::up};
    CScrollButton m_Down{CScrollButton::down};
};

}  // namespace zozodi
