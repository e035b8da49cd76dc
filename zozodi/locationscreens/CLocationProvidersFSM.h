#pragma once
// "zozodi.fsm.frame.locationproviders": the machine of the location-provider
// frame. Its Check state decides which page the content frame shows each
// time something changes (the root screen activated or left, a provider
// connected, started, stopped or dropped); the List, Settings and Info
// states stand for the page shown and tell that page's own machine when it
// is shown and hidden ("zozodi.event.LocationProviderActivate" /
// "zozodi.event.LocationProviderDeactivate"). Main thread only.
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CCheckLocationProviderState;

class CLocationProvidersFSM : public CFrameFSM {
    ZOZODI_CLASS(CLocationProvidersFSM)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override;

    // The Check state (for tests and the wizard); empty before the start.
    CCheckLocationProviderState* checkState() const { return m_Check.get(); }

private:
    CRefPtr<CCheckLocationProviderState> m_Check;
};

}  // namespace zozodi
