#pragma once
// The settings screen ("zozodi.root.settings.main" with
// "zozodi.fsm.settings.main"): one machine shows the main page, the pages
// its buttons open (languages, traffic, route), the list of further pages
// and each of them, the apply page and the closing page over the hazed map.
// When the root stops being current the machine returns to the main page
// from wherever it is, so the next visit starts there.
#include <cstddef>

#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CSettingsRoot : public CRootFrame {
    ZOZODI_CLASS(CSettingsRoot)
};

class CSettingsFSM : public CFrameFSM {
    ZOZODI_CLASS(CSettingsFSM)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override;
    void handle(CRefPtr<CEvent>& event) override;

private:
    // The caption path's depth under the main page's caption while the root
    // is current; a page that pushed its caption and was left by the root's
    // deactivation gets its caption taken off down to it.
    size_t m_CaptionBase = 0;
    bool m_Shown = false;
};

}  // namespace zozodi
