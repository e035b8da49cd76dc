/*
 * The one shared event object is reused: its flag is overwritten in place before each broadcast to
 * the roots of the navcore class.
 */
#include "zozodi/mapscreen/PauseGpsDispatch.h"

#include "zozodi/framework/AppRootHelpers.h"

namespace zozodi {

void post_pause_dispatch_gps_pos(bool pause) {
    const CRefPtr<CPauseDispatchGpsPosEvent>& event = pause_dispatch_gps_pos_event();
    event->m_bPause = pause ? 1 : 0;
    broadcast_to_roots(CRefPtr<CEvent>(event.get()), findClass("zozodi.root.navcore"), true);
}

}  // namespace zozodi
