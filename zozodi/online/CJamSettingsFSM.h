#pragma once
// "zozodi.fsm.jam_settings": the machine of the traffic settings screen
// under its own root "zozodi.root.jam_settings". Its one state is the page
// (CJamSettingsMainState.h), re-entered on the root events and on the
// page's own update and light events; "zozodi.event.settings.back" leaves
// the root.
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CJamSettingsFSM : public CFrameFSM {
    ZOZODI_CLASS(CJamSettingsFSM)
public:
    void handle(CRefPtr<CEvent>& event) override;
    void getInitialState(CRefPtr<CFSMState>& state) override;
    // Also takes "zozodi.event.settings.back" from the root's queue.
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;
};

}  // namespace zozodi
