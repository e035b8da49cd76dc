/*
 * Runs the clock panel. One shared delayed tick event circulates on the main queue; each tick that
 * comes due repaints the face through the drawer and arms the tick again. startTicking installs
 * the machine for that tick. attachToRoot adds it for the root's suspend, resume and panel-hide
 * events, which set m_bActive and m_bTapsEnabled. onMouse turns a press and release on the frame
 * into a pressed look and an emerging-menu event.
 */
#include "zozodi/mapscreen/CClockPanelFSM.h"

#include "navcore/global_object.h"
#include "zozodi/framework/CFSM.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/mapscreen/CEmergingMenuEvent.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CUpdateTimeEvent, CEvent, "zozodi.event.updatetime")
ZOZODI_REGISTER_CLASS(CClockPanelFSM, CFrameFSM, "zozodi.fsm.framefsm.clockpanel")

namespace {

const CClassInfo* const* clockPanelRootEvents() {
    static const CClassInfo* const classes[] = {&CSuspendRootActivityEvent::classInfo(),
                                                &CResumeRootActivityEvent::classInfo(),
                                                &CHideEmergingMapPanelsEvent::classInfo()};
    return classes;
}

const CClassInfo* const tickClass[] = {&CUpdateTimeEvent::classInfo()};

}  // namespace

// Every machine posts this one instance, so re-arming it moves its single due time instead of
// adding a second tick.
CRefPtr<CUpdateTimeEvent> updateTimeEvent() {
    // Never released: it waits in the main queue at exit.
    static CRefPtr<CUpdateTimeEvent>* event = navcore::kept_global_object(
        CUpdateTimeEvent::classInfo().name, new CRefPtr<CUpdateTimeEvent>(new CUpdateTimeEvent));
    return *event;
}
// Makes the shared tick during static initialisation rather than at its first call.
[[maybe_unused]] static const CRefPtr<CUpdateTimeEvent> s_updateTimeEvent = updateTimeEvent();

CClockPanelFSM::CClockPanelFSM(CEventQueue* mainQueue) : m_MainQueue(mainQueue ? mainQueue : &mainEQ()) {}

void CClockPanelFSM::getInitialState(CRefPtr<CFSMState>& state) { state.reset(new CNopState); }

void CClockPanelFSM::startTicking() {
    m_MainQueue->installHandler(CRefPtr<CEventHandler>(this), 1, tickClass);
    armTick();
}

void CClockPanelFSM::armTick() {
    CRefPtr<CUpdateTimeEvent> tick = updateTimeEvent();
    // Restamps the shared event with now as its post time, so it falls due 1000 ms from now.
    tick->setDelay(kTickMs, uint64_t(m_MainQueue->now()));
    m_MainQueue->post(CRefPtr<CEvent>(tick.get()));
}

void CClockPanelFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    // Registers for the three classes of clockPanelRootEvents; detachFromRoot removes the same
    // list before the base detach.
    if (root) root->queue().installHandler(CRefPtr<CEventHandler>(this), 3, clockPanelRootEvents());
}

void CClockPanelFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    if (root) root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), 3, clockPanelRootEvents());
    CFrameFSM::detachFromRoot(root);
}

CClockPanelDrawer* CClockPanelFSM::clockDrawer() const {
    CRefPtr<CDrawer> drawer = getDrawer();
    return queryAs<CClockPanelDrawer>(drawer.get());
}

void CClockPanelFSM::repaint() {
    CClockPanelDrawer* drawer = clockDrawer();
    if (!drawer) return;
    drawer->renderFace(m_bPressed);
    request_redraw(drawer->rect());
}

void CClockPanelFSM::handle(CRefPtr<CEvent>& event) {
    CEvent* e = event.get();
    if (queryAs<CUpdateTimeEvent>(e)) {
        // With several clocks on one queue (a second one made while a tick
        // waits), the tick arrives at each of them: only the first one that
        // finds it due arms it again, so the clock keeps one tick a second.
        const uint64_t now = uint64_t(m_MainQueue->now());
        if (!frame()) {
            // The clock's screen is gone: it stops listening. Any other
            // clock gets this same delivery and keeps the tick going.
            m_MainQueue->uninstallHandler(CRefPtr<CEventHandler>(this), 1, tickClass);
            return;
        }
        // Returns if the tick is not yet due. With a post at 5000 and a 1000 ms delay, a delivery
        // at 5400 returns here, while one at 6000 repaints and re-arms; other clocks then see 7000
        // and skip.
        if (e->m_PostTime + e->m_Delay > now) return;
        // A suspended root keeps the tick running but skips the paint.
        if (m_bActive) repaint();
        armTick();
        return;
    }
    if (queryAs<CSuspendRootActivityEvent>(e)) {
        m_bActive = false;
        return;
    }
    if (queryAs<CResumeRootActivityEvent>(e)) {
        m_bActive = true;
        return;
    }
    if (auto* hide = queryAs<CHideEmergingMapPanelsEvent>(e)) {
        // Flags 0 and 1 enable taps again. Flag 2 from another sender disables them only when its
        // rectangle overlaps this frame.
        if (hide->m_Flag == 0 || hide->m_Flag == 1) {
            m_bTapsEnabled = true;
        } else if (hide->m_Flag == 2 && frame() &&
                   hide->m_Value != CHideEmergingMapPanelsEvent::senderTag(&classInfo())) {
            const CRectF r{hide->m_Rect[0], hide->m_Rect[1], hide->m_Rect[2], hide->m_Rect[3]};
            if (CRectF::intersects(r, frame()->getRect())) m_bTapsEnabled = false;
        }
        return;
    }
    CFrameFSM::handle(event);
}

bool CClockPanelFSM::onMouse(int32_t kind, CPointF point) {
    if (!m_bTapsEnabled || !frame()) return false;
    CFrame& f = *frame();
    if (kind == 1) {
        // A press outside the frame is not taken. A press inside captures input and shows the
        // pressed look.
        if (!CRectF::contains(f.getRect(), point.x, point.y)) return false;
        f.captureInput();
        m_bPressed = true;
        repaint();
        return true;
    }
    if (kind == 2) {
        // Only a release that follows this machine's own captured press counts.
        if (!f.isCapturing()) return false;
        m_bPressed = false;
        repaint();
        f.releaseInput();
        // The release always clears the pressed look, but opens the menu only when it lands inside
        // the frame.
        if (CRectF::contains(f.getRect(), point.x, point.y))
            postEvent(CRefPtr<CEvent>(new CEmergingMenuEvent(1, 0)));
        return true;
    }
    return false;
}

CRefPtr<CFrame> createClockPanel(const CRectF& rect, CEventQueue* mainQueue, LocalTimeSource time) {
    CRefPtr<CClockPanelDrawer> drawer(new CClockPanelDrawer(rect, std::move(time)));
    CRefPtr<CClockPanelFSM> machine(new CClockPanelFSM(mainQueue));
    // Ticking starts before the frame is set. The frame must be set before the first tick is due,
    // because a tick handled without a frame uninstalls the machine.
    machine->startTicking();
    CRefPtr<CFrame> frame(new CFrame());
    frame->setRect(rect);
    frame->setDrawer(CRefPtr<CDrawer>(drawer.get()));
    frame->setFSM(CRefPtr<CFrameFSM>(machine.get()));
    return frame;
}

}  // namespace zozodi
