/*
 * Turns a search result into a bookmark and shows it. The place, narrowed to float coordinates, is
 * added to the store, and a show event marked as coming from search then enters the bookmarks root
 * on it.
 */
#include "zozodi/bookmarks/SearchResultBookmarks.h"

#include "platform/log.h"
#include "zozodi/bookmarks/BookmarkEvents.h"
#include "zozodi/bookmarks/CBookmarks.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/ScreenRoots.h"

namespace zozodi {

void SearchResultBookmarks::addAndShow(GeoDegrees place, const CString& name) {
    CBookmarks& store = m_Store ? *m_Store : CBookmarks::instance();
    CRefPtr<CBookmark> bookmark = store.add(RoutePoint{float(place.lat), float(place.lon)}, name);
    // A failed add is logged, and nothing is shown.
    if (!bookmark) {
        platform::log_printf("bookmarks: the search result \"%s\" was not added", name.c_str());
        return;
    }
    CRefPtr<CBookmarkShowOnMapEvent> show(new CBookmarkShowOnMapEvent);
    show->m_Item = bookmark;
    show->m_CameFromSearch = 1;
    postEnterRoot(&CBookmarksRoot::classInfo(), CRefPtr<CEvent>(show.get()));
}

SearchResultBookmarks& search_result_bookmarks() {
    // Never deleted, so the reference stays valid through exit.
    static SearchResultBookmarks* keeper = new SearchResultBookmarks;  // kept to exit: the search may call late
    return *keeper;
}

}  // namespace zozodi
