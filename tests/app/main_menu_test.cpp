/*
 * Checks the run's main-menu list against a table of nine rows, comparing text id, action, target
 * class and event for each entry in order, then checks the submenu event both as the first entry
 * carries it and as the registry's factory builds it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zozodi/framework/CSettingsSubmenuEvent.h"
#include "zozodi/framework/MainMenuItems.h"

namespace {

using namespace zozodi;

TEST(MainMenu, NineEntriesInTheirOrder) {
    struct Row {
        const char* textId;
        int32_t action;
        const char* target;  // null: none
    };
    const std::vector<Row> rows = {
        {"T_ID_MAIN_MENU", CMainMenuItem::sendToRoot, nullptr},
        {"T_ID_SEARCH", CMainMenuItem::enterRoot, "zozodi.root.address_search"},
        {"T_ID_MAPS", CMainMenuItem::enterRoot, "zozodi.map_open.root"},
        {"T_ID_TRIP_COMPUTER", CMainMenuItem::enterRoot, "zozodi.root.trip_computer"},
        {"T_ID_BOOKMARKS", CMainMenuItem::enterRoot, "zozodi.root.bookmarks"},
        {"T_ID_GPS", CMainMenuItem::enterRoot, "zozodi.root.LocationManagerRoot"},
        {"T_ID_SETTINGS", CMainMenuItem::enterRoot, "zozodi.root.settings.main"},
        {"T_ID_ROUTE", CMainMenuItem::enterRoot, "zozodi.root.route"},
        {"T_ID_ADDRESS", CMainMenuItem::enterRoot, "zozodi.root.address_search"},
    };
    // The list is held by reference; it is checked to be the same object again at the end of the
    // test.
    const std::vector<CMainMenuItem>& entries = s_MainMenuItems();
    ASSERT_EQ(entries.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const CMainMenuItem& e = entries[i];
        EXPECT_EQ(e.textId.str(), rows[i].textId);
        EXPECT_EQ(e.action, rows[i].action) << rows[i].textId;
        // The record of the target's class, null while that class is not registered.
        EXPECT_EQ(e.targetRoot, rows[i].target ? findClass(rows[i].target) : nullptr) << rows[i].textId;
        // Only the first entry, the one sent to the root, carries an event; all the others have
        // none.
        EXPECT_EQ(bool(e.event), i == 0) << rows[i].textId;
    }
    // Registered today: the map-opening screen and the search, bookmark and route roots.
    EXPECT_TRUE(entries[2].targetRoot && entries[1].targetRoot && entries[4].targetRoot && entries[7].targetRoot);

    // queryAs gives null when the event is not a settings-submenu event, which the next assertion
    // stops on.
    auto* submenu = queryAs<CSettingsSubmenuEvent>(entries[0].event.get());
    ASSERT_TRUE(submenu);
    // The first entry's event holds the values 1 and 8, unlike the zero values the factory gives.
    EXPECT_EQ(submenu->m_First, 1);
    EXPECT_EQ(submenu->m_Second, 8);
    EXPECT_TRUE(submenu->isStateMachineEvent());
    // The same list for the whole run.
    EXPECT_EQ(&s_MainMenuItems(), &entries);
}

TEST(MainMenu, TheSubmenuEventsFactoryValues) {
    // Built from the registry key, not by new, so this checks the values the class factory leaves
    // in a fresh instance.
    CRefPtr<CObject> made(findClass("zozodi.event.settings.submenu")->createInstance());
    auto* event = queryAs<CSettingsSubmenuEvent>(made.get());
    ASSERT_TRUE(event);
    EXPECT_EQ(event->m_First, 0);
    EXPECT_EQ(event->m_Second, 0);
    EXPECT_TRUE(event->isStateMachineEvent());
}

}  // namespace
