#pragma once
// The two rename pages: "zozodi.frame.state.bookmark.edit" with
// "zozodi.drawer.bookmark.edit" renames a bookmark (its store keeps the
// list in name order) and also takes the device's keys; and
// "zozodi.frame.state.tracker.edit" with "zozodi.drawer.tracker.edit"
// renames a track, by the on-screen keyboard only.
#include "zozodi/bookmarks/CBookmark.h"
#include "zozodi/bookmarks/CBookmarks.h"
#include "zozodi/bookmarks/CTrack.h"
#include "zozodi/bookmarks/CTrackRecorder.h"
#include "zozodi/bookmarks/NameEditState.h"

namespace zozodi {

class CBookmarkEditDrawer : public NameEditDrawer {
    ZOZODI_CLASS(CBookmarkEditDrawer)
};

class CTrackerEditDrawer : public NameEditDrawer {
    ZOZODI_CLASS(CTrackerEditDrawer)
};

class CBookmarkEditState : public NameEditState {
    ZOZODI_CLASS(CBookmarkEditState)
public:
    // The device's cursor keys.
    static constexpr int32_t kKeyLeft = 14;
    static constexpr int32_t kKeyRight = 16;

    // With its drawer.
    CBookmarkEditState();
    // The store the names go to (the program's unless a test gives its own).
    void setStore(CBookmarks* store) { m_Store = store; }
    bool onKey(int32_t action, int32_t kind, int32_t code) override;
    NameEditDrawer* editDrawer() const override;
    const CRefPtr<CBookmark>& bookmark() const { return m_Bookmark; }

protected:
    bool takeItem(CEvent* event, CString& name) override;
    void storeName(const CString& name) override;

private:
    CBookmarks* m_Store = nullptr;
    CRefPtr<CBookmark> m_Bookmark;
};

class CTrackerEditState : public NameEditState {
    ZOZODI_CLASS(CTrackerEditState)
public:
    CTrackerEditState();
    void setRecorder(CTrackRecorder* recorder) { m_Recorder = recorder; }
    NameEditDrawer* editDrawer() const override;
    const CRefPtr<CTrack>& track() const { return m_Track; }

protected:
    bool takeItem(CEvent* event, CString& name) override;
    void storeName(const CString& name) override;

private:
    CTrackRecorder* m_Recorder = nullptr;
    CRefPtr<CTrack> m_Track;
};

}  // namespace zozodi
