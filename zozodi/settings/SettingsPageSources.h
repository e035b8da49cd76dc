#pragma once
// The settings records and the store the settings pages work on: the
// process's, unless a test installs its own.
namespace zozodi {

class CProfile;
class MainSettings;

MainSettings& settings_page_main_settings();
// Where the pages save and what a reset deletes.
CProfile& settings_page_profile();
// The screen's density as the settings pages see and change it: the
// application's unless a test installs its own.
struct ScreenDensityAccess {
    float (*diagonalInches)();
    float (*dpiX)();
    float (*dpiY)();
    void (*setDpi)(float dpiX, float dpiY);
};
const ScreenDensityAccess& settings_page_screen();
void set_settings_page_screen(const ScreenDensityAccess* access);

// Null arguments give back the process's own. Install before the pages are
// built and remove after they are gone.
void set_settings_page_sources(MainSettings* settings, CProfile* profile);

}  // namespace zozodi
