#pragma once
// "zozodi.drawer.tracker.list": the track list page (ListScreenDrawer) with
// a page of tracks and the RECORD item in the bar.
#include "zozodi/bookmarks/CTrackPagedList.h"
#include "zozodi/bookmarks/ListScreenDrawer.h"

namespace zozodi {

class CTrackerListDrawer : public ListScreenDrawer {
    ZOZODI_CLASS(CTrackerListDrawer)
public:
    CTrackerListDrawer() : ListScreenDrawer(true) {}
    CListLayout& listLayout() override { return m_List; }
    void drawList(CGraphContext& gc) override { m_List.drawTracks(gc); }
    CTrackPagedList& model() { return m_List; }

private:
    CTrackPagedList m_List;
};

}  // namespace zozodi
