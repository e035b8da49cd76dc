#pragma once
// The one "zozodi.event.pausedispatchgpspos" that screens over the map post:
// 1 while they are shown (the map stops following the position), 0 when
// they go.
#include "zozodi/mapscreen/MapScreenEvents.h"

namespace zozodi {

// Sets the flag and posts the event, without dispatching it, to the map
// screen's roots: the current one when nothing is stacked, else the
// stacked ones.
void post_pause_dispatch_gps_pos(bool pause);

}  // namespace zozodi
