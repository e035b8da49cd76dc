/*
 * Builds the catalogue of the settings list from class lookups. Each entry either sends its event
 * to the current root to open a state with its drawer, or enters a root class. Keyed lookups go
 * through a replaceable class source that falls back to the class registry, so a test decides
 * which entries appear. The catalogue lives in a static list that is filled on access.
 */
#include "zozodi/settings/SettingsPages.h"

#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/MainMenuItems.h"
#include "zozodi/locationscreens/GpsTimeSyncPage.h"
#include "zozodi/settings/CDeviceSelectPage.h"
#include "zozodi/settings/SettingsEvents.h"

namespace zozodi {

namespace {

// The test-installed source; an empty function means none is installed.
SettingsClassSource& source() {
    static SettingsClassSource classes;
    return classes;
}

// A null key gives null without asking the source; otherwise the installed source or the registry
// answers.
const CClassInfo* lookUp(const char* key) { return key ? settings_class_source()(key) : nullptr; }

// True only when the device database exists and lists at least one device name.
bool anyDevices() { return CDeviceConfig::hasInstance() && CDeviceConfig::getInstance().getDeviceNames().size() > 0; }

}  // namespace

const SettingsClassSource& settings_class_source() {
    static const SettingsClassSource registry = [](const char* key) { return findClass(key); };
    // An empty installed function tests false, so the registry lambda is returned; installing an
    // empty function puts the registry back.
    return source() ? source() : registry;
}

void set_settings_class_source(SettingsClassSource classes) { source() = std::move(classes); }

void build_settings_pages(CSettingsListItems& pages) {
    pages.clear();
    // A page: its state and, where it has one, its drawer must exist.
    auto page = [&](const char* textId, CRefPtr<CEvent> event, const CClassInfo* state, const CClassInfo* drawer,
                    bool hasDrawer) {
        // A missing state, or a missing drawer where one is required, drops the entry; the reset
        // page passes false because it has no drawer.
        if (!state || (hasDrawer && !drawer)) return;
        // Page entries have no target class: sendToRoot delivers the event to whichever root is
        // current.
        pages.emplace_back(CString(textId), CMainMenuItem::sendToRoot, nullptr, std::move(event), state, drawer);
    };
    auto root = [&](const char* textId, const char* rootKey, CRefPtr<CEvent> event) {
        // Root entries carry the root's class as target and no state or drawer; an unknown root
        // key drops the entry.
        if (const CClassInfo* rootClass = lookUp(rootKey))
            pages.emplace_back(CString(textId), CMainMenuItem::enterRoot, rootClass, std::move(event), nullptr, nullptr);
    };
    root("T_ID_AUTO_SCALE", "zozodi.root.autoscale", CRefPtr<CEvent>(new CAutoScaleEvent(1)));
    page("T_ID_SCREEN_SIZE", CRefPtr<CEvent>(new CScreenSizeOpenEvent()), lookUp("zozodi.state.frame.wzd.diagset"),
         lookUp("zozodi.drawer.wzd.diagset"), true);
    // The device page and the time-sync page share their keys with other
    // pages: they are named by their own records.
    if (anyDevices())
        page("T_ID_DEVICE_SELECTION", CRefPtr<CEvent>(new CSelectDeviceOpenEvent()), &CDeviceSelectState::classInfo(),
             &CDeviceSelectDrawer::classInfo(), true);
    // The time-sync state is named directly, but its drawer still goes through the lookup, so the
    // entry drops when that drawer key is unknown.
    page("T_ID_GPS_TIME_SYNC", CRefPtr<CEvent>(new CGpsTimeSyncEvent()), &CGpsTimeSyncState::classInfo(),
         lookUp("zozodi.drawer.settings.gpstimesync"), true);
    page("T_ID_ROUTE_COLOR", CRefPtr<CEvent>(new CRouteColorEvent()), lookUp("zozodi.state.settings.routecolor"),
         lookUp("zozodi.drawer.settings.routecolor"), true);
    page("T_ID_MAP_ICON_SET_SETTINGS", CRefPtr<CEvent>(new CMapIconSetEvent()), lookUp("zozodi.state.settings.mapiconset"),
         lookUp("zozodi.drawer.settings.mapiconset"), true);
    page("T_ID_VOICE_GUIDANCE_SET_SETTINGS", CRefPtr<CEvent>(new CVoiceGuidanceSetEvent()),
         lookUp("zozodi.state.settings.voiceguidanceset"), lookUp("zozodi.drawer.settings.voiceguidanceset"), true);
    page("T_ID_CONNECTION_SETTING", CRefPtr<CEvent>(new CInetConnOpenEvent()), lookUp("zozodi.state.frame.wzd.inetconn"),
         lookUp("zozodi.drawer.wzd.inetconn"), true);
    page("T_ID_RESET_SETTINGS", CRefPtr<CEvent>(new CResetSettingsEvent()), lookUp("zozodi.state.settings.reset"), nullptr,
         false);
    // The online sub-menu's way in.
    root("T_ID_ONLINE", "zozodi.root.menu_sub_list", CRefPtr<CEvent>());
}

CSettingsListItems& settings_pages() {
    static CSettingsListItems pages;
    // Built again whenever the list is empty, so if every lookup fails the build repeats on each
    // call.
    if (pages.empty()) build_settings_pages(pages);
    return pages;
}

}  // namespace zozodi
