/*
 * Builds the online submenu's machine. Its first state is a settings list titled T_ID_ONLINE with
 * one entry, T_ID_JAMS, which sends a jam-settings event to its root. Its second is the jam
 * settings page, whose drawer is built by its registered name. The list re-enters itself on
 * activation, Back and deactivation. The jam-settings event moves to the jam page, which re-enters
 * on updates and returns to the list on Back or deactivation.
 */
#include "zozodi/settings/CMenuSubList.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/MainMenuItems.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/online/CJamSettingsMainDrawer.h"
#include "zozodi/online/CJamSettingsMainState.h"
#include "zozodi/online/JamSettingsEvents.h"
#include "zozodi/settings/CSettingsListDrawer.h"
#include "zozodi/settings/CSettingsListState.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMenuSubListRoot, CRootFrame, "zozodi.root.menu_sub_list")
ZOZODI_REGISTER_CLASS(CMenuSubListFSM, CFrameFSM, "zozodi.fsm.menu_sub_list")

void CMenuSubListFSM::getInitialState(CRefPtr<CFSMState>& state) {
    CRefPtr<CSettingsListState> list(new CSettingsListState());
    list->setTitle(CString("T_ID_ONLINE"));
    CRefPtr<CJamSettingsMainState> jams(new CJamSettingsMainState());
    // The list drawer keeps the address of m_Entries, so the vector is cleared and refilled in
    // place before being handed over.
    m_Entries.clear();
    m_Entries.emplace_back(CString("T_ID_JAMS"), CMainMenuItem::sendToRoot, nullptr,
                           CRefPtr<CEvent>(new CJamSettingsEvent()), nullptr, nullptr);
    list->setDrawer(CRefPtr<CDrawer>(new CSettingsListDrawer(&m_Entries)));
    CRefPtr<CDrawer> jamsDrawer;
    assignCast(jamsDrawer, BuildByName("zozodi.drawer.jamsettings.main"));
    jams->setDrawer(jamsDrawer);
    const CRefPtr<CFSMState> L(list.get()), J(jams.get());
    addTransition(L, &CActivateRootEvent::classInfo(), L);
    addTransition(L, &CSettingsBackEvent::classInfo(), L);
    addTransition(L, &CDeactivateRootEvent::classInfo(), L);
    addTransition(L, &CJamSettingsEvent::classInfo(), J);
    addTransition(J, &CSettingsBackEvent::classInfo(), L);
    addTransition(J, &CJamSettingsUpdateEvent::classInfo(), J);
    addTransition(J, &CJamLightUpdateEvent::classInfo(), J);
    addTransition(J, &CDeactivateRootEvent::classInfo(), L);
    // The list is the starting state, so activation always begins there.
    state = L;
}

}  // namespace zozodi
