#pragma once
// "zozodi.fsm.bookmarks" and "zozodi.fsm.tracker": the machines of the
// bookmark screens and of the track screens (ItemScreensFSM), each with
// pages of its own. The stores are the program's unless a test gives its
// own after the machine has started.
#include "zozodi/bookmarks/CBookmarks.h"
#include "zozodi/bookmarks/CTrackRecorder.h"
#include "zozodi/bookmarks/ItemScreensFSM.h"

namespace zozodi {

class CBookmarksFSM : public ItemScreensFSM {
    ZOZODI_CLASS(CBookmarksFSM)
public:
    // The list and the rename page use `store`.
    void setStore(CBookmarks* store);

protected:
    CRefPtr<CFrameState> makePage(Page page) override;
    ItemEvents itemEvents() const override;
};

class CTrackerFSM : public ItemScreensFSM {
    ZOZODI_CLASS(CTrackerFSM)
public:
    void setRecorder(CTrackRecorder* recorder);

protected:
    CRefPtr<CFrameState> makePage(Page page) override;
    ItemEvents itemEvents() const override;
};

}  // namespace zozodi
