#pragma once
// "zozodi.drawer.tracker.brows2D": a track on the map (ItemBrowseDrawer):
// its name, no distance, and a marker that stands nowhere, draws nothing
// and takes no taps until the first tap on the map places it.
#include "zozodi/bookmarks/ItemBrowseDrawer.h"

namespace zozodi {

class CTrackBrowseDrawer : public ItemBrowseDrawer {
    ZOZODI_CLASS(CTrackBrowseDrawer)
public:
    CTrackBrowseDrawer() = default;
    void placeMarker() { m_bPlaced = true; }
    bool markerPlaced() const override { return m_bPlaced; }

protected:
    // No route flags over a track: only the pulsing corners.
    void drawMarker(CGraphContext& gc, const CRectF& clip) override;

private:
    bool m_bPlaced = false;
};

}  // namespace zozodi
