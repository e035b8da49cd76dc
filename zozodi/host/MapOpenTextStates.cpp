// The two text screens of the map-opening machine: no maps, and a failed
// opening.
#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/GenericDrawers.h"
#include "zozodi/host/CMapOpenFSM.h"
#include "zozodi/host/MapOpenEvents.h"
#include "zozodi/host/MapOpenStates.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapNotFoundState, CFrameState, "zozodi.frame.state.not_found")
ZOZODI_REGISTER_CLASS(CErrorOpenState, CFrameState, "zozodi.frame.state.error_open")

namespace {

enum : int32_t { press = 1, release = 2 };

// A press takes the pointer; true when a release follows it, which ends
// the capture.
bool tapped(CFrameState& state, int32_t kind, bool& handled) {
    CRefPtr<CFrame> frame = state.getFrame();
    handled = false;
    if (!frame) return false;
    if (kind == press) {
        frame->captureInput();
        handled = true;
        return false;
    }
    if (kind != release || !frame->isCapturing()) return false;
    frame->releaseInput();
    handled = true;
    return true;
}

}  // namespace

bool CMapNotFoundState::onMouse(int32_t kind, CPointF) {
    bool handled = false;
    if (tapped(*this, kind, handled)) postCloseApp();
    return handled;
}

void CErrorOpenState::enter(CRefPtr<CEvent>& event) {
    // The start is over: the screen waits for the user.
    signal_app_ready();
    auto* error = event ? queryAs<CErrorOpenEvent>(event.get()) : nullptr;
    if (error) forgetIfRemembered(error->path);
    CRefPtr<CTextScreenDrawer> drawer;
    assignCast(drawer, getStateDrawer());
    if (!error || !drawer) return;
    if (!error->caption.empty()) {
        drawer->setCaption(error->caption);
        drawer->setText(error->text);
    } else {
        // An earlier failure may have left its own texts.
        drawer->setCaption(m_DefaultCaption);
        drawer->setText(CString());
    }
}

void CErrorOpenState::forgetIfRemembered(const CString& path) {
    auto* fsm = queryAs<CMapOpenFSM>(owner());
    MapSettings* settings = fsm ? fsm->activeSettings() : nullptr;
    if (path.empty() || !settings || settings->m_Path.get() != path) return;
    // Its record (and the position kept in it) stays for a later opening
    // that works; it is only no longer the map every start opens.
    platform::log_printf("CErrorOpenState::enter(): %s failed; no longer the remembered map", path.c_str());
    settings->m_Active.set(0);
}

bool CErrorOpenState::onMouse(int32_t kind, CPointF) {
    bool handled = false;
    if (!tapped(*this, kind, handled)) return handled;
    auto* fsm = queryAs<CMapOpenFSM>(owner());
    if (!fsm) return handled;
    // The list as after a start without a remembered map: no map is open
    // (the failed opening closed the one before), so it offers Exit rather
    // than the way back to a map.
    if (fsm->refreshMaps()) {
        CMapFoundEvent& found = map_found_event();
        found.firstRun = 1;
        postEvent(CRefPtr<CEvent>(&found));
    } else {
        postEvent(CRefPtr<CEvent>(&map_not_found_event()));
    }
    return handled;
}

}  // namespace zozodi
