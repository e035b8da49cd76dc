#pragma once
// "zozodi.state.bookmark.browse2D": one bookmark on the map (ItemBrowseState)
// at 1:7500, centred on it, with its pin, its distance from the vehicle, the
// map scaler and the routing context menu, to which the marker is handed.
// A bookmark that the address search has just added returns there with
// Back; one chosen in the list returns to the list.
#include "zozodi/bookmarks/CBookmark.h"
#include "zozodi/bookmarks/CBookmarkBrowseDrawer.h"
#include "zozodi/bookmarks/ItemBrowseState.h"

namespace zozodi {

class CBookmarkBrowseState : public ItemBrowseState {
    ZOZODI_CLASS(CBookmarkBrowseState)
public:
    // With its drawer.
    CBookmarkBrowseState();

    void enter(CRefPtr<CEvent>& event) override;

    // Metres from the vehicle to a place in degrees; 0 while no position
    // is known.
    double distanceToBookmark(double lat, double lon) const;
    const CRefPtr<CBookmark>& bookmark() const { return m_Bookmark; }
    bool cameFromSearch() const { return m_bCameFromSearch; }
    CBookmarkBrowseDrawer* drawer() const;
    MapBrowseDrawer* browseDrawer() const override;

protected:
    void onBack() override;
    void onMapTap(CPointF point) override;
    void postEdit() override;
    void postDelete() override;

private:
    CRefPtr<CBookmark> m_Bookmark;
    bool m_bCameFromSearch = false;
};

}  // namespace zozodi
