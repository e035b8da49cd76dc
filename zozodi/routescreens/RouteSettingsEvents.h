#pragma once
// The events of the route settings page: the one that opens it (the route
// menu's Settings enters the settings screen with it) and the page's own
// update, whose bytes say what changed.
#include <cstdint>

#include "zozodi/framework/CEvent.h"

namespace zozodi {

// "zozodi.event.settings.route"
class CRouteSettingsEvent : public CEvent {
    ZOZODI_CLASS(CRouteSettingsEvent)
public:
    CRouteSettingsEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.settings.route.update": one shared instance,
// route_settings_update_event(), whose bytes the page sets and clears.
class CRouteSettingsUpdateEvent : public CEvent {
    ZOZODI_CLASS(CRouteSettingsUpdateEvent)
public:
    CRouteSettingsUpdateEvent() { m_Flags |= flagStateMachine; }
    uint8_t m_StrategyChanged = 0;
    uint8_t m_OptionChanged = 0;
};

const CRefPtr<CEvent>& route_settings_update_event();

}  // namespace zozodi
