/*
 * Builds the main menu's entry list once, on the first call, and returns the same vector
 * afterwards.
 */
#include "zozodi/framework/MainMenuItems.h"

#include "zozodi/framework/CSettingsSubmenuEvent.h"

namespace zozodi {

namespace {

// findClass gives null for a root class that is not registered, and that entry then leads nowhere.
CMainMenuItem enterItem(const char* textId, const char* rootKey) {
    return CMainMenuItem{CString(textId), CMainMenuItem::enterRoot, findClass(rootKey), CRefPtr<CEvent>()};
}

}  // namespace

const std::vector<CMainMenuItem>& s_MainMenuItems() {
    // Built on the first call, after registration. The first entry enters no root: it sends a
    // settings submenu event to the current root.
    static const std::vector<CMainMenuItem> entries = {
        CMainMenuItem{CString("T_ID_MAIN_MENU"), CMainMenuItem::sendToRoot, nullptr,
                       CRefPtr<CEvent>(new CSettingsSubmenuEvent(1, 8))},
        enterItem("T_ID_SEARCH", "zozodi.root.address_search"),
        enterItem("T_ID_MAPS", "zozodi.map_open.root"),
        enterItem("T_ID_TRIP_COMPUTER", "zozodi.root.trip_computer"),
        enterItem("T_ID_BOOKMARKS", "zozodi.root.bookmarks"),
        enterItem("T_ID_GPS", "zozodi.root.LocationManagerRoot"),
        enterItem("T_ID_SETTINGS", "zozodi.root.settings.main"),
        enterItem("T_ID_ROUTE", "zozodi.root.route"),
        enterItem("T_ID_ADDRESS", "zozodi.root.address_search"),
    };
    return entries;
}

}  // namespace zozodi
