/*
 * Registers the map screen's seven event classes under their names and makes the two shared
 * events, the day and night repeater and the pause event, during static initialisation.
 */
#include "zozodi/mapscreen/MapScreenEvents.h"

#include "navcore/global_object.h"

namespace zozodi {

// Each line ties a class to its base class and the name string it is registered under.
ZOZODI_REGISTER_CLASS(CToggleMapModeEvent, CEvent, "zozodi.event.togglemapmode")
ZOZODI_REGISTER_CLASS(CToggleNavModeEvent, CEvent, "zozodi.event.togglenavmode")
ZOZODI_REGISTER_CLASS(CDayNightRepeaterEvent, CEvent, "zozodi.event.day_night_repeater")
ZOZODI_REGISTER_CLASS(CPauseDispatchGpsPosEvent, CEvent, "zozodi.event.pausedispatchgpspos")
ZOZODI_REGISTER_CLASS(CRepeatZoomEvent, CEvent, "zozodi.event.repeatzoom")
ZOZODI_REGISTER_CLASS(CToggleAutoSwitchMapEvent, CEvent, "zozodi.event.toggleautoswitchmap")
ZOZODI_REGISTER_CLASS(CSetBookmarkEvent, CEvent, "zozodi.event.set_bookmark")

const CRefPtr<CDayNightRepeaterEvent>& day_night_repeater_event() {
    // Never released: it may still wait in the main queue at exit.
    static const CRefPtr<CDayNightRepeaterEvent>* event = navcore::kept_global_object(
        CDayNightRepeaterEvent::classInfo().name, new CRefPtr<CDayNightRepeaterEvent>(new CDayNightRepeaterEvent));
    return *event;
}
// Calls the getter while this file's statics are set up, so the shared repeater already exists at
// its first post instead of being made then.
[[maybe_unused]] static const bool s_dayNightRepeaterMade = (day_night_repeater_event(), true);

const CRefPtr<CPauseDispatchGpsPosEvent>& pause_dispatch_gps_pos_event() {
    // Never released: a broadcast may leave it in a map root's queue at exit.
    static const CRefPtr<CPauseDispatchGpsPosEvent>* event = navcore::kept_global_object(
        CPauseDispatchGpsPosEvent::classInfo().name,
        new CRefPtr<CPauseDispatchGpsPosEvent>(new CPauseDispatchGpsPosEvent));
    return *event;
}
// The same for the shared pause event.
[[maybe_unused]] static const bool s_pauseDispatchGpsPosMade = (pause_dispatch_gps_pos_event(), true);

}  // namespace zozodi
