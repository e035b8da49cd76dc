/*
 * Keeps three optional overrides, each an atomic pointer that a test may set, and hands out the
 * installed object or else the process's own. The defaults are the main settings singleton, the
 * profile singleton, and a table of the application's screen functions. Storing null restores the
 * default, since every getter checks for null on each call.
 */
#include "zozodi/settings/SettingsPageSources.h"

#include <atomic>

#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"

namespace zozodi {
namespace {

std::atomic<MainSettings*> g_settings{nullptr};
std::atomic<CProfile*> g_profile{nullptr};
std::atomic<const ScreenDensityAccess*> g_screen{nullptr};

// The default screen access, built from the application's static screen functions.
const ScreenDensityAccess s_appScreen{&CBaseApp::getScreenDiagonalInches, &CBaseApp::getScreenDpiX,
                                      &CBaseApp::getScreenDpiY, &CBaseApp::setScreenDpi};

}  // namespace

MainSettings& settings_page_main_settings() {
    MainSettings* installed = g_settings.load();
    return installed ? *installed : MainSettings::instance();
}

CProfile& settings_page_profile() {
    CProfile* installed = g_profile.load();
    return installed ? *installed : CProfile::instance();
}

const ScreenDensityAccess& settings_page_screen() {
    const ScreenDensityAccess* installed = g_screen.load();
    return installed ? *installed : s_appScreen;
}

void set_settings_page_screen(const ScreenDensityAccess* access) { g_screen.store(access); }

void set_settings_page_sources(MainSettings* settings, CProfile* profile) {
    g_settings.store(settings);
    g_profile.store(profile);
}

}  // namespace zozodi
