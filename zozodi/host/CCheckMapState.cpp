#include "navcore/store2/map_host.h"
#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/host/CMapOpenFSM.h"
#include "zozodi/host/MapDamage.h"
#include "zozodi/host/MapOpenEvents.h"
#include "zozodi/host/MapOpenStates.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CCheckMapState, CFrameState, "zozodi.frame.state.check_map")

void CCheckMapState::enter(CRefPtr<CEvent>& event) {
    if (!event || !queryAs<CDeactivateRootEvent>(event.get())) return;
    pop_screen_title();
    if (m_bFirstCheck) pop_screen_title();
}

void CCheckMapState::onReenter(CRefPtr<CEvent>&) {
    auto* fsm = queryAs<CMapOpenFSM>(owner());
    if (!fsm) return;
    // A map refused while in use: its failure shows as an opening's would.
    MapFailure failure;
    if (take_map_failure(failure)) {
        COpenMapEvent& open = open_map_event();
        open.path = failure.path;
        open.refused = true;
        open.refusalCaption = failure.caption;
        open.refusalText = failure.text;
        postEvent(CRefPtr<CEvent>(&open));
        m_bFirstCheck = 0;
        return;
    }
    // Run on every check, so that a stored path that has moved is corrected
    // even when nothing is opened.
    MapSettings* settings = fsm->activeSettings();
    const bool remembered = settings && resolve_remembered_map(*settings, fsm->appDir());
    if (remembered && m_bFirstCheck && navcore::map_opened() == 1) {
        // A remote-control client opened the map before this first check
        // (the map in use is the remembered one): opening it again would
        // close it under the client, with the ids and the route it has.
        // The map screen follows as after an opening (and says when the
        // start is over).
        platform::log_printf("CCheckMapState::reenter(): the remembered map %s is open already",
                             settings->m_Path.get().c_str());
        postChangeRoot(findClass("zozodi.root.navcore"), nullptr);
        m_bFirstCheck = 0;
        return;
    }
    if (remembered && m_bFirstCheck) {
        COpenMapEvent& open = open_map_event();
        open.path = settings->m_Path.get();
        platform::log_printf("CCheckMapState::reenter(): opening the remembered map %s", open.path.c_str());
        postEvent(CRefPtr<CEvent>(&open));
        m_bFirstCheck = 0;
        return;
    }
    // No map opens by itself: the start is over once this screen shows the
    // maps or says that there are none (an opened map's screen says so
    // when it is up).
    signal_app_ready();
    if (fsm->refreshMaps()) {
        CMapFoundEvent& found = map_found_event();
        found.firstRun = m_bFirstCheck;
        postEvent(CRefPtr<CEvent>(&found));
    } else {
        platform::log_printf("CCheckMapState::reenter(): no maps");
        postEvent(CRefPtr<CEvent>(&map_not_found_event()));
    }
    m_bFirstCheck = 0;
}

}  // namespace zozodi
