/*
 * Keeps one pause event for all list screens, built on the first call and handed out by shared
 * reference.
 */
#include "zozodi/bookmarks/ListScreenEvents.h"

namespace zozodi {

CRefPtr<CPauseDispatchGpsPosEvent> pause_dispatch_gps_pos_event() {
    CPauseDispatchGpsPosEvent::classInfo();  // outlives the instance
    static const CRefPtr<CPauseDispatchGpsPosEvent> instance(new CPauseDispatchGpsPosEvent());
    return instance;
}

}  // namespace zozodi
