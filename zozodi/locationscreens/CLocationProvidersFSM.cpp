/*
 * Builds the provider frame machine's transition table over four states, starting in Check. Every
 * change the frame follows leads back to Check, which moves on to List, Settings or Info through
 * the LPList, LPSettings and LPInfo events. m_Check keeps the Check state so that checkState can
 * return it.
 */
#include "zozodi/locationscreens/CLocationProvidersFSM.h"

#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"
#include "zozodi/locationscreens/LocationProviderStates.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLocationProvidersFSM, CFrameFSM, "zozodi.fsm.frame.locationproviders")

void CLocationProvidersFSM::getInitialState(CRefPtr<CFSMState>& state) {
    m_Check = CRefPtr<CCheckLocationProviderState>(new CCheckLocationProviderState());
    CRefPtr<CFSMState> check(m_Check);
    CRefPtr<CFSMState> list(new CLocationProviderListState());
    CRefPtr<CFSMState> settings(new CLocationProviderSettingsState());
    CRefPtr<CFSMState> info(new CLocationProviderInfoState());
    // Check goes back to itself on root activation, start or uninstall, so those events make it
    // decide again.
    addTransition(check, &CActivateRootEvent::classInfo(), check);
    addTransition(check, &CLPListEvent::classInfo(), list);
    addTransition(check, &CLPSettingsEvent::classInfo(), settings);
    addTransition(check, &CLPInfoEvent::classInfo(), info);
    addTransition(check, &CLPStartEvent::classInfo(), check);
    addTransition(check, &CLPUninstallEvent::classInfo(), check);
    // Each page state returns to Check on the events that can change its page and when the root is
    // left.
    addTransition(list, &CLPInstallEvent::classInfo(), check);
    addTransition(list, &CDeactivateRootEvent::classInfo(), check);
    addTransition(settings, &CLPUninstallEvent::classInfo(), check);
    addTransition(settings, &CLPStartEvent::classInfo(), check);
    addTransition(settings, &CDeactivateRootEvent::classInfo(), check);
    addTransition(info, &CLPStopEvent::classInfo(), check);
    addTransition(info, &CDeactivateRootEvent::classInfo(), check);
    // The machine starts in Check, so its first decision picks the first page.
    state = check;
}

}  // namespace zozodi
