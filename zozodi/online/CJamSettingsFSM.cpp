/*
 * Runs the traffic settings screen as a one-state frame machine whose state is a page drawn by the
 * jam settings drawer. A back event leaves the root instead of reaching the state's transitions.
 * attachToRoot installs the back handler after the base attach, and detachFromRoot removes it
 * before the base detach, so the handler is installed only while attached.
 */
#include "zozodi/online/CJamSettingsFSM.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/online/CJamSettingsMainDrawer.h"
#include "zozodi/online/CJamSettingsMainState.h"
#include "zozodi/online/JamSettingsEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CJamSettingsFSM, CFrameFSM, "zozodi.fsm.jam_settings")

namespace {

// One static array serves both install and uninstall, so both calls get the same class list.
const CClassInfo* const* backClass() {
    static const CClassInfo* const classes[] = {&CSettingsBackEvent::classInfo()};
    return classes;
}

}  // namespace

void CJamSettingsFSM::handle(CRefPtr<CEvent>& event) {
    // The back event is consumed here and never reaches the base machine's transitions.
    if (event && queryAs<CSettingsBackEvent>(event.get())) {
        postLeaveRoot(CRefPtr<CEvent>());
        return;
    }
    CFrameFSM::handle(event);
}

void CJamSettingsFSM::getInitialState(CRefPtr<CFSMState>& state) {
    CRefPtr<CJamSettingsMainState> page(new CJamSettingsMainState());
    CRefPtr<CDrawer> drawer;
    assignCast(drawer, BuildByName("zozodi.drawer.jamsettings.main"));
    page->setDrawer(drawer);
    const CRefPtr<CFSMState> main(page.get());
    // Each of these events leads from the page back to itself, so the page is re-entered and
    // redrawn with fresh data.
    for (const CClassInfo* event : {&CActivateRootEvent::classInfo(), &CJamLightUpdateEvent::classInfo(),
                                    &CJamSettingsUpdateEvent::classInfo(), &CDeactivateRootEvent::classInfo()})
        addTransition(main, event, main);
    state = main;
}

void CJamSettingsFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    if (root) root->queue().installHandler(CRefPtr<CEventHandler>(this), 1, backClass());
}

void CJamSettingsFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    if (root) root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), 1, backClass());
    CFrameFSM::detachFromRoot(root);
}

}  // namespace zozodi
