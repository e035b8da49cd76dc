#pragma once
// The pages of the start-up wizard between its first and last page, in the
// order they are shown. A row's page is shown when its predicate says the
// device still needs it; the predicates are asked once per start, in row
// order, while the loader machine is built.
//
// Rows hold class records, not keys: the device page and the time-zone page
// carry keys that other classes found by name hold.
#include <vector>

#include "zozodi/framework/CClassInfo.h"

namespace zozodi {

struct CWizardStep {
    bool (*predicate)();
    // Either may answer null (its classes are not in the program): the row
    // adds nothing.
    const CClassInfo* (*stateClass)();
    const CClassInfo* (*drawerClass)();
    // An event on which the page is re-entered; null for none.
    const CClassInfo* (*extraEventClass)();
};

// Device selection, screen size, time zone, location provider. Made on first
// use; tests may put rows of their own in and must restore the table.
std::vector<CWizardStep>& wizard_steps();
std::vector<CWizardStep> default_wizard_steps();

// The device database lists devices and the main settings were never stored.
bool needsDeviceSelection();
// False when both stored densities are set: they are applied to the screen
// at once (through the settings pages' screen access).
bool needsScreenSize();
bool needsTimeZone();
bool needsLocationProvider();

}  // namespace zozodi
