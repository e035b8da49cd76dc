/*
 * Shows one bookmark on the map: enter() takes it from a show-on-map event, fills the drawer with
 * its name, distance and pin, and centres the map on it. It remembers whether the event came from
 * the address search, so that onBack() leaves to the root instead of returning to the list. Edit
 * and delete post new events that carry the bookmark held here.
 */
#include "zozodi/bookmarks/CBookmarkBrowseState.h"

#include "platform/log.h"
#include "zozodi/bookmarks/BookmarkEvents.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/route/COnMapCursorEvent.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CBookmarkBrowseState, CFrameState, "zozodi.state.bookmark.browse2D")

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

}  // namespace

CBookmarkBrowseState::CBookmarkBrowseState() { setDrawer(CRefPtr<CDrawer>(new CBookmarkBrowseDrawer)); }

CBookmarkBrowseDrawer* CBookmarkBrowseState::drawer() const {
    return queryAs<CBookmarkBrowseDrawer>(getStateDrawer().get());
}

MapBrowseDrawer* CBookmarkBrowseState::browseDrawer() const { return drawer(); }

double CBookmarkBrowseState::distanceToBookmark(double lat, double lon) const {
    // distanceToPoint takes radians, so the degrees are converted first; for example, 45 degrees
    // becomes about 0.785.
    return distanceToPoint(lat * kDegree, lon * kDegree);
}

void CBookmarkBrowseState::enter(CRefPtr<CEvent>& event) {
    // Without a view nothing is set up, and finishEnter is not reached either.
    if (!findView()) return;
    CBookmarkBrowseDrawer& d = *drawer();
    takeView();
    // A Back event re-reads the name from the held bookmark, so the name shown follows the store's
    // current one.
    const bool back = queryAs<CSettingsBackEvent>(event.get()) != nullptr;
    if (auto* show = queryAs<CBookmarkShowOnMapEvent>(event.get())) {
        m_Bookmark = event_bookmark(show);
        m_bCameFromSearch = show->m_CameFromSearch != 0;
        // A show event without a bookmark leaves the drawer as it was, but still sets the search
        // flag and posts the cursor reset.
        if (m_Bookmark) {
            const double lat = m_Bookmark->lat(), lon = m_Bookmark->lon();
            d.setName(m_Bookmark->name(), true);
            d.setDistance(distanceToBookmark(lat, lon));
            d.setStarPoint(lat, lon);
            centreOn(CMapDataset::degreesToMap(lat, lon), kCloseScale, true);
            platform::log_printf("bookmarks: showing %.6f %.6f at 1:%.0f", lat, lon, double(kCloseScale));
        }
        // The routing context menu forgets any earlier point.
        if (CFrameFSM* machine = owner()) machine->postEvent(CRefPtr<CEvent>(new COnMapCursorEvent(CCursorBox{})));
    } else if (back && m_Bookmark) {
        d.setName(m_Bookmark->name());
    }
    finishEnter(back);
}

void CBookmarkBrowseState::onBack() {
    // Back to the address search, which added the bookmark.
    if (m_bCameFromSearch) {
        postLeaveRoot(CRefPtr<CEvent>());
        return;
    }
    ItemBrowseState::onBack();
}

void CBookmarkBrowseState::onMapTap(CPointF point) {
    // Until the first frame shows, the marker has no map to stand on.
    if (m_bWaiting || drawer()->busy()) return;
    ItemBrowseState::onMapTap(point);
}

void CBookmarkBrowseState::postEdit() {
    CRefPtr<CBookmarkEditEvent> edit(new CBookmarkEditEvent);
    edit->m_Item = m_Bookmark;
    postEvent(CRefPtr<CEvent>(edit.get()));
}

void CBookmarkBrowseState::postDelete() {
    CRefPtr<CBookmarkDeleteEvent> remove(new CBookmarkDeleteEvent);
    remove->m_Item = m_Bookmark;
    postEvent(CRefPtr<CEvent>(remove.get()));
    // The state drops its own reference once the delete is posted; the event still holds the
    // bookmark.
    m_Bookmark.reset();
}

}  // namespace zozodi
