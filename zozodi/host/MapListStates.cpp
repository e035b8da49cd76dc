// The list page and the properties page of the map-opening machine.
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/host/CMapOpenDrawer.h"
#include "zozodi/host/CMapOpenFSM.h"
#include "zozodi/host/CMapPropertiesDrawer.h"
#include "zozodi/host/MapOpenEvents.h"
#include "zozodi/host/MapOpenStates.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapFoundState, CFrameState, "zozodi.frame.state.found")
ZOZODI_REGISTER_CLASS(CMapPropertiesState, CFrameState, "zozodi.frame.state.map_properties")

void CMapFoundState::enter(CRefPtr<CEvent>& event) {
    if (auto* found = event ? queryAs<CMapFoundEvent>(event.get()) : nullptr) {
        m_bFirstRun = found->firstRun;
        if (m_bFirstRun) push_screen_title(CString("T_ID_FIRST_RUN"));
        push_screen_title(CString("T_ID_SELECT_MAP"));
    }
    // From the check or back from the properties page.
    CRefPtr<CMapOpenDrawer> drawer;
    assignCast(drawer, getStateDrawer());
    auto* fsm = queryAs<CMapOpenFSM>(owner());
    if (!drawer) return;
    if (fsm) drawer->setMaps(fsm->maps());
    drawer->setFirstRun(m_bFirstRun != 0);
}

bool CMapFoundState::onMouse(int32_t, CPointF) { return false; }

void CMapPropertiesState::enter(CRefPtr<CEvent>& event) {
    auto* chosen = event ? queryAs<CMapPropertiesEvent>(event.get()) : nullptr;
    if (!chosen) return;
    m_pSelectedMap = chosen->map;
    m_bFirstRun = chosen->firstRun;
    CRefPtr<CMapPropertiesDrawer> drawer;
    assignCast(drawer, getStateDrawer());
    if (drawer) {
        drawer->setSelectedMap(m_pSelectedMap);
        drawer->setFirstRun(m_bFirstRun != 0);
    }
    push_screen_title(CString("T_ID_MAP_PROPERTIES"));
}

void CMapPropertiesState::leave(CRefPtr<CEvent>& event) {
    // Opening from the first-run list also takes "T_ID_SELECT_MAP" off.
    if (m_bFirstRun && event && queryAs<COpenMapEvent>(event.get())) pop_screen_title();
    pop_screen_title();
}

bool CMapPropertiesState::onMouse(int32_t, CPointF) { return false; }

}  // namespace zozodi
