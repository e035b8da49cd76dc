#include "zozodi/settings/CMainMenuScreen.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CSettingsSubmenuEvent.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/settings/CListDrawer.h"
#include "zozodi/settings/CMenuListState.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMainMenuRoot, CRootFrame, "zozodi.root.mainmenu")
ZOZODI_REGISTER_CLASS(CMainMenuFSM, CFrameFSM, "zozodi.fsm.mainmenu")

void CMainMenuFSM::getInitialState(CRefPtr<CFSMState>& state) {
    CRefPtr<CMenuListState> page(new CMenuListState());
    page->setDrawer(CRefPtr<CDrawer>(new CListDrawer()));
    const CRefPtr<CFSMState> self(page.get());
    // Each reaches the page's reenter. Entering a root from the menu
    // suspends the menu and leaving that root resumes it: for the page they
    // are a deactivation and an activation.
    for (const CClassInfo* key : {&CActivateRootEvent::classInfo(), &CSettingsSubmenuEvent::classInfo(),
                                  &CSettingsBackEvent::classInfo(), &CDeactivateRootEvent::classInfo(),
                                  &CSuspendRootActivityEvent::classInfo(), &CResumeRootActivityEvent::classInfo()})
        addTransition(self, key, self);
    state = self;
}

}  // namespace zozodi
