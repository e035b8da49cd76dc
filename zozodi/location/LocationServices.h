#pragma once
// Connects a location manager to the layers below it, which cannot call up
// into this one: the device configuration's slot that initialises it, the
// exit step that stops its provider and the trip statistics' worker before
// the program waits for its threads, and the wake-lock thread's source of the last movement.
#include "zozodi/location/CLocationManager.h"

namespace zozodi {

void installLocationServices(CLocationManager& manager = CLocationManager::instance());

}  // namespace zozodi
