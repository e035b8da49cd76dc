#pragma once
// The catalogue behind the settings screen's list of further pages, built
// once on first use. Pages are named by their class records; a page whose
// classes are not in the program (or not in a test's class source) is left
// out, so no entry opens an empty page.
#include <functional>

#include "zozodi/framework/CClassInfo.h"
#include "zozodi/settings/CSettingsListItem.h"

namespace zozodi {

// Looks a class up by its key; null when there is none.
using SettingsClassSource = std::function<const CClassInfo*(const char* key)>;

// Where the catalogue and the settings machine look classes up: the
// registry, unless a test installs its own (null puts the registry back).
const SettingsClassSource& settings_class_source();
void set_settings_class_source(SettingsClassSource source);

CSettingsListItems& settings_pages();
// Clears `pages` and appends the entries whose classes exist, in order.
void build_settings_pages(CSettingsListItems& pages);

}  // namespace zozodi
