#include "zozodi/mapscreen/PauseGpsDispatch.h"

#include "navcore/global_object.h"
#include "zozodi/framework/AppRootHelpers.h"

namespace zozodi {

const CRefPtr<CPauseDispatchGpsPosEvent>& pause_dispatch_gps_pos_event() {
    static const CRefPtr<CPauseDispatchGpsPosEvent>* event =
        navcore::kept_global_object(CPauseDispatchGpsPosEvent::classInfo().name,
                                    new CRefPtr<CPauseDispatchGpsPosEvent>(new CPauseDispatchGpsPosEvent));
    return *event;
}
[[maybe_unused]] static const bool s_pauseEventMade = (pause_dispatch_gps_pos_event(), true);

void post_pause_dispatch_gps_pos(bool pause) {
    const CRefPtr<CPauseDispatchGpsPosEvent>& event = pause_dispatch_gps_pos_event();
    event->m_bPause = pause ? 1 : 0;
    broadcast_to_roots(CRefPtr<CEvent>(event.get()), findClass("zozodi.root.navcore"), true);
}

}  // namespace zozodi
