/*
 * Shows the traffic-jam service on the map as a small traffic light that a tap expands into a
 * panel docked at the top. The service calls onStatus and onProgress on its own thread; each call
 * copies the service's state and posts a notice to the main queue, where the relay hands it to
 * applyStatus or applyProgress, which update the drawer and its widget. The panel's own timers
 * (auto-hide, light blinking) and other panels' announcements arrive as events on the root queue
 * and go through handle. A generation counter lets a newer expansion or hide request void older
 * pending hide events.
 */
#include "zozodi/mapscreen/CJamPanel.h"

#include <algorithm>

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/ScreenRoots.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/MapWidgetFrame.h"
#include "zozodi/online/JamSettings.h"
#include "zozodi/online/JamSettingsEvents.h"
#include "zozodi/online/JamSettingsPageSources.h"

namespace zozodi {

namespace {

// Kinds passed to onMouse, and what a press hit: m_PressKind keeps the press's hit until the
// release.
enum : int32_t { mousePress = 1, mouseRelease = 2 };
enum : int32_t { hitNothing = 0, hitLight = 1, hitPanel = 2 };
// An expanded panel collapses 4.5 s after expand; the blinking light advances first after 200 ms,
// then every 10 ms.
constexpr uint32_t kAutoHideMs = 4500;
constexpr uint32_t kFirstTickMs = 200;
constexpr uint32_t kTickMs = 10;

// A service notice on its way to the main thread, for one panel. Not a
// state-machine event: the panel's relay on the main queue applies it.
class CJamPanelNoticeEvent : public CEvent {
    ZOZODI_CLASS(CJamPanelNoticeEvent)
public:
    // Compared with the relay's owner, so a notice reaches only the panel that posted it even when
    // several share the queue.
    const void* target = nullptr;
    bool progress = false;
    int32_t code = 0;
    CJamPanelFSM::ServiceCopy copy;
};

// The three classes the panel takes from the root queue; attach and detach pass the same count.
const CClassInfo* const* rootClasses() {
    static const CClassInfo* const classes[] = {&CJamPanelAutoHideEvent::classInfo(),
                                                &CHideEmergingMapPanelsEvent::classInfo(),
                                                &CJamLightUpdateEvent::classInfo()};
    return classes;
}

}  // namespace

ZOZODI_REGISTER_CLASS_RECORD_ONLY(CJamPanelFSM, CFrameFSM, "zozodi.fsm.panel.jam")
ZOZODI_REGISTER_CLASS(CJamPanelDrawer, CDrawer, "zozodi.drawer.panel.jam")
ZOZODI_REGISTER_CLASS(CJamPanelAutoHideEvent, CEvent, "zozodi.event.panel.jam.auto_hide")
ZOZODI_REGISTER_CLASS(CJamPanelNoticeEvent, CEvent, "zozodi.event.panel.jam.notice")

// ---------------------------------------------------------------- drawer

void CJamPanelDrawer::layout(const CRectF& r) {
    // For a 100 x 30 rectangle: base is 14 (within 12 to 15), margin is 0.3, side is min(9.34, 7,
    // 99.4) = 7, so the light is a 7 x 7 square at x 92.7 on the top edge.
    const float base = std::clamp(0.14f * r.width, 12.0f, 15.0f);
    const float margin = std::min(0.01f * r.height, 0.4f);
    const float side = std::min({0.667f * base, 7.0f, r.width - 2 * margin});
    m_LightRect = {r.x + r.width - side - margin, r.y, side, side};
    m_Widget.setRect(r, CInfoWidget::kDockTop);
    m_LaidOut = true;
}

void CJamPanelDrawer::tick() {
    tick_traffic_light(m_Angle, m_LightPhase);
    // The widget keeps its phase as a number, so it goes through a bool for tick_traffic_light and
    // back.
    bool phase = m_Widget.m_LightPhase != 0;
    tick_traffic_light(m_Widget.m_Angle, phase);
    m_Widget.m_LightPhase = phase;
}

void CJamPanelDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    // Laid out once, from the first rectangle drawn or clicked; later rectangles are not used
    // here.
    if (!m_LaidOut) layout(rect);
    if (m_Expanded) {
        // Colours follow the pressed state; the setters ignore an unchanged colour, so the widget
        // renders again only when the press changes.
        m_Widget.setBackgroundColor(theme_fill_color(m_Pressed));
        m_Widget.setFrameColor(theme_frame_color(m_Pressed));
        m_Widget.setTextColor(theme_text_color(m_Pressed));
        m_Widget.paint(gc);
        return;
    }
    if (!CRectF::intersects(m_LightRect, clip)) return;
    const float s = m_LightRect.width;
    // The light is drawn inset by a tenth of the side on each edge: a 7-wide rectangle gives a 5.6
    // square.
    const CRectF square{m_LightRect.x + 0.1f * s, m_LightRect.y + 0.1f * s, m_LightRect.width - 0.2f * s,
                        m_LightRect.height - 0.2f * s};
    JamPanelLight light;
    light.color = m_LightColor;
    // Clamped so negative or large counts fit the byte; only 0 to 10 also get a digit below.
    light.points = uint8_t(std::clamp(m_Points, 0, 255));
    light.angle = m_Angle;
    light.animating = m_Animating;
    light.phase = m_LightPhase;
    light.stale = m_Stale;
    draw_jam_panel_light(gc, square, light, theme_text_color(false));
    if (m_Points < 0 || m_Points > 10) return;
    char text[8];
    const int length = std::snprintf(text, sizeof text, "%u", unsigned(m_Points));
    gc.setFontSize("Tahoma", 0.6f * square.height);
    const float width = gc.getTextWidth(text, size_t(length));
    gc.setFillColor(0, 0, 0, 1);
    // Centred horizontally, with the baseline 0.66 of the square's height down.
    gc.setTextPosition(square.x + (square.width - width) / 2, square.y + square.height - 0.34f * square.height);
    gc.showText(text, size_t(length));
}

// ---------------------------------------------------------------- machine

CJamPanelFSM::ServiceCopy CJamPanelFSM::ServiceCopy::of(const CMainJamTransfer& service) {
    ServiceCopy c;
    c.running = service.isRunning();
    c.state = service.getState();
    c.status = service.getStatus();
    c.retries = service.getRetries();
    c.stale = service.isDataStale();
    c.info = service.getStatusInfo();
    // A region list never asked for is no failure to show yet.
    c.statusText = service.isAwaitingRegionList() ? CString() : service.getStatusText();
    // The region name is that of the first listed region whose id matches the settings; none
    // leaves it empty.
    const int region = jam_page_settings().region();
    for (const CMainJamTransfer::Region& r : service.getRegions())
        if (r.id == region) {
            c.regionName = r.name;
            break;
        }
    return c;
}

// Hands the notices meant for its panel to it. Installed, dispatched and
// removed on the main thread.
class CJamPanelFSM::Relay : public CEventHandler {
public:
    explicit Relay(CJamPanelFSM* owner) : m_pOwner(owner) {}
    void handle(CRefPtr<CEvent>& event) override {
        auto* notice = queryAs<CJamPanelNoticeEvent>(event.get());
        // A null owner means the panel was destroyed; notices already queued for it end here.
        if (!notice || !m_pOwner || notice->target != m_pOwner) return;
        if (notice->progress)
            m_pOwner->applyProgress();
        else
            m_pOwner->applyStatus(notice->code, notice->copy);
    }
    CJamPanelFSM* m_pOwner;
};

CJamPanelFSM::CJamPanelFSM() = default;

CJamPanelFSM::CJamPanelFSM(std::shared_ptr<CMainJamTransfer> service, CEventQueue& mainQueue)
    : m_Service(std::move(service)), m_pQueue(&mainQueue) {
    m_Relay.reset(new Relay(this));
    const CClassInfo* classes[] = {&CJamPanelNoticeEvent::classInfo()};
    m_pQueue->installHandler(m_Relay, 1, classes);
    // Last: from here on the service may call.
    if (m_Service) m_Service->add(this);
}

CJamPanelFSM::~CJamPanelFSM() {
    // Once remove returned the service never calls again; notices still
    // queued find no relay.
    if (m_Service) m_Service->remove(this);
    if (m_Relay) {
        // Clearing the owner makes the relay drop any notice that still reaches it.
        static_cast<Relay*>(m_Relay.get())->m_pOwner = nullptr;
        const CClassInfo* classes[] = {&CJamPanelNoticeEvent::classInfo()};
        m_pQueue->uninstallHandler(m_Relay, 1, classes);
    }
}

void CJamPanelFSM::getInitialState(CRefPtr<CFSMState>& state) { state.reset(new CNopState); }

void CJamPanelFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    // The machine itself handles the root queue's auto-hide, hide-panels and light-update events.
    if (root) root->queue().installHandler(CRefPtr<CEventHandler>(this), 3, rootClasses());
}

void CJamPanelFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    if (root) root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), 3, rootClasses());
    CFrameFSM::detachFromRoot(root);
}

CJamPanelDrawer* CJamPanelFSM::panelDrawer() const {
    CRefPtr<CDrawer> drawer = getDrawer();
    return queryAs<CJamPanelDrawer>(drawer.get());
}

int64_t CJamPanelFSM::now() const {
    CRefPtr<CRootFrame> root = frame() ? frame()->getRoot() : CRefPtr<CRootFrame>();
    // Without a frame or root the time is 0.
    return root ? root->queue().now() : 0;
}

void CJamPanelFSM::redrawLight(const CJamPanelDrawer& d) const { request_redraw(d.visibleLightRect()); }

void CJamPanelFSM::redrawFrame() const {
    if (frame()) request_redraw(frame()->getRect());
}

void CJamPanelFSM::postAutoHide(int32_t generation, uint32_t delayMs) {
    CRefPtr<CJamPanelAutoHideEvent> hide(new CJamPanelAutoHideEvent);
    hide->generation = generation;
    postEvent(CRefPtr<CEvent>(hide.get()), delayMs);
}

void CJamPanelFSM::announce(int32_t kind) {
    if (!frame()) return;
    // An event of its own for each announcement: an expansion and a collapse
    // may fall between two dispatches, and re-arming one shared instance
    // would deliver the later one twice and the earlier one never.
    CRefPtr<CHideEmergingMapPanelsEvent> event(new CHideEmergingMapPanelsEvent);
    const CRectF& r = frame()->getRect();
    const float rect[4] = {r.x, r.y, r.width, r.height};
    // The sender tag lets handle tell this panel's own announcement from another panel's.
    event->arm(uint64_t(now()), 0, kind, rect, CHideEmergingMapPanelsEvent::senderTag(&classInfo()));
    postEvent(CRefPtr<CEvent>(event.get()));
}

void CJamPanelFSM::expand(CJamPanelDrawer& d) {
    // Bumping the generation voids any auto-hide still pending: at 3 with an event for 3 queued,
    // expanding makes it 4 and that event is ignored.
    ++m_HideGeneration;
    postAutoHide(m_HideGeneration, kAutoHideMs);
    d.m_Expanded = true;
    redrawFrame();
    announce(2);
}

void CJamPanelFSM::stopAnimation(CJamPanelDrawer& d) {
    // Leaves the light steady with the phase on; the next light-update event then stops reposting.
    blinking = 0;
    d.m_Animating = false;
    d.m_LightPhase = true;
    d.m_Widget.m_Animating = 0;
    d.m_Widget.m_LightPhase = 1;
}

void CJamPanelFSM::handle(CRefPtr<CEvent>& event) {
    if (!event) return;
    CObject* e = event.get();
    CJamPanelDrawer* d = panelDrawer();
    if (!d) return;
    if (queryAs<CJamLightUpdateEvent>(e)) {
        // While blinking the event reposts itself every 10 ms; the update after stopAnimation
        // redraws once more and ends the chain.
        if (blinking) {
            d->tick();
            postEvent(CRefPtr<CEvent>(new CJamLightUpdateEvent()), kTickMs);
        }
        redrawLight(*d);
    } else if (auto* hide = queryAs<CJamPanelAutoHideEvent>(e)) {
        // A generation of 0 hides whatever the current generation is.
        if (hide->generation != m_HideGeneration && hide->generation != 0) return;
        d->m_Expanded = false;
        redrawFrame();
        announce(1);
    } else if (auto* panels = queryAs<CHideEmergingMapPanelsEvent>(e)) {
        const CRectF r{panels->m_Rect[0], panels->m_Rect[1], panels->m_Rect[2], panels->m_Rect[3]};
        // Another panel overlapping this frame disables taps while its announcement has flag 2 and
        // enables them on any other flag; this panel's own announcements are skipped by the tag.
        if (panels->m_Value != CHideEmergingMapPanelsEvent::senderTag(&classInfo()) && frame() &&
            CRectF::intersects(r, frame()->getRect()))
            m_TapsEnabled = panels->m_Flag != 2;
        // Flag 0 hides at once, with a fresh generation that also voids pending hides.
        if (panels->m_Flag == 0) postAutoHide(++m_HideGeneration, 0);
    }
}

// ---------------------------------------------------------------- the service

void CJamPanelFSM::onStatus(int code) {
    if (!m_Service || !m_pQueue) return;
    CRefPtr<CJamPanelNoticeEvent> notice(new CJamPanelNoticeEvent);
    notice->target = this;
    notice->code = code;
    // The copy is taken here, on the service's thread, so the main thread works only from the
    // copy.
    notice->copy = ServiceCopy::of(*m_Service);
    m_pQueue->post(CRefPtr<CEvent>(notice.get()));
}

void CJamPanelFSM::onProgress(double, double, double, double) {
    // One notice waits at a time: the panel only starts its animation.
    if (!m_pQueue || m_ProgressPending.exchange(true)) return;
    CRefPtr<CJamPanelNoticeEvent> notice(new CJamPanelNoticeEvent);
    notice->target = this;
    notice->progress = true;
    m_pQueue->post(CRefPtr<CEvent>(notice.get()));
}

void CJamPanelFSM::applyStatus(int code, const ServiceCopy& copy) {
    CJamPanelDrawer* d = panelDrawer();
    CFrame* f = frame();
    if (!d || !f) return;
    CJamPanelWidget& w = d->m_Widget;
    // Code 0 brings light data and ends the blinking; code 1 reports a state change.
    if (code == 0) {
        d->m_LightColor = w.m_LightColor = int32_t(copy.info.color);
        d->m_Points = copy.info.points;
        w.m_Points = copy.info.points;
        d->m_DataTime = w.m_DataTime = copy.info.time;
        stopAnimation(*d);
    } else if (code == 1) {
        if (copy.state == CMainJamTransfer::kDataReceived) m_DataSeen = 1;
        // Idle hides the frame; any other state shows it if hidden.
        if (copy.state == CMainJamTransfer::kIdle) {
            stopAnimation(*d);
            f->setVisible(false, true);
        } else if (!f->isVisible()) {
            f->setVisible(true, true);
        }
        // Auto-expands only a shown panel that has received data before, with no retries, outside
        // the data-received state and with a status other than 0 or 1.
        if (f->isVisible() && m_DataSeen && copy.retries == 0 && copy.state != CMainJamTransfer::kDataReceived &&
            copy.status != 0 && copy.status != 1)
            expand(*d);
    }
    // These fields are copied for every code, and the widget renders its texts again.
    d->m_Stale = w.m_Stale = copy.stale;
    w.m_Status = copy.status;
    w.m_Retries = copy.retries;
    w.m_ServiceText = copy.statusText;
    w.m_RegionName = copy.regionName;
    w.m_State = copy.state;
    w.invalidate();
    redrawLight(*d);
}

void CJamPanelFSM::applyProgress() {
    // Cleared first, so a progress call during this run may post the next notice.
    m_ProgressPending.store(false);
    CJamPanelDrawer* d = panelDrawer();
    // An already blinking light is not restarted.
    if (!d || blinking) return;
    blinking = 1;
    d->m_Animating = d->m_LightPhase = true;
    d->m_Angle = kTrafficLightStartAngle;
    d->m_Widget.m_Animating = d->m_Widget.m_LightPhase = 1;
    d->m_Widget.m_Angle = kTrafficLightStartAngle;
    redrawLight(*d);
    postEvent(CRefPtr<CEvent>(new CJamLightUpdateEvent()), kFirstTickMs);
}

// ---------------------------------------------------------------- input

bool CJamPanelFSM::onMouse(int32_t kind, CPointF point) {
    CJamPanelDrawer* d = panelDrawer();
    CFrame* f = frame();
    // A shown light or panel is a control over the map: it takes its taps
    // whether or not the service's worker runs (data loaded from a file
    // show it too); hidden, the taps go to the map.
    if (!d || !f || !m_TapsEnabled || (!f->isVisible() && !f->isCapturing())) return false;
    if (!d->m_LaidOut) d->layout(f->getRect());
    // Expanded, the whole frame is the panel; collapsed, only the light square counts.
    const int32_t hit = d->m_Expanded ? hitPanel
                        : CRectF::contains(d->m_LightRect, point.x, point.y) ? hitLight
                                                                               : hitNothing;
    if (kind == mousePress) {
        // Press and release must hit the same part: the press's hit is kept for the release.
        m_PressKind = hit;
        if (hit == hitNothing) return false;
        f->captureInput();
        d->m_Pressed = true;
        redrawLight(*d);
        return true;
    }
    // A release without capture is left to others.
    if (kind != mouseRelease || !f->isCapturing()) return false;
    f->releaseInput();
    d->m_Pressed = false;
    // Light then light expands; panel then panel collapses and opens the jam settings. Mixed pairs
    // only end the press.
    if (m_PressKind == hitLight && hit == hitLight) {
        expand(*d);
    } else if (m_PressKind == hitPanel && hit == hitPanel) {
        d->m_Expanded = false;
        redrawFrame();
        postEnterRoot(&CJamSettingsRoot::classInfo(), CRefPtr<CEvent>());
    }
    return true;
}

// ---------------------------------------------------------------- factory

CRefPtr<CFrame> createJamPanel(const CRectF& rect, std::shared_ptr<CMainJamTransfer> service, CEventQueue& mainQueue) {
    CRefPtr<CJamPanelDrawer> drawer(new CJamPanelDrawer);
    CRefPtr<CFrame> frame =
        make_widget_frame(rect, CRefPtr<CDrawer>(drawer.get()), new CJamPanelFSM(std::move(service), mainQueue));
    // Starts hidden; a code-1 status with a state other than idle shows it.
    frame->setVisible(false, false);
    return frame;
}

// Uses the jam page's service and the main event queue.
CRefPtr<CFrame> createJamPanel(const CRectF& rect) { return createJamPanel(rect, jam_page_service(), mainEQ()); }

}  // namespace zozodi
