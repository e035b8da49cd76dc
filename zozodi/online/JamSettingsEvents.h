#pragma once
// The events of the traffic settings page. All three are state-machine
// events.
#include <cstdint>

#include "zozodi/framework/CEvent.h"

namespace zozodi {

// "zozodi.event.settings.jams": opens the page inside the settings screen.
class CJamSettingsEvent : public CEvent {
    ZOZODI_CLASS(CJamSettingsEvent)
public:
    CJamSettingsEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.settings.jams.update": option changes fall due. One instance
// serves the whole run (shared()): every change posts it again, so that all
// its queued posts fall due together, 5000 ms after the last change. Each
// flag is 0 or 1 and marks the selector touched since the last apply.
class CJamSettingsUpdateEvent : public CEvent {
    ZOZODI_CLASS(CJamSettingsUpdateEvent)
public:
    CJamSettingsUpdateEvent() { m_Flags |= flagStateMachine; }
    static CJamSettingsUpdateEvent& shared();
    void clearFlags() { regionChanged = freeJamsChanged = periodChanged = 0; }

    uint8_t regionChanged = 0;
    uint8_t freeJamsChanged = 0;
    uint8_t periodChanged = 0;
};

// "zozodi.event.settings.jams.light.update": one step of the traffic
// light's animation.
class CJamLightUpdateEvent : public CEvent {
    ZOZODI_CLASS(CJamLightUpdateEvent)
public:
    CJamLightUpdateEvent() { m_Flags |= flagStateMachine; }
};

}  // namespace zozodi
