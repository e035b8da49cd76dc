#pragma once
// The shared events the list screens post to the map screen.
#include "zozodi/mapscreen/MapScreenEvents.h"

namespace zozodi {

// The one "zozodi.event.pausedispatchgpspos" the list screens broadcast;
// made on first use and kept to exit.
CRefPtr<CPauseDispatchGpsPosEvent> pause_dispatch_gps_pos_event();

}  // namespace zozodi
