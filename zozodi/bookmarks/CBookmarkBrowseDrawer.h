#pragma once
// "zozodi.drawer.bookmark.brows2D": a bookmark on the map (ItemBrowseDrawer)
// with its distance in the strip and its pin, a star marker, over the map.
#include "zozodi/bookmarks/ItemBrowseDrawer.h"
#include "zozodi/mapscreen/CStarMarker.h"

namespace zozodi {

class CBookmarkBrowseDrawer : public ItemBrowseDrawer {
    ZOZODI_CLASS(CBookmarkBrowseDrawer)
public:
    static constexpr float kStarSide = 10.0f;  // millimetres

    CBookmarkBrowseDrawer();
    // The pin at a place in degrees, shown.
    void setStarPoint(double lat, double lon);
    const CStarMarker& star() const { return m_Star; }

protected:
    bool showsDistance() const override { return true; }
    void drawMarker(CGraphContext& gc, const CRectF& clip) override;

private:
    CStarMarker m_Star;
};

}  // namespace zozodi
