// The two text screens of the map-opening machine: no maps, and a failed
// opening.
#include <cstdlib>

#include "platform/log.h"
#include "platform/log_sinks.h"
#include "zozodi/device/CPowerManager.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/GenericDrawers.h"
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

bool CErrorOpenState::onMouse(int32_t kind, CPointF) {
    bool handled = false;
    if (!tapped(*this, kind, handled)) return handled;
    // No orderly exit: the map that could not be opened leaves nothing to
    // save. The caller learns of the failure from the exit status, and the
    // log keeps its last lines.
    power_manager().RestoreDefaults();
    platform::log_printf("CErrorOpenState::onMouse(): the map could not be opened, ending the process");
    platform::flush_log_sinks();
    std::_Exit(1);
}

}  // namespace zozodi
