#pragma once
// The main menu's screen: its root ("zozodi.root.mainmenu") and machine
// ("zozodi.fsm.mainmenu"), which has one state, the menu page
// (CMenuListState with CListDrawer). Every root activity event re-enters
// the page.
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CMainMenuRoot : public CRootFrame {
    ZOZODI_CLASS(CMainMenuRoot)
};

class CMainMenuFSM : public CFrameFSM {
    ZOZODI_CLASS(CMainMenuFSM)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override;
};

}  // namespace zozodi
