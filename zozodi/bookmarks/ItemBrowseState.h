#pragma once
// The state of a bookmark or a track on the map (MapBrowseState): a tap on
// the name posts the item's edit event, Delete its delete event (the list
// deletes the item) and lets go of the item. Suspending and resuming the
// root change nothing: the page keeps its timer and its hold on the view
// until it is left.
#include <cstdint>

#include "zozodi/bookmarks/ItemBrowseDrawer.h"
#include "zozodi/search/MapBrowseState.h"

namespace zozodi {

class ItemBrowseState : public MapBrowseState {
public:
    void onReenter(CRefPtr<CEvent>& /*event*/) override {}
    ItemBrowseDrawer* itemDrawer() const;

protected:
    // The item's edit and delete events; the delete lets go of the item.
    virtual void postEdit() = 0;
    virtual void postDelete() = 0;
    // Entering with "zozodi.event.settings.back" (back from renaming) or
    // any other event: the panels come back (renaming took them away), or
    // the page waits for its first frame.
    void finishEnter(bool back);
    void onPressRegion(int32_t region) override;
    void onReleaseRegion(int32_t region, CPointF point) override;
};

}  // namespace zozodi
