/*
 * Runs the track list screen: it pages, selects and opens rows of the drawer's paged list, and
 * acts on the recorder. A tap on a list row posts a show-on-map event for that row's track, and a
 * delete event removes its track through the recorder. Bar item 2 stops any recording and starts a
 * new one, named after the local time and given one of six colours. After a start, the list goes
 * back to its first page, where the newest track sits, and the list area is redrawn.
 */
#include "zozodi/bookmarks/CTrackerListState.h"

#include "zozodi/bookmarks/BookmarkEvents.h"
#include "zozodi/framework/CBaseApp.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CTrackerListState, CFrameState, "zozodi.frame.state.tracker.list")
ZOZODI_REGISTER_CLASS(CTrackerListDrawer, CDrawer, "zozodi.drawer.tracker.list")

const TrackColour CTrackerListState::kColours[6] = {
    {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},
};

// Seeded from the tick count, so the colour picks differ between runs.
CTrackerListState::CTrackerListState() : m_Random(uint32_t(tick_count_ms())) {
    setDrawer(CRefPtr<CDrawer>(new CTrackerListDrawer()));
}

void CTrackerListState::showFirstPage() {
    if (CTrackerListDrawer* d = drawer()) d->model().setPageStart(recorder().first());
}

bool CTrackerListState::deleteItemOf(CEvent* event) {
    auto* remove = queryAs<CTrackerDeleteEvent>(event);
    if (!remove) return false;
    // A delete event without a track is still consumed, with nothing removed.
    if (remove->m_Item) recorder().deleteTrack(remove->m_Item);
    return true;
}

void CTrackerListState::showItemAt(CPointF point) {
    CTrackerListDrawer* d = drawer();
    if (!d) return;
    const CRectF& list = d->area(ListScreenDrawer::list);
    CRefPtr<CTrack> item;
    if (CRectF::contains(list, point.x, point.y)) {
        const int32_t row = d->model().rowAt(point);
        // A point on the list's bottom edge gives row kRowsPerPage; the range check keeps that
        // from opening the page start.
        if (row >= 0 && row < CTrackPagedList::kRowsPerPage) item = d->model().nodeAtRow(row);
    }
    // The selection is cleared whether or not a track was hit.
    d->model().setSelectedRow(-1);
    if (!item) return;
    CRefPtr<CTrackerShowOnMapEvent> show(new CTrackerShowOnMapEvent());
    show->m_Item = item;
    postEvent(CRefPtr<CEvent>(show.get()));
}

void CTrackerListState::pageBack() {
    if (CTrackerListDrawer* d = drawer()) d->model().prevPage();
}

void CTrackerListState::pageOn() {
    if (CTrackerListDrawer* d = drawer()) d->model().nextPage();
}

void CTrackerListState::setSelectedRow(int32_t row) {
    if (CTrackerListDrawer* d = drawer()) d->model().setSelectedRow(row);
}

int32_t CTrackerListState::rowAt(CPointF point) const {
    CTrackerListDrawer* d = drawer();
    return d ? d->model().rowAt(point) : -1;
}

void CTrackerListState::barItem(int32_t item) {
    // Only item 2 acts here, starting a recording; other items are ignored.
    if (item == 2) startRecording();
}

void CTrackerListState::startRecording() {
    CDateTime now;
    now.setLocalNow();
    CString name;
    // Day/month/year, then the time of day.
    name.format("%02d/%02d/%02d %02d:%02d:%02d", int(now.day), int(now.month), int(now.year), int(now.hour),
                int(now.minute), int(now.second));
    const TrackColour colour = kColours[m_Random() % 6];
    // Stopping first writes any running recording and ends its subscription, as startRecording
    // requires.
    recorder().stopRecording();
    recorder().startRecording(name, colour);
    showFirstPage();
    if (CTrackerListDrawer* d = drawer()) CBaseApp::SetNeedsDisplay(d->area(ListScreenDrawer::list));
}

}  // namespace zozodi
