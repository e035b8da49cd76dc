#pragma once
// The events of the location-provider frame: what the screens that start,
// stop, connect or drop a provider tell it, the frame's own choice of the
// page to show, and what it tells the page it shows. State-machine events;
// a new one is made for every use.
#include <cstdint>

#include "zozodi/framework/CEvent.h"
#include "zozodi/location/CLocationProvider.h"

namespace zozodi {

// "zozodi.event.LPInstall": the user connected a provider from the list.
class CLPInstallEvent : public CEvent {
    ZOZODI_CLASS(CLPInstallEvent)
public:
    CLPInstallEvent() { m_Flags = flagStateMachine; }
};

// "zozodi.event.LocationProviderActivate": the page is now shown.
class CLocationProviderActivateEvent : public CEvent {
    ZOZODI_CLASS(CLocationProviderActivateEvent)
public:
    CLocationProviderActivateEvent() { m_Flags = flagStateMachine; }
};

// "zozodi.event.LocationProviderDeactivate": the page is being hidden.
class CLocationProviderDeactivateEvent : public CEvent {
    ZOZODI_CLASS(CLocationProviderDeactivateEvent)
public:
    CLocationProviderDeactivateEvent() { m_Flags = flagStateMachine; }
};

// "zozodi.event.LPStart": the current provider was started.
class CLPStartEvent : public CEvent {
    ZOZODI_CLASS(CLPStartEvent)
public:
    CLPStartEvent() { m_Flags = flagStateMachine; }
};

// "zozodi.event.LPStop": the current provider was stopped; with
// `restartOnExit` it is started again when the frame is left with nothing
// else chosen.
class CLPStopEvent : public CEvent {
    ZOZODI_CLASS(CLPStopEvent)
public:
    CLPStopEvent() { m_Flags = flagStateMachine; }
    explicit CLPStopEvent(uint8_t restart) : CLPStopEvent() { restartOnExit = restart; }
    uint8_t restartOnExit = 0;
};

// "zozodi.event.LPUninstall": the current provider was dropped; `provider`
// is the one dropped (empty when built without one).
class CLPUninstallEvent : public CEvent {
    ZOZODI_CLASS(CLPUninstallEvent)
public:
    CLPUninstallEvent() { m_Flags = flagStateMachine; }
    explicit CLPUninstallEvent(const CRefPtr<CLocationProvider>& dropped) : CLPUninstallEvent() {
        provider = dropped;
    }
    CRefPtr<CLocationProvider> provider;
};

// "zozodi.event.LPSettings", "zozodi.event.LPList", "zozodi.event.LPInfo":
// the frame's own choice of the page to show.
class CLPSettingsEvent : public CEvent {
    ZOZODI_CLASS(CLPSettingsEvent)
public:
    CLPSettingsEvent() { m_Flags = flagStateMachine; }
};

class CLPListEvent : public CEvent {
    ZOZODI_CLASS(CLPListEvent)
public:
    CLPListEvent() { m_Flags = flagStateMachine; }
};

class CLPInfoEvent : public CEvent {
    ZOZODI_CLASS(CLPInfoEvent)
public:
    CLPInfoEvent() { m_Flags = flagStateMachine; }
};

}  // namespace zozodi
