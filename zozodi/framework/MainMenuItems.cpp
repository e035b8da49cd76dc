#include "zozodi/framework/MainMenuEntries.h"

#include "zozodi/framework/CSettingsSubmenuEvent.h"

namespace zozodi {

namespace {

CMainMenuEntry enterEntry(const char* textId, const char* rootKey) {
    return CMainMenuEntry{CString(textId), CMainMenuEntry::enterRoot, findClass(rootKey), CRefPtr<CEvent>()};
}

}  // namespace

const std::vector<CMainMenuEntry>& main_menu_entries() {
    static const std::vector<CMainMenuEntry> entries = {
        CMainMenuEntry{CString("T_ID_MAIN_MENU"), CMainMenuEntry::sendToRoot, nullptr,
                       CRefPtr<CEvent>(new CSettingsSubmenuEvent(1, 7))},
        enterEntry("T_ID_SEARCH", "zozodi.root.address_search"),
        enterEntry("T_ID_MAPS", "zozodi.map_open.root"),
        enterEntry("T_ID_TRIP_COMPUTER", "zozodi.root.trip_computer"),
        enterEntry("T_ID_BOOKMARKS", "zozodi.root.bookmarks"),
        enterEntry("T_ID_GPS", "zozodi.root.LocationManagerRoot"),
        enterEntry("T_ID_SETTINGS", "zozodi.root.settings.main"),
        enterEntry("T_ID_ADDRESS", "zozodi.root.address_search"),
    };
    return entries;
}

}  // namespace zozodi
