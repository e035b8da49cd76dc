#pragma once
// The settings records and the store the settings pages work on: the
// process's, unless a test installs its own.
namespace zozodi {

class CProfile;
class MainSettings;

MainSettings& settings_page_main_settings();
// Where the pages save and what a reset deletes.
CProfile& settings_page_profile();
// Null arguments give back the process's own. Install before the pages are
// built and remove after they are gone.
void set_settings_page_sources(MainSettings* settings, CProfile* profile);

}  // namespace zozodi
