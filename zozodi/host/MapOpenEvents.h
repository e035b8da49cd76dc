#pragma once
// The events of the map-opening screen. The screen posts the same object of
// each class again and again: one process-wide instance per class, made
// before main and kept to exit, whose fields are overwritten before each
// post. All of them carry the state-machine flag.
//
// Every instance is filled and posted on the main thread, except the
// error-open event, which the opening worker fills before it posts it; no
// one else writes it while a worker runs.
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CEvent.h"
#include "zozodi/host/CMapProperties.h"

namespace zozodi {

// "zozodi.event.map_not_found": no map file in the maps folder.
class CMapNotFoundEvent : public CEvent {
    ZOZODI_CLASS(CMapNotFoundEvent)
public:
    CMapNotFoundEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.map_found": show the list of maps.
class CMapFoundEvent : public CEvent {
    ZOZODI_CLASS(CMapFoundEvent)
public:
    CMapFoundEvent() { m_Flags |= flagStateMachine; }
    // The list is the first thing the user sees after the start.
    uint8_t firstRun = 1;
};

// "zozodi.event.map_properties": show the properties page of one map.
class CMapPropertiesEvent : public CEvent {
    ZOZODI_CLASS(CMapPropertiesEvent)
public:
    CMapPropertiesEvent() { m_Flags |= flagStateMachine; }
    uint8_t firstRun = 1;
    // A record of the list page's own copy of the catalogue.
    CMapProperties* map = nullptr;
};

// "zozodi.event.open_map": open the map file at `path`.
class COpenMapEvent : public CEvent {
    ZOZODI_CLASS(COpenMapEvent)
public:
    COpenMapEvent() { m_Flags |= flagStateMachine; }
    CString path;
    // A map refused while in use (found damaged) comes back here with its
    // failure known: the opening reports it at once instead of opening.
    bool refused = false;
    CString refusalCaption;
    CString refusalText;
};

// "zozodi.event.error_open": the opening failed; both texts empty when
// there is nothing more to say than that.
class CErrorOpenEvent : public CEvent {
    ZOZODI_CLASS(CErrorOpenEvent)
public:
    CErrorOpenEvent() { m_Flags |= flagStateMachine; }
    CString caption;
    CString text;
    CString path;  // the map that failed
};

// "zozodi.event.loadingstep": one tick of the loading screen's animation,
// used through its delay and post time.
class CLoadingStepEvent : public CEvent {
    ZOZODI_CLASS(CLoadingStepEvent)
public:
    CLoadingStepEvent() { m_Flags |= flagStateMachine; }
};

// The shared instances.
CMapNotFoundEvent& map_not_found_event();
CMapFoundEvent& map_found_event();
CMapPropertiesEvent& map_properties_event();
COpenMapEvent& open_map_event();
CErrorOpenEvent& error_open_event();
CLoadingStepEvent& loading_step_event();

}  // namespace zozodi
