/*
 * Implements the two rename states on top of NameEditState. Each constructor gives the state its
 * own drawer type, and editDrawer finds that drawer again by type. takeItem keeps the item carried
 * by that family's edit event, and storeName renames it in the injected store or in the program's.
 * Only the bookmark state also turns device key events into the same edits that the on-screen
 * keyboard makes.
 */
#include "zozodi/bookmarks/NameEditors.h"

#include "zozodi/bookmarks/BookmarkEvents.h"
#include "zozodi/framework/CInputEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CBookmarkEditDrawer, CDrawer, "zozodi.drawer.bookmark.edit")
ZOZODI_REGISTER_CLASS(CTrackerEditDrawer, CDrawer, "zozodi.drawer.tracker.edit")
ZOZODI_REGISTER_CLASS(CBookmarkEditState, CFrameState, "zozodi.frame.state.bookmark.edit")
ZOZODI_REGISTER_CLASS(CTrackerEditState, CFrameState, "zozodi.frame.state.tracker.edit")

CBookmarkEditState::CBookmarkEditState() { setDrawer(CRefPtr<CDrawer>(new CBookmarkEditDrawer)); }

// Null when the state's drawer is not a bookmark drawer, which NameEditState treats as having no
// page.
NameEditDrawer* CBookmarkEditState::editDrawer() const { return queryAs<CBookmarkEditDrawer>(getStateDrawer().get()); }

bool CBookmarkEditState::takeItem(CEvent* event, CString& name) {
    auto* edit = queryAs<CBookmarkEditEvent>(event);
    if (!edit) return false;
    m_Bookmark = event_bookmark(edit);
    // An edit event without a bookmark still counts as taken, with an empty name; storeName then
    // does nothing.
    name = m_Bookmark ? m_Bookmark->name() : CString();
    return true;
}

void CBookmarkEditState::storeName(const CString& name) {
    // Renames through the store given by setStore or, when none was given, through the program's
    // instance.
    if (m_Bookmark) (m_Store ? *m_Store : CBookmarks::instance()).rename(m_Bookmark, name);
}

bool CBookmarkEditState::onKey(int32_t action, int32_t kind, int32_t code) {
    NameEditDrawer* d = editDrawer();
    if (!d) return false;
    // Kind 1 carries a character code, which takes the same path as an on-screen key.
    if (kind == 1) {
        onKeyboardChar(uint32_t(code));
        return true;
    }
    // Of the rest, only pressed device keys are handled, and any other code returns false so
    // others can use it.
    if (kind != CKeyboardEvent::kDeviceKey || action != CKeyboardEvent::kActionPressed) return false;
    switch (code) {
        // Returns at once because onKeyboardDelete repaints the text box itself.
        case CKeyboardEvent::keyDelete: onKeyboardDelete(true); return true;
        case kKeyLeft: d->cursorLeft(); break;
        case kKeyRight: d->cursorRight(); break;
        default: return false;
    }
    // Cursor moves never change the text, so the repaint is done here.
    d->repaintArea(NameEditDrawer::textBox);
    return true;
}

CTrackerEditState::CTrackerEditState() { setDrawer(CRefPtr<CDrawer>(new CTrackerEditDrawer)); }

NameEditDrawer* CTrackerEditState::editDrawer() const { return queryAs<CTrackerEditDrawer>(getStateDrawer().get()); }

bool CTrackerEditState::takeItem(CEvent* event, CString& name) {
    auto* edit = queryAs<CTrackerEditEvent>(event);
    if (!edit) return false;
    m_Track = event_track(edit);
    name = m_Track ? m_Track->name() : CString();
    return true;
}

void CTrackerEditState::storeName(const CString& name) {
    // A track taken from an event without one is skipped, like a bookmark.
    if (m_Track) (m_Recorder ? *m_Recorder : CTrackRecorder::instance()).renameTrack(m_Track, name);
}

}  // namespace zozodi
