/*
 * Fills in the two item-screen machines. makePage builds each page when asked, and itemEvents
 * names the event classes for show on map, edit and delete. The setters pass a test's store or
 * recorder to the pages that use it. Any page other than list, browse and edit becomes a keyboard
 * languages page.
 */
#include "zozodi/bookmarks/ScreenMachines.h"

#include "zozodi/bookmarks/BookmarkEvents.h"
#include "zozodi/bookmarks/CBookmarkBrowseState.h"
#include "zozodi/bookmarks/CBookmarkListState.h"
#include "zozodi/bookmarks/CTrackBrowseState.h"
#include "zozodi/bookmarks/CTrackerListState.h"
#include "zozodi/bookmarks/NameEditors.h"
#include "zozodi/search/CKeyboardLanguagesScreen.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CBookmarksFSM, CFrameFSM, "zozodi.fsm.bookmarks")
ZOZODI_REGISTER_CLASS(CTrackerFSM, CFrameFSM, "zozodi.fsm.tracker")

namespace {

// Each machine has a languages page of its own.
CRefPtr<CFrameState> languagesPage() {
    // Builds a new state and drawer on each call, so the two machines never share a languages
    // page.
    CRefPtr<CFrameState> page(new CKeyboardLanguagesState);
    page->setDrawer(CRefPtr<CDrawer>(new CKeyboardLanguagesDrawer));
    return page;
}

}  // namespace

CRefPtr<CFrameState> CBookmarksFSM::makePage(Page p) {
    switch (p) {
        case list: return CRefPtr<CFrameState>(new CBookmarkListState);
        case browse: return CRefPtr<CFrameState>(new CBookmarkBrowseState);
        case edit: return CRefPtr<CFrameState>(new CBookmarkEditState);
        // Covers the languages page and any other Page value.
        default: return languagesPage();
    }
}

ItemScreensFSM::ItemEvents CBookmarksFSM::itemEvents() const {
    // Both machines list their family's events in the same order: show on map, edit, delete.
    return {&CBookmarkShowOnMapEvent::classInfo, &CBookmarkEditEvent::classInfo, &CBookmarkDeleteEvent::classInfo};
}

void CBookmarksFSM::setStore(CBookmarks* store) {
    // A page that queryAs cannot take as the expected type, null included, is skipped.
    if (auto* l = queryAs<CBookmarkListState>(page(list))) l->setStore(store);
    // The rename page needs the same store as the list, so names it stores appear in that list.
    if (auto* e = queryAs<CBookmarkEditState>(page(edit))) e->setStore(store);
}

CRefPtr<CFrameState> CTrackerFSM::makePage(Page p) {
    switch (p) {
        case list: return CRefPtr<CFrameState>(new CTrackerListState);
        case browse: return CRefPtr<CFrameState>(new CTrackBrowseState);
        case edit: return CRefPtr<CFrameState>(new CTrackerEditState);
        default: return languagesPage();
    }
}

ItemScreensFSM::ItemEvents CTrackerFSM::itemEvents() const {
    return {&CTrackerShowOnMapEvent::classInfo, &CTrackerEditEvent::classInfo, &CTrackerDeleteEvent::classInfo};
}

void CTrackerFSM::setRecorder(CTrackRecorder* recorder) {
    // Same as setStore: the list and the rename page share the recorder.
    if (auto* l = queryAs<CTrackerListState>(page(list))) l->setRecorder(recorder);
    if (auto* e = queryAs<CTrackerEditState>(page(edit))) e->setRecorder(recorder);
}

}  // namespace zozodi
