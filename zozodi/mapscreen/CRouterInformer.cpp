/*
 * Builds the route progress strip: a frame whose drawer paints a rounded bar with a green progress
 * line, and whose FSM listens to the route controller. onRouteEvent runs on the route manager's
 * thread: it stores the progress in the drawer and asks for a redraw of the drawer's rectangle.
 * For a start or a finish it also posts a change event to the main queue. A Relay handler
 * installed on that queue hands the event back to applyRouteEvent, which shows or hides the frame
 * and may ask the map to render. The constructor installs the relay before adding the listener,
 * and the destructor removes the listener before detaching the relay.
 */
#include "zozodi/mapscreen/CRouterInformer.h"

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/MapWidgetFrame.h"
#include "zozodi/route/CRouterMain.h"

namespace zozodi {

namespace {

// A start or finish on its way from the route manager's thread to the main
// queue, for one informer.
class CRouterInformerChangeEvent : public CEvent {
    ZOZODI_CLASS(CRouterInformerChangeEvent)
public:
    // Compared with the relay's owner, so that informers sharing one queue act only on their own
    // changes; it is never dereferenced.
    const void* m_Target = nullptr;
    int32_t m_Code = 0;
};

}  // namespace

ZOZODI_REGISTER_CLASS(CRouterInformerDrawer, CDrawer, "zozodi.drawer.router.informer")
ZOZODI_REGISTER_CLASS(CRouterInformerFSM, CFrameFSM, "zozodi.fsm.router.informer")
ZOZODI_REGISTER_CLASS(CRouterInformerChangeEvent, CEvent, "zozodi.event.router.informer.change")

void CRouterInformerDrawer::draw(const CRectF& r, CGraphContext& gc) {
    gc.setAntialias(true);
    const ColorF fill = theme_fill_color(false);
    gc.setFillColor(fill.r, fill.g, fill.b, fill.a);
    gc.beginPath();
    gc.addRoundedRect(r, 0.1f, 0.3f);
    gc.drawCurrentPath(kDrawFill);
    gc.setLineWidth(1.0f);
    gc.setStrokeColor(0, 1, 0, 1);
    const float length = float(double(r.width) * m_Progress.load());
    const float y = r.y + r.height / 2;
    gc.beginPath();
    gc.moveTo(r.x, y);
    gc.lineTo(r.x + length, y);
    gc.drawCurrentPath(kDrawStroke);
}

// Hands the changes meant for its informer to it. Installed, dispatched and
// removed on the main thread, so the owner pointer needs no lock.
class CRouterInformerFSM::Relay : public CEventHandler {
public:
    explicit Relay(CRouterInformerFSM* owner) : m_pOwner(owner) {}
    void handle(CRefPtr<CEvent>& event) override {
        auto* change = queryAs<CRouterInformerChangeEvent>(event.get());
        // Other event classes, changes for another informer, and anything arriving after the
        // destructor cleared m_pOwner are dropped.
        if (!change || !m_pOwner || change->m_Target != m_pOwner) return;
        m_pOwner->applyRouteEvent(change->m_Code);
    }
    CRouterInformerFSM* m_pOwner;
};

CRouterInformerFSM::CRouterInformerFSM() = default;

CRouterInformerFSM::CRouterInformerFSM(const CRefPtr<CRouterInformerDrawer>& drawer,
                                       const CRefPtr<CNavcoreDrawer>& mapDrawer, CRouterMain* router,
                                       CEventQueue& mainQueue)
    : m_Drawer(drawer), m_MapDrawer(mapDrawer), m_pRouter(router), m_pQueue(&mainQueue) {
    m_Relay.reset(new Relay(this));
    const CClassInfo* classes[] = {&CRouterInformerChangeEvent::classInfo()};
    // The relay is registered for this one event class, before the listener is added, so every
    // change posted afterwards finds a handler.
    m_pQueue->installHandler(m_Relay, 1, classes);
    // Last: from here on route events may come.
    if (m_pRouter) m_pRouter->addRouteListener(this);
}

CRouterInformerFSM::~CRouterInformerFSM() {
    // Once this returns no route event reaches the informer.
    if (m_pRouter) m_pRouter->removeRouteListener(this);
    if (m_Relay) {
        // Clearing the owner first turns any later handle on this relay into a no-op.
        static_cast<Relay*>(m_Relay.get())->m_pOwner = nullptr;
        const CClassInfo* classes[] = {&CRouterInformerChangeEvent::classInfo()};
        m_pQueue->uninstallHandler(m_Relay, 1, classes);
    }
    m_MapDrawer.reset();
}

void CRouterInformerFSM::getInitialState(CRefPtr<CFSMState>& state) { state.reset(new CNopState); }

bool CRouterInformerFSM::onMouse(int32_t kind, CPointF) {
    CFrame* f = frame();
    if (!f) return false;
    // Kind 1 captures input and kind 2 releases it only if this frame holds it; both report the
    // event as handled, and other kinds are not.
    if (kind == 1) {
        f->captureInput();
        return true;
    }
    if (kind == 2 && f->isCapturing()) {
        f->releaseInput();
        return true;
    }
    return false;
}

void CRouterInformerFSM::onRouteEvent(int32_t code, const double* progress) {
    if (!m_Drawer) return;
    // An event without progress resets the bar to empty.
    m_Drawer->setProgress(progress ? *progress : 0.0);
    request_redraw(m_Drawer->rect());
    // Only starts and finishes travel to the main queue, because frame visibility changes there;
    // the event carries just this pointer and the code.
    if ((code == Started || code == Finished) && m_pQueue) {
        CRefPtr<CRouterInformerChangeEvent> change(new CRouterInformerChangeEvent);
        change->m_Target = this;
        change->m_Code = code;
        m_pQueue->post(CRefPtr<CEvent>(change.get()));
    }
}

void CRouterInformerFSM::applyRouteEvent(int32_t code) {
    CFrame* f = frame();
    if (!f) return;
    if (code == Started) {
        f->setVisible(true, true);
    } else if (code == Finished) {
        f->setVisible(false, true);
        // After hiding, the map is asked to render only while it is open and neither dragged nor
        // zoomed.
        if (m_MapDrawer && m_MapDrawer->mapOpen() && !m_MapDrawer->dragging() && !m_MapDrawer->zooming())
            m_MapDrawer->requestRender(false);
    }
}

CRefPtr<CFrame> createRouterInformer(const CRectF& rect, const CRefPtr<CNavcoreDrawer>& mapDrawer, CRouterMain* router,
                                     CEventQueue& mainQueue) {
    // The drawer keeps the frame's rectangle so that onRouteEvent can name the area to repaint
    // from the route thread.
    CRefPtr<CRouterInformerDrawer> drawer(new CRouterInformerDrawer);
    drawer->setRect(rect);
    CRefPtr<CFrame> frame =
        make_widget_frame(rect, CRefPtr<CDrawer>(drawer.get()), new CRouterInformerFSM(drawer, mapDrawer, router, mainQueue));
    // Created hidden; the first Started event shows it.
    frame->setVisible(false, false);
    return frame;
}

CRefPtr<CFrame> createRouterInformer(const CRectF& rect, const CRefPtr<CNavcoreDrawer>& mapDrawer) {
    // Uses the program's route controller and main event queue.
    return createRouterInformer(rect, mapDrawer, &CRouterMain::instance(), mainEQ());
}

}  // namespace zozodi
