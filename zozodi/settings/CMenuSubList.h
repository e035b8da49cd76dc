#pragma once
// The online sub-menu ("zozodi.root.menu_sub_list" with
// "zozodi.fsm.menu_sub_list"): a list of settings pages titled "T_ID_ONLINE"
// with one entry, "T_ID_JAMS", which shows the traffic settings page; Back
// there, or the root's deactivation, returns to the list.
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/settings/CSettingsListItem.h"

namespace zozodi {

class CMenuSubListRoot : public CRootFrame {
    ZOZODI_CLASS(CMenuSubListRoot)
};

class CMenuSubListFSM : public CFrameFSM {
    ZOZODI_CLASS(CMenuSubListFSM)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override;
    const CSettingsListItems& entries() const { return m_Entries; }

private:
    CSettingsListItems m_Entries;
};

}  // namespace zozodi
