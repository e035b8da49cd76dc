/*
 * Shows one track on the map. Entering with a show-on-map event takes the event's track, names the
 * drawer after it and centres the view on the track's box. Coming back from settings only renames
 * the drawer with the kept track. A map tap moves the drawer's marker to the point and marks it
 * placed. Edit and delete post events carrying the current track, and delete also drops the
 * state's own reference to it.
 */
#include "zozodi/bookmarks/CTrackBrowseState.h"

#include "platform/log.h"
#include "zozodi/bookmarks/BookmarkEvents.h"
#include "zozodi/framework/AppEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CTrackBrowseState, CFrameState, "zozodi.state.tracker.browse2D")

CTrackBrowseState::CTrackBrowseState() { setDrawer(CRefPtr<CDrawer>(new CTrackBrowseDrawer)); }

CTrackBrowseDrawer* CTrackBrowseState::drawer() const { return queryAs<CTrackBrowseDrawer>(getStateDrawer().get()); }

MapBrowseDrawer* CTrackBrowseState::browseDrawer() const { return drawer(); }

void CTrackBrowseState::showBox(const MapRect& box) {
    // A track without points has no place to show.
    if (box.empty()) return;
    // The scale that fits the box, widened by kFitMargin; kCloseScale then bounds how close the
    // view may go.
    float scale = kFitMargin * m_View->fitScale({box.minX, box.minY, box.maxX, box.maxY});
    if (scale < kCloseScale) scale = kCloseScale;
    // In 64 bits: the sum of two far-out coordinates does not fit in 32.
    const navcore::Map_point centre{int32_t((int64_t(box.minX) + box.maxX) / 2),
                                    int32_t((int64_t(box.minY) + box.maxY) / 2)};
    centreOn(centre, scale, false);
    platform::log_printf("tracks: showing a box of %d x %d at 1:%.0f", int(int64_t(box.maxX) - box.minX),
                         int(int64_t(box.maxY) - box.minY), double(scale));
}

void CTrackBrowseState::enter(CRefPtr<CEvent>& event) {
    // Without a view, nothing is taken or shown and finishEnter is not called.
    if (!findView()) return;
    CTrackBrowseDrawer& d = *drawer();
    takeView();
    const bool back = queryAs<CSettingsBackEvent>(event.get()) != nullptr;
    if (auto* show = queryAs<CTrackerShowOnMapEvent>(event.get())) {
        // A show event without a track leaves m_Track null, and the drawer keeps its old name.
        m_Track = event_track(show);
        if (m_Track) {
            d.setName(m_Track->name());
            showBox(m_Track->info().box);
        }
    } else if (back && m_Track) {
        d.setName(m_Track->name());
    }
    finishEnter(back);
}

void CTrackBrowseState::onMapTap(CPointF point) {
    CTrackBrowseDrawer& d = *drawer();
    d.moveMarkerTo(point, true);
    d.placeMarker();
}

void CTrackBrowseState::postEdit() {
    CRefPtr<CTrackerEditEvent> edit(new CTrackerEditEvent);
    edit->m_Item = m_Track;
    postEvent(CRefPtr<CEvent>(edit.get()));
}

void CTrackBrowseState::postDelete() {
    CRefPtr<CTrackerDeleteEvent> remove(new CTrackerDeleteEvent);
    remove->m_Item = m_Track;
    postEvent(CRefPtr<CEvent>(remove.get()));
    // After posting, the state no longer holds the track, so a later edit or delete posts a null
    // item.
    m_Track.reset();
}

}  // namespace zozodi
