/*
 * Handles input for the map's scale control and keeps the map drawer, the scaler drawer and the
 * stored view settings in step. onMouse picks a part through the drawer's hitTest on a press and
 * acts on the release. A held zoom button drives a chain of repeat events that handle routes to
 * onRepeatZoom. A tap on the middle part opens or closes the list and arms the hide-set timer.
 * Root-queue events arrive through handle once attachToRoot has installed it. Map notifications
 * reach onMapNotify through a mutex-guarded Link, and a render's scale travels back to the main
 * queue as a store event.
 */
#include "zozodi/mapscreen/CMapScalerFSM.h"

#include <cmath>

#include "navcore/global_object.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/mapscreen/MapWidgetFrame.h"
#include "zozodi/mapscreen/NavViewSettings.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapScalerFSM, CFrameFSM, "zozodi.fsm.framefsm.mapscaler")
ZOZODI_REGISTER_CLASS(CMapScalerHideSetEvent, CEvent, "zozodi.event.mapscaler.hideset")

namespace {

// The scale of a finished render, on its way from "Renderer" to the main
// thread, which owns the view settings.
class CMapScalerStoreScaleEvent : public CEvent {
    ZOZODI_CLASS(CMapScalerStoreScaleEvent)
public:
    bool m_b3D = false;
    float m_Scale = 0.0f;
};

class CMapScalerStoreScaleHandler : public CEventHandler {
    ZOZODI_CLASS(CMapScalerStoreScaleHandler)
public:
    // Picks the 3D or 2D settings by the flag captured when the event was posted, so the scale
    // lands in the settings of the mode that rendered it.
    void handle(CRefPtr<CEvent>& event) override {
        auto* store = queryAs<CMapScalerStoreScaleEvent>(event.get());
        // Events of other classes pass through without being marked handled.
        if (!store) return;
        event->setHandled();
        NavViewSettings& settings = store->m_b3D ? Nav3Dsettings() : Nav2Dsettings();
        settings.m_Scale.set(store->m_Scale);
    }
};

ZOZODI_REGISTER_CLASS(CMapScalerStoreScaleEvent, CEvent, "zozodi.event.mapscaler.storescale")
ZOZODI_REGISTER_CLASS(CMapScalerStoreScaleHandler, CEventHandler, "zozodi.eventhandler.mapscaler.storescale")

void installStoreHandler() {
    // The handler sits in a heap reference that is never freed; each installStoreHandler call
    // passes this same handler to installMainHandler.
    static CRefPtr<CEventHandler>* handler = new CRefPtr<CEventHandler>(new CMapScalerStoreScaleHandler);
    const CClassInfo* classes[] = {&CMapScalerStoreScaleEvent::classInfo()};
    installMainHandler(*handler, 1, classes);
}

// The event classes the machine takes from the root queue; installHandler and uninstallHandler are
// both given 5, this array's length.
const CClassInfo* const* mapScalerRootEvents() {
    static const CClassInfo* const classes[] = {
        &CRepeatZoomEvent::classInfo(), &CMapScalerHideSetEvent::classInfo(),
        &CHideEmergingMapPanelsEvent::classInfo(), &CToggleAutoSwitchMapEvent::classInfo(),
        &CToggleNavModeEvent::classInfo()};
    return classes;
}

constexpr float kNoRect[4] = {0, 0, -0.0f, -0.0f};

}  // namespace

// Every repeat post reuses this one instance, so copies waiting in the queue are the same object,
// which is why onRepeatZoom counts them.
const CRefPtr<CRepeatZoomEvent>& repeatZoomEvent() {
    // Never released: it may still wait in a queue at exit.
    static CRefPtr<CRepeatZoomEvent>* event = navcore::kept_global_object(
        CRepeatZoomEvent::classInfo().name, new CRefPtr<CRepeatZoomEvent>(new CRepeatZoomEvent));
    return *event;
}
// Creates the instance during static initialisation rather than at the first press.
[[maybe_unused]] static const bool s_repeatZoomMade = (repeatZoomEvent(), true);

// The single timer instance: each tap on the middle part re-arms and posts it again.
const CRefPtr<CMapScalerHideSetEvent>& hideSetEvent() {
    static CRefPtr<CMapScalerHideSetEvent>* event = new CRefPtr<CMapScalerHideSetEvent>(new CMapScalerHideSetEvent);
    return *event;
}

void saveAutoZoomMode(int bits) { MainSettings::instance().setAutoZoomMask(bits); }

// The Link exists before the callback is made, so the lambda can hold only a weak reference; a
// callback that runs after the Link is gone returns without touching the machine.
CMapScalerFSM::CMapScalerFSM(bool withAutoRow) : m_Link(std::make_shared<Link>()), m_bWithAuto(withAutoRow) {
    m_Link->owner = this;
    // Set once: a notification may be reading it on "Renderer".
    std::weak_ptr<Link> link = m_Link;
    m_Notification.callback = [link](int32_t code) {
        std::shared_ptr<Link> l = link.lock();
        if (!l) return;
        std::lock_guard<std::mutex> guard(l->lock);
        if (l->owner) l->owner->onMapNotify(code);
    };
}

// detachMapDrawer clears the owner before any member is destroyed, so a late callback finds no
// owner.
CMapScalerFSM::~CMapScalerFSM() { detachMapDrawer(); }

void CMapScalerFSM::detachMapDrawer() {
    if (m_MapDrawer) m_MapDrawer->removeNotification(&m_Notification);
    // Waits for a notification that passed the chain's check before the
    // removal; none reaches this machine afterwards.
    std::lock_guard<std::mutex> guard(m_Link->lock);
    m_Link->owner = nullptr;
}

void CMapScalerFSM::attachMapDrawer(const CRefPtr<CNavcoreDrawer>& mapDrawer) {
    // Leaves the old drawer's chain before the reference changes, so only the current drawer calls
    // this notification.
    if (m_MapDrawer) m_MapDrawer->removeNotification(&m_Notification);
    {
        // A notification under way on "Renderer" reads the reference.
        std::lock_guard<std::mutex> guard(m_Link->lock);
        m_MapDrawer = mapDrawer;
    }
    if (!m_MapDrawer) return;
    // The store handler is installed before the notification is added, so the store event of the
    // first RenderShown already has a handler on the main queue.
    installStoreHandler();
    m_MapDrawer->addNotification(&m_Notification);
}

void CMapScalerFSM::getInitialState(CRefPtr<CFSMState>& state) { state.reset(new CNopState); }

void CMapScalerFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    // Registered after the base attach and, in detachFromRoot, removed before the base detach.
    if (root) root->queue().installHandler(CRefPtr<CEventHandler>(this), 5, mapScalerRootEvents());
}

void CMapScalerFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    if (root) root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), 5, mapScalerRootEvents());
    CFrameFSM::detachFromRoot(root);
}

CMapScalerDrawer* CMapScalerFSM::scalerDrawer() const {
    CRefPtr<CDrawer> drawer = getDrawer();
    return queryAs<CMapScalerDrawer>(drawer.get());
}

// Returns 0 without a frame or root; postRepeat then sets a delay from 0 but returns before
// posting.
int64_t CMapScalerFSM::now() const {
    CRefPtr<CRootFrame> root = frame() ? frame()->getRoot() : CRefPtr<CRootFrame>();
    return root ? root->queue().now() : 0;
}

// Flags used by callers are 3 on a press, 2 when the list opened and 1 when it closed; fromThis
// adds this class's sender tag, by which handle skips its own flag-2 announcements.
void CMapScalerFSM::postHidePanels(int32_t flag, const CRectF& rect, bool fromThis) {
    // An event of its own for every announcement: a press and its release
    // often fall between two dispatches of the queue, and re-arming one
    // shared instance would deliver the release's announcement twice and
    // the press's never.
    CRefPtr<CHideEmergingMapPanelsEvent> event(new CHideEmergingMapPanelsEvent);
    const float r[4] = {rect.x, rect.y, rect.width, rect.height};
    event->arm(uint64_t(now()), 0, flag, r,
               fromThis ? CHideEmergingMapPanelsEvent::senderTag(&classInfo()) : 0);
    postEvent(CRefPtr<CEvent>(event.get()));
}

// The delay is set even when nothing is posted; m_RepeatsQueued grows only with a real post.
void CMapScalerFSM::postRepeat(uint32_t delayMs) {
    const CRefPtr<CRepeatZoomEvent>& event = repeatZoomEvent();
    event->setDelay(delayMs, uint64_t(now()));
    if (!frame() || !frame()->getRoot()) return;
    ++m_RepeatsQueued;
    postEvent(CRefPtr<CEvent>(event.get()));
}

// Writes the map drawer's auto-zoom flag and saves mask 3 (both view modes) or 0, then redraws the
// middle part so its label follows.
void CMapScalerFSM::setAutomatic(CMapScalerDrawer& drawer, bool on) {
    m_MapDrawer->autoZoom().enabled = on;
    saveAutoZoomMode(on ? 3 : 0);
    drawer.setAutomaticOn(on);
    drawer.refreshMiddle();
}

bool CMapScalerFSM::onMouse(int32_t kind, CPointF point) {
    CMapScalerDrawer* drawer = scalerDrawer();
    if (!drawer || !m_MapDrawer || !frame()) return false;
    // Kind 1 is taken as the press and kind 2 as the release.
    if (kind == 1) {
        const int part = drawer->hitTest(point);
        if (part == CMapScalerDrawer::kZoomIn || part == CMapScalerDrawer::kZoomOut) {
            m_PressPart = part;
            frame()->captureInput();
            drawer->setPressedPart(part, true, false);
            // A manual zoom ends automatic mode whenever the automatic row is in play.
            if (autoRowActive()) setAutomatic(*drawer, false);
            m_MapDrawer->beginZoom();
            // m_bRepeat 1 makes onRepeatZoom shrink the factor by 0.9 and 0 grow it by 1.1. The
            // first repeat comes after kHoldMs; a release before then clears m_bRepeating, so that
            // repeat does nothing.
            repeatZoomEvent()->m_bRepeat = part == CMapScalerDrawer::kZoomIn ? 1 : 0;
            postRepeat(kHoldMs);
            m_bRepeating = true;
            postHidePanels(3, {kNoRect[0], kNoRect[1], kNoRect[2], kNoRect[3]}, false);
            drawer->setListVisible(false, false);
            return true;
        }
        // A press on these parts only captures input and highlights; the action waits for a
        // release over the same part.
        if (part == CMapScalerDrawer::kMiddle || part == CMapScalerDrawer::kList) {
            m_PressPart = part;
            frame()->captureInput();
            drawer->setPressedPart(part, true, false);
            postHidePanels(3, {kNoRect[0], kNoRect[1], kNoRect[2], kNoRect[3]}, false);
            if (part == CMapScalerDrawer::kList) drawer->pickListRow(point, true);
            return true;
        }
        return false;
    }
    if (kind == 2) {
        // A release without a captured press is not taken.
        if (!frame()->isCapturing()) return false;
        onRelease(*drawer, point);
        return true;
    }
    return false;
}

void CMapScalerFSM::onRelease(CMapScalerDrawer& drawer, CPointF point) {
    // The highlight and the capture are dropped first, whatever part was pressed.
    drawer.setPressedPart(CMapScalerDrawer::kNone, false, true);
    frame()->releaseInput();
    const int hit = drawer.hitTest(point);
    const int pressed = m_PressPart;
    m_PressPart = CMapScalerDrawer::kNone;

    if (pressed == CMapScalerDrawer::kZoomIn || pressed == CMapScalerDrawer::kZoomOut) {
        drawer.setListVisible(false, false);
        m_bRepeating = false;
        // A tap with no repeat step moves one preset: at scale 10000 zoom-in gets the factor that
        // takes it to 5000. After a hold, the repeats already set the zoom.
        if (!m_bRepeatStepped) {
            m_MapDrawer->setZoomFactor(zoomStepFactor(pressed == CMapScalerDrawer::kZoomIn, m_MapDrawer->getScale()));
            drawer.setDisplayedScale(m_MapDrawer->zoomFactor() * m_MapDrawer->zoomBaseScale(), true);
        }
        m_bRepeatStepped = false;
        // Makes the next RenderShown store the new scale in the view settings.
        m_bUserScale.store(true);
        m_MapDrawer->endZoom();
    } else if (pressed == CMapScalerDrawer::kMiddle && hit == CMapScalerDrawer::kMiddle) {
        // Announces 2 when the list opened and 1 when it closed, with the list's rectangle; the
        // timer closes it after kListTimeoutMs.
        const CRectF list = drawer.listRect();
        const bool visible = drawer.toggleList(true);
        postHidePanels(visible ? 2 : 1, list, true);
        const CRefPtr<CMapScalerHideSetEvent>& timer = hideSetEvent();
        timer->setDelay(kListTimeoutMs, uint64_t(now()));
        postEvent(CRefPtr<CEvent>(timer.get()));
    } else if (pressed == CMapScalerDrawer::kList && hit == CMapScalerDrawer::kList) {
        m_bUserScale.store(true);
        // v is 0 for the automatic row, the row's scale for a distance row (250 m gives 25000) and
        // -1 otherwise; any value but 0 turns automatic off when the automatic row is in play.
        const float v = drawer.pickListRow(point, false);
        if (v > 0) m_MapDrawer->setScale(v);
        if (autoRowActive()) setAutomatic(drawer, v == 0.0f);
        drawer.setListVisible(false, true);
        // Renders at once only when the map drawer is enabled and no zoom or drag is under way.
        if (m_MapDrawer->m_Enabled.load() && !m_MapDrawer->zooming() && !m_MapDrawer->dragging())
            m_MapDrawer->requestRender(false);
        drawer.setDisplayedScale(m_MapDrawer->getScale(), true);
        postHidePanels(1, drawer.listRect(), true);
    } else if (pressed == CMapScalerDrawer::kList) {
        // Released off the list: the row pressed is no longer highlighted.
        drawer.pickListRow(point, false);
        request_redraw(drawer.listRect());
    }
}

void CMapScalerFSM::onRepeatZoom(CRefPtr<CEvent>& event) {
    // Press, release and press again quickly queue two copies (count 2): the first to arrive drops
    // the count to 1 and returns, and the second steps.
    if (event.get() == static_cast<CEvent*>(repeatZoomEvent().get()) && m_RepeatsQueued > 0) {
        // An earlier copy of the same event: the last one steps.
        if (--m_RepeatsQueued > 0) return;
    }
    CMapScalerDrawer* drawer = scalerDrawer();
    if (!m_bRepeating || !m_MapDrawer || !drawer) return;
    auto* repeat = queryAs<CRepeatZoomEvent>(event.get());
    if (!repeat) return;
    m_bRepeatStepped = true;
    // Three zoom-in steps leave 0.729 of the starting factor; postRepeat(1) chains the next step
    // until the release clears m_bRepeating.
    m_MapDrawer->setZoomFactor(m_MapDrawer->zoomFactor() * (repeat->m_bRepeat ? 0.9f : 1.1f));
    drawer->setDisplayedScale(m_MapDrawer->zoomFactor() * m_MapDrawer->zoomBaseScale(), true);
    postRepeat(1);
    request_redraw(m_MapDrawer->drawRect());
}

void CMapScalerFSM::handle(CRefPtr<CEvent>& event) {
    if (!event) return;
    CObject* e = event.get();
    if (queryAs<CRepeatZoomEvent>(e)) {
        onRepeatZoom(event);
        return;
    }
    CMapScalerDrawer* drawer = scalerDrawer();
    if (queryAs<CMapScalerHideSetEvent>(e)) {
        // Announces the closing only when the timer actually hid a visible list.
        if (drawer && m_MapDrawer && drawer->setListVisible(false, true)) postHidePanels(1, drawer->listRect(), true);
        return;
    }
    if (auto* hide = queryAs<CHideEmergingMapPanelsEvent>(e)) {
        if (!drawer) return;
        // Flag 0 always closes the list. Flag 2 from another sender closes it only when that
        // panel's rectangle meets this frame. Other flags leave it.
        if (hide->m_Flag == 0) {
            drawer->setListVisible(false, true);
        } else if (hide->m_Flag == 2 && hide->m_Value != CHideEmergingMapPanelsEvent::senderTag(&classInfo()) &&
                   frame()) {
            const CRectF r{hide->m_Rect[0], hide->m_Rect[1], hide->m_Rect[2], hide->m_Rect[3]};
            if (CRectF::intersects(r, frame()->getRect())) drawer->setListVisible(false, true);
        }
        return;
    }
    // The auto-switch event turns browse mode on and the nav-mode event turns it off; without the
    // automatic row both are ignored.
    if (queryAs<CToggleAutoSwitchMapEvent>(e) || queryAs<CToggleNavModeEvent>(e)) {
        if (!m_bWithAuto) return;
        m_bBrowse = queryAs<CToggleAutoSwitchMapEvent>(e) != nullptr;
        if (drawer) {
            drawer->setBrowseMode(m_bBrowse);
            drawer->refreshMiddle();
            request_redraw(drawer->partRect(CMapScalerDrawer::kMiddle));
        }
        return;
    }
    CFrameFSM::handle(event);
}

void CMapScalerFSM::onMapNotify(int32_t code) {
    if (!m_MapDrawer) return;
    if (code == CNavcoreDrawer::RenderShown) {
        // On "Renderer": the settings are written on the main thread.
        if (!m_bUserScale.exchange(false)) return;
        CRefPtr<CMapScalerStoreScaleEvent> store(new CMapScalerStoreScaleEvent);
        store->m_b3D = m_MapDrawer->view().is3D();
        store->m_Scale = m_MapDrawer->getScale();
        mainEQ().post(CRefPtr<CEvent>(store.get()));
    } else if (code == CNavcoreDrawer::ViewModeChanged) {
        NavViewSettings& settings = m_MapDrawer->view().is3D() ? Nav3Dsettings() : Nav2Dsettings();
        const float stored = float(settings.m_Scale.get());
        if (std::fabs(stored - m_MapDrawer->getScale()) > 0.001f) m_MapDrawer->setScale(stored);
        if (CMapScalerDrawer* drawer = scalerDrawer()) drawer->setDisplayedScale(stored, false);
    }
}

CRefPtr<CFrame> createMapScaler(CRectF rect, const CRefPtr<CNavcoreDrawer>& mapDrawer, bool withAutoRow) {
    CRefPtr<CMapScalerDrawer> drawer(new CMapScalerDrawer(withAutoRow));
    // Layout widens rect before the frame is built, so the frame covers column and list; without a
    // map drawer the 2D settings give the first scale.
    drawer->layout(rect);
    const bool is3D = mapDrawer ? mapDrawer->view().is3D() : false;
    drawer->setDisplayedScale(float((is3D ? Nav3Dsettings() : Nav2Dsettings()).m_Scale.get()), false);
    drawer->setAutomaticOn(auto_zoom_enabled(MainSettings::instance(), is3D));
    drawer->refreshMiddle();
    CRefPtr<CMapScalerFSM> fsm(new CMapScalerFSM(withAutoRow));
    fsm->attachMapDrawer(mapDrawer);
    return make_widget_frame(rect, CRefPtr<CDrawer>(drawer.get()), fsm.get());
}

}  // namespace zozodi
