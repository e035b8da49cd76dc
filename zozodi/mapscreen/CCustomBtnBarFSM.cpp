/*
 * Drives the custom button bar's frame. It relays blink events from the main queue to the drawer.
 * It hides the bar on the root's auto-switch-map toggle and shows it on the nav-mode toggle. It
 * turns a press and release on one button into a pressed-button post carrying that button's id.
 * createCustomButtonBar builds the frame, drawer and machine, and hands the drawer out as the
 * clients' button host.
 */
#include "zozodi/mapscreen/CCustomBtnBarFSM.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CFSM.h"
#include "zozodi/mapscreen/MapScreenEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CCustomBtnBarFSM, CFrameFSM, "zozodi.fsm.custom_btn_bar")

namespace {

const CClassInfo* const* buttonBarRootEvents() {
    static const CClassInfo* const classes[] = {&CToggleAutoSwitchMapEvent::classInfo(),
                                                &CToggleNavModeEvent::classInfo()};
    return classes;
}

}  // namespace

void CCustomBtnBarFSM::listenForBlinks() {
    const CClassInfo* blink[] = {&CCustomBtnBlinkEvent::classInfo()};
    (m_MainQueue ? *m_MainQueue : mainEQ()).installHandler(CRefPtr<CEventHandler>(this), 1, blink);
}

void CCustomBtnBarFSM::getInitialState(CRefPtr<CFSMState>& state) {
    listenForBlinks();
    state.reset(new CNopState);
}

void CCustomBtnBarFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    if (root) root->queue().installHandler(CRefPtr<CEventHandler>(this), 2, buttonBarRootEvents());
}

void CCustomBtnBarFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    if (root) root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), 2, buttonBarRootEvents());
    CFrameFSM::detachFromRoot(root);
}

CCustomBtnBarDrawer* CCustomBtnBarFSM::barDrawer() const {
    CRefPtr<CDrawer> drawer = getDrawer();
    return queryAs<CCustomBtnBarDrawer>(drawer.get());
}

void CCustomBtnBarFSM::handle(CRefPtr<CEvent>& event) {
    CEvent* e = event.get();
    // Dispatched by id and serial; for a button removed in the meantime, blink does nothing.
    if (auto* blink = queryAs<CCustomBtnBlinkEvent>(e)) {
        if (CCustomBtnBarDrawer* drawer = barDrawer()) drawer->blink(blink->m_ButtonId, blink->m_On != 0, blink->m_Serial);
        return;
    }
    if (queryAs<CToggleAutoSwitchMapEvent>(e)) {
        if (frame()) frame()->setVisible(false, true);
        return;
    }
    if (queryAs<CToggleNavModeEvent>(e)) {
        if (frame()) frame()->setVisible(true, true);
        return;
    }
    CFrameFSM::handle(event);
}

bool CCustomBtnBarFSM::onMouse(int32_t kind, CPointF point) {
    CCustomBtnBarDrawer* drawer = barDrawer();
    if (!drawer || !frame()) return false;
    if (kind == 1) {
        // The pressed index is kept until the release. A miss leaves m_Pressed at -1 and lets the
        // press pass.
        m_Pressed = drawer->hitTest(point);
        if (m_Pressed < 0) return false;
        frame()->captureInput();
        drawer->button(m_Pressed)->setPressed(true, true);
        return true;
    }
    if (kind != 2) return false;
    const bool captured = frame()->isCapturing();
    // Capture is released whatever happens next, so a release elsewhere still frees the pointer.
    if (captured) frame()->releaseInput();
    const int pressed = m_Pressed;
    m_Pressed = -1;
    CButton* button = drawer->button(pressed);
    // If no press is on record, or the index no longer names a button, the release is not taken.
    if (!button) return false;
    button->setPressed(false, true);
    // A release away from the pressed button only lets it go.
    if (drawer->hitTest(point) != pressed) return captured;
    postCustomButtonPressed(drawer->buttonId(pressed));
    return true;
}

CRefPtr<CFrame> createCustomButtonBar(const CRectF& area, ICustomButtonHost** host, CEventQueue* mainQueue) {
    CRefPtr<CFrame> frame(new CFrame());
    CRectF screen{0, 0, 0, 0};
    // The frame spans the whole app rectangle, or is empty when there is no app. The buttons lie
    // within it at their own rectangles.
    if (CRefPtr<CBaseApp> app = CBaseApp::getInstance()) screen = {0, 0, app->rect().width, app->rect().height};
    frame->setRect(screen);
    CRefPtr<CCustomBtnBarDrawer> drawer(new CCustomBtnBarDrawer(area, mainQueue));
    frame->setDrawer(CRefPtr<CDrawer>(drawer.get()));
    CRefPtr<CCustomBtnBarFSM> machine(new CCustomBtnBarFSM(mainQueue));
    // A button may blink from its first add on, before the map screen's
    // machines start.
    machine->listenForBlinks();
    frame->setFSM(CRefPtr<CFrameFSM>(machine.get()));
    // The drawer is handed out as the host through which clients add and remove buttons.
    if (host) *host = drawer.get();
    return frame;
}

}  // namespace zozodi
