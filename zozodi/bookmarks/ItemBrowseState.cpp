/*
 * Enters the item's map page and turns taps on the drawer's regions into the item's events. A
 * press on Delete only shows the button pressed; the release posts.
 */
#include "zozodi/bookmarks/ItemBrowseState.h"

namespace zozodi {

ItemBrowseDrawer* ItemBrowseState::itemDrawer() const { return static_cast<ItemBrowseDrawer*>(browseDrawer()); }

void ItemBrowseState::finishEnter(bool back) {
    ItemBrowseDrawer& d = *itemDrawer();
    if (back) {
        showMapPanels(true, true);
        d.showMarker(true);
        // The view stayed flat while the name was edited.
        requestRender();
    } else {
        // Entering afresh points the view north and waits for the first frame. Either way the
        // drawer's timer starts.
        m_View->setHeading(0);
        startWaiting();
    }
    d.startTimer();
}

void ItemBrowseState::onPressRegion(int32_t region) {
    if (region == ItemBrowseDrawer::deleteButton) itemDrawer()->setDeletePressed(true);
}

void ItemBrowseState::onReleaseRegion(int32_t region, CPointF) {
    if (region == ItemBrowseDrawer::nameArea) {
        postEdit();
    } else if (region == ItemBrowseDrawer::deleteButton) {
        postDelete();
        itemDrawer()->setDeletePressed(false);
    }
}

}  // namespace zozodi
