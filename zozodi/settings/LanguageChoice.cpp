/*
 * Thin bridges between the language pages and the loader and string manager: whether the first-run
 * language step is needed, switching the shown language, and storing a chosen index.
 */
#include "zozodi/settings/LanguageChoice.h"

#include "zozodi/settings/CLoaderCEFSM.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/settings/SettingsPageSources.h"

namespace zozodi {

bool show_first_run_languages() { return CLoaderCEFSM::languageStepNeeded(); }

void language_select(int32_t index) { CStrResMgr::instance().setLanguage(index); }

void language_store(int32_t index) {
    // An index outside the string manager's range is dropped, so it is never stored.
    if (index < 0 || index >= CStrResMgr::instance().count()) return;
    settings_page_main_settings().setLanguage(index);
}

}  // namespace zozodi
