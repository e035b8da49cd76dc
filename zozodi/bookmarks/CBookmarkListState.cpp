/*
 * Runs the bookmark list page: the drawer's paged model starts at the store's first bookmark, and
 * paging and row selection go straight to it. A tap on a row posts the shared show-on-map event
 * with that bookmark, and a delete event removes its bookmark from the store.
 */
#include "zozodi/bookmarks/CBookmarkListState.h"

#include "zozodi/bookmarks/BookmarkEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CBookmarkListState, CFrameState, "zozodi.frame.state.bookmark.list")
ZOZODI_REGISTER_CLASS(CBookmarkListDrawer, CDrawer, "zozodi.drawer.bookmark.list")

CBookmarkListState::CBookmarkListState() { setDrawer(CRefPtr<CDrawer>(new CBookmarkListDrawer())); }

void CBookmarkListState::showFirstPage() {
    if (CBookmarkListDrawer* d = drawer()) d->model().setPageStart(store().first());
}

bool CBookmarkListState::deleteItemOf(CEvent* event) {
    auto* remove = queryAs<CBookmarkDeleteEvent>(event);
    if (!remove) return false;
    // A delete event with no bookmark is still claimed as handled.
    if (remove->m_Item) store().remove(remove->m_Item);
    return true;
}

void CBookmarkListState::showItemAt(CPointF point) {
    CBookmarkListDrawer* d = drawer();
    if (!d) return;
    const CRectF& list = d->area(ListScreenDrawer::list);
    CRefPtr<CBookmark> item;
    if (CRectF::contains(list, point.x, point.y)) {
        const int32_t row = d->model().rowAt(point);
        // rowAt may give -1 or a row past the page; only rows within the page are looked up.
        if (row >= 0 && row < CBookmarkPagedList::kRowsPerPage) item = d->model().nodeAtRow(row);
    }
    // Selection is cleared on every tap, also when no bookmark is hit.
    d->model().setSelectedRow(-1);
    if (!item) return;
    // The one shared instance is reused, so each tap overwrites the bookmark it carries.
    CRefPtr<CBookmarkShowOnMapEvent> show = bookmark_show_on_map_event_instance();
    show->m_Item = item;
    postEvent(CRefPtr<CEvent>(show.get()));
}

void CBookmarkListState::pageBack() {
    if (CBookmarkListDrawer* d = drawer()) d->model().prevPage();
}

void CBookmarkListState::pageOn() {
    if (CBookmarkListDrawer* d = drawer()) d->model().nextPage();
}

void CBookmarkListState::setSelectedRow(int32_t row) {
    if (CBookmarkListDrawer* d = drawer()) d->model().setSelectedRow(row);
}

int32_t CBookmarkListState::rowAt(CPointF point) const {
    CBookmarkListDrawer* d = drawer();
    return d ? d->model().rowAt(point) : -1;
}

}  // namespace zozodi
