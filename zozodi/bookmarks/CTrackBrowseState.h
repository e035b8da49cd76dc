#pragma once
// "zozodi.state.tracker.browse2D": one recorded track on the map
// (ItemBrowseState): the view shows the box of its points, 1.2 times the
// scale that fits it and never closer than 1:7500, with the track's name
// and the map scaler. It does not route: a tap on the map only moves the
// marker. A track without points leaves the view where it is.
#include "zozodi/bookmarks/CTrack.h"
#include "zozodi/bookmarks/CTrackBrowseDrawer.h"
#include "zozodi/bookmarks/ItemBrowseState.h"

namespace zozodi {

class CTrackBrowseState : public ItemBrowseState {
    ZOZODI_CLASS(CTrackBrowseState)
public:
    static constexpr float kFitMargin = 1.2f;

    // With its drawer.
    CTrackBrowseState();

    void enter(CRefPtr<CEvent>& event) override;

    const CRefPtr<CTrack>& track() const { return m_Track; }
    CTrackBrowseDrawer* drawer() const;
    MapBrowseDrawer* browseDrawer() const override;

protected:
    bool routes() const override { return false; }
    void onMapTap(CPointF point) override;
    void postEdit() override;
    void postDelete() override;

private:
    void showBox(const MapRect& box);

    CRefPtr<CTrack> m_Track;
};

}  // namespace zozodi
