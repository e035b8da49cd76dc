#pragma once
// The events between the location-provider frame and the pages it shows:
// a provider was connected from the list, and a page is now shown or is
// being hidden. State-machine events without fields; a new one is made for
// every use.
#include "zozodi/framework/CEvent.h"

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

}  // namespace zozodi
