#pragma once
// The small events of the map screen's state machine and widgets. Every
// constructor sets the state-machine bit, without which no state machine
// moves; what each makes the screens do belongs to their handlers.
#include <cstdint>

#include "zozodi/framework/CEvent.h"

namespace zozodi {

// "zozodi.event.togglemapmode": made by name only.
class CToggleMapModeEvent : public CEvent {
    ZOZODI_CLASS(CToggleMapModeEvent)
public:
    CToggleMapModeEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.togglenavmode": browse back to navigation.
class CToggleNavModeEvent : public CEvent {
    ZOZODI_CLASS(CToggleNavModeEvent)
public:
    CToggleNavModeEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.day_night_repeater": the periodic day and night check.
class CDayNightRepeaterEvent : public CEvent {
    ZOZODI_CLASS(CDayNightRepeaterEvent)
public:
    CDayNightRepeaterEvent() { m_Flags |= flagStateMachine; }
};

// The one repeater the map screen posts; made on first use, kept to exit.
const CRefPtr<CDayNightRepeaterEvent>& day_night_repeater_event();

// "zozodi.event.pausedispatchgpspos"
class CPauseDispatchGpsPosEvent : public CEvent {
    ZOZODI_CLASS(CPauseDispatchGpsPosEvent)
public:
    CPauseDispatchGpsPosEvent() { m_Flags |= flagStateMachine; }
    uint8_t m_bPause = 0;
};
// The one instance every screen broadcasts to the map roots: 1 pauses the
// map's following of the positions, 0 resumes it.
const CRefPtr<CPauseDispatchGpsPosEvent>& pause_dispatch_gps_pos_event();

// "zozodi.event.repeatzoom"
class CRepeatZoomEvent : public CEvent {
    ZOZODI_CLASS(CRepeatZoomEvent)
public:
    CRepeatZoomEvent() { m_Flags |= flagStateMachine; }
    uint8_t m_bRepeat = 1;
};

// "zozodi.event.toggleautoswitchmap": navigation to browse, with the
// pointer (screen millimetres) and whether it drags. A drag also carries
// the point where it was pressed (negative: not known), so that the map
// moves by the pointer's whole travel, the part before the switch too.
class CToggleAutoSwitchMapEvent : public CEvent {
    ZOZODI_CLASS(CToggleAutoSwitchMapEvent)
public:
    CToggleAutoSwitchMapEvent() { m_Flags |= flagStateMachine; }
    float m_X = 0.0f;
    float m_Y = 0.0f;
    uint8_t m_bDrag = 0;
    float m_PressX = -1.0f;
    float m_PressY = -1.0f;
};
// The one event of its class, posted again at every press.
CRefPtr<CToggleAutoSwitchMapEvent>& toggle_auto_switch_map_event();

// "zozodi.event.set_bookmark": the place (degrees) to bookmark.
class CSetBookmarkEvent : public CEvent {
    ZOZODI_CLASS(CSetBookmarkEvent)
public:
    CSetBookmarkEvent() { m_Flags |= flagStateMachine; }
    CSetBookmarkEvent(float lat, float lon) : CSetBookmarkEvent() {
        m_Lat = lat;
        m_Lon = lon;
    }
    float m_Lat = 0.0f;
    float m_Lon = 0.0f;
};

}  // namespace zozodi
