/*
 * Implements the MENU button's machine, which has a single no-op state and handles mouse input
 * itself. A press captures input, restyles the drawer as pressed and records the time. A release
 * restyles it back, then chooses between the menu action and a screenshot. The machine listens to
 * colour settings from construction to destruction, so theme changes restyle and redraw the
 * button.
 */
#include "zozodi/settings/CMainMenuButtonFSM.h"

#include <cmath>

#include "platform/clock.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/AppRootHelpers.h"
#include "zozodi/framework/GenericDrawers.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/settings/MenuActions.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMainMenuButtonFSM, CFrameFSM, "zozodi.fsm.mainmenu.button")

CMainMenuButtonFSM::CMainMenuButtonFSM() { ColorSettingsList::instance().addListener(this); }

CMainMenuButtonFSM::~CMainMenuButtonFSM() { ColorSettingsList::instance().removeListener(this); }

void CMainMenuButtonFSM::getInitialState(CRefPtr<CFSMState>& state) { state.reset(new CNopState); }

// The root queue's clock is preferred so that press times agree with the queue. With no frame or
// root, the platform tick count is used instead.
int64_t CMainMenuButtonFSM::now() const {
    if (frame())
        if (CRefPtr<CRootFrame> root = frame()->getRoot()) return root->queue().now();
    return platform::tick_count_ms();
}

void CMainMenuButtonFSM::styleDrawer() {
    CRefPtr<CDrawer> own = getDrawer();
    auto* drawer = queryAs<CRoundedRectWithTextDrawer>(own.get());
    if (!drawer) return;
    const bool p = m_bPressed;
    drawer->setLineWidth(theme_line_width(p));
    drawer->setFrameColor(theme_frame_color(p));
    drawer->setFillColor(theme_fill_color(p));
    drawer->setTextColor(theme_text_color(p));
}

void CMainMenuButtonFSM::requestButtonRedraw() const {
    if (!frame()) return;
    CRectF area = frame()->getRect();
    // The area grows on each side by the pressed line width rounded half up (2.6 gives 3), so a
    // thick pressed frame reaching past the rect is repainted.
    const float s = std::trunc(theme_line_width(true) + 0.5f);
    CRectF::inflate(area, s, s);
    request_redraw(area);
}

void CMainMenuButtonFSM::postCapture() {
    requestButtonRedraw();
    postEvent(CRefPtr<CEvent>(new CCaptureScreenEvent()));
}

void CMainMenuButtonFSM::colorsChanged() {
    styleDrawer();
    requestButtonRedraw();
}

bool CMainMenuButtonFSM::onMouse(int32_t kind, CPointF point) {
    CFrame* button = frame();
    if (!button) return false;
    if (kind == 1) {
        button->captureInput();
        // The pressed look and the time are set only when a drawer exists; the press is consumed
        // either way.
        if (getDrawer()) {
            m_bPressed = true;
            styleDrawer();
            requestButtonRedraw();
            m_PressTime = now();
        }
        return true;
    }
    if (kind != 2 || !button->isCapturing()) return false;
    m_bPressed = false;
    styleDrawer();
    button->releaseInput();
    if (CRectF::contains(button->getRect(), point.x, point.y)) {
        // The test is strictly greater, so a release exactly 2000 ms after the press still runs
        // the action.
        if (now() - m_PressTime > kLongPressMs)
            postCapture();
        else
            performMenuAction(m_ActionKind, m_Target, CRefPtr<CEvent>());
        return true;
    }
    // A press carried to the middle of the screen takes a screenshot too.
    const CPointF screen = app_screen_size();
    // On an 800×480 screen the box is at (320, 192) and is 160×96.
    const CRectF centre{screen.x * 0.4f, screen.y * 0.4f, screen.x * 0.2f, screen.y * 0.2f};
    if (CRectF::contains(centre, point.x, point.y))
        postCapture();
    else
        requestButtonRedraw();
    return true;
}

}  // namespace zozodi
