/*
 * Supplies the start-up wizard's table of steps and the predicates that decide whether each step's
 * page is shown. Each row pairs a predicate with functions that give the page's state and drawer
 * classes, resolved lazily so a missing class only empties its row. The table and the links record
 * are statics made on first use, which tests may edit and must restore.
 */
#include "zozodi/settings/WizardSteps.h"

#include "platform/log.h"
#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/framework/CDeviceInfo.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/locationscreens/CLocationProviderFrame.h"
#include "zozodi/locationscreens/GpsTimeSyncPage.h"
#include "zozodi/settings/CDeviceSelectPage.h"
#include "zozodi/settings/CLocationWizardPage.h"
#include "zozodi/settings/CScreenSizePage.h"
#include "zozodi/settings/SettingsPageSources.h"
#include "zozodi/settings/WizardPageLinks.h"

namespace zozodi {

WizardPageLinks& wizard_page_links() {
    // Defaults to the time-sync state record and the location screens' provider frame factory;
    // tests overwrite fields of this static.
    static WizardPageLinks links{&CGpsTimeSyncState::classInfo(), createLocationProviderFrame};
    return links;
}

bool needsDeviceSelection() {
    if (!CDeviceConfig::hasInstance() || CDeviceConfig::getInstance().getDeviceNames().size() == 0) return false;
    return !MainSettings::instance().existsInProfile();
}

bool needsScreenSize() {
    CDeviceInfo& info = CDeviceInfo::instance();
    const float dpiX = float(info.m_DpiX.get());
    const float dpiY = float(info.m_DpiY.get());
    // Either density not positive, for example dpiX 160 and dpiY 0, means the screen size page is
    // shown.
    if (dpiX > 0 && dpiY > 0) {
        // Asking the predicate applies the stored densities as a side effect, even though the step
        // is then skipped.
        settings_page_screen().setDpi(dpiX, dpiY);
        return false;
    }
    return true;
}

bool needsTimeZone() { return !MainSettings::instance().hasTimeZoneName(); }

bool needsLocationProvider() { return !CLocationManager::instance().isRunning(); }

std::vector<CWizardStep> default_wizard_steps() {
    return {
        {needsDeviceSelection, [] { return &CDeviceSelectState::classInfo(); },
         [] { return &CDeviceSelectDrawer::classInfo(); }, nullptr},
        {needsScreenSize, [] { return &CScreenSizeState::classInfo(); }, [] { return &CScreenSizeDrawer::classInfo(); },
         nullptr},
        {needsTimeZone, [] { return wizard_page_links().timeZoneState; },
         [] { return findClass("zozodi.drawer.settings.gpstimesync"); }, nullptr},
        {needsLocationProvider, [] { return &CLocationWizardState::classInfo(); },
         [] { return &CLocationWizardDrawer::classInfo(); }, nullptr},
    };
}

std::vector<CWizardStep>& wizard_steps() {
    // Copied from the defaults once; edits by tests persist until restored, and
    // default_wizard_steps gives a fresh table for that.
    static std::vector<CWizardStep> steps = default_wizard_steps();
    return steps;
}

}  // namespace zozodi
