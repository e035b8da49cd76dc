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

// "zozodi.event.settings.route.update"
class CRouteSettingsUpdateEvent : public CEvent {
    ZOZODI_CLASS(CRouteSettingsUpdateEvent)
public:
    CRouteSettingsUpdateEvent() { m_Flags |= flagStateMachine; }
    uint8_t m_StrategyChanged = 0;
    uint8_t m_OptionChanged = 0;
};

}  // namespace zozodi
