/*
 * Runs the emerging menu: it toggles the frame on menu events, opens and closes it against the
 * other emerging panels, arms the auto-close timer, and turns taps into settings, voice and
 * routing changes. Menu and hide-panel events come from the root queue, where attachToRoot
 * installs the machine; presses and releases come through onMouse and reach onTap. Outside effects
 * go through m_Services.
 */
#include "zozodi/mapscreen/CEmergingMenuFSM.h"

#include <algorithm>

#include "platform/log.h"
#include "zozodi/device/CVoiceGuidance.h"
#include "zozodi/framework/CFSM.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/route/CRouterMain.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CEmergingMenuFSM, CFrameFSM, "zozodi.fsm.panel.jam")

namespace {

// The event classes taken from the root queue; one static array serves both install and uninstall.
const CClassInfo* const* emergingMenuRootEvents() {
    static const CClassInfo* const classes[] = {&CEmergingMenuEvent::classInfo(),
                                                &CHideEmergingMapPanelsEvent::classInfo()};
    return classes;
}

bool sameName(const CString& a, const CString& b) { return a.view() == b.view(); }

}  // namespace

// Binds every service to the program's route settings, router, voice guidance and map drawer.
EmergingMenuServices EmergingMenuServices::program() {
    EmergingMenuServices s;
    s.loadStrategies = [](RouteStrategyList& list) { RouteSettings::loadStrategies(list); };
    s.currentStrategy = [] { return RouteSettings::getStrategyName(); };
    s.setStrategy = [](RouteStrategyList& list, const CString& name) { RouteSettings::setStrategy(list, name); };
    s.requestRecalc = [] { CRouterMain::instance().requestRecalc(); };
    s.setVoiceVolume = [](uint8_t volume) { CVoiceGuidance::instance().setVolume(volume); };
    s.renderMap = [](CNavcoreDrawer& map) { map.requestRender(false); };
    return s;
}

CEmergingMenuFSM::CEmergingMenuFSM() : m_Services(EmergingMenuServices::program()) {}

void CEmergingMenuFSM::getInitialState(CRefPtr<CFSMState>& state) { state.reset(new CNopState); }

void CEmergingMenuFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    // The handler is installed after the base attach and uninstalled before the base detach, in
    // reverse order.
    if (root) root->queue().installHandler(CRefPtr<CEventHandler>(this), 2, emergingMenuRootEvents());
}

void CEmergingMenuFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    if (root) root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), 2, emergingMenuRootEvents());
    CFrameFSM::detachFromRoot(root);
}

CEmergingMenuDrawer* CEmergingMenuFSM::menuDrawer() const {
    CRefPtr<CDrawer> drawer = getDrawer();
    return queryAs<CEmergingMenuDrawer>(drawer.get());
}

void CEmergingMenuFSM::postHidePanels(int32_t flag) {
    if (!frame()) return;
    CRefPtr<CRootFrame> root = frame()->getRoot();
    if (!root) return;
    // An event of its own for each announcement: an opening and a closing
    // can wait in the queue together.
    CRefPtr<CHideEmergingMapPanelsEvent> event(new CHideEmergingMapPanelsEvent);
    const CRectF& r = frame()->getRect();
    const float rect[4] = {r.x, r.y, r.width, r.height};
    // The sender tag lets handle ignore this machine's own flag-2 announcement, while flag-2
    // events from other panels close the menu.
    event->arm(uint64_t(root->queue().now()), 0, flag, rect, CHideEmergingMapPanelsEvent::senderTag(&classInfo()));
    root->queue().post(CRefPtr<CEvent>(event.get()));
}

void CEmergingMenuFSM::postClose(int32_t sequence, uint32_t delayMs) {
    // Carries show 0 with the given sequence; sequence 0 passes the staleness test in onMenuEvent
    // at any time.
    postEvent(CRefPtr<CEvent>(new CEmergingMenuEvent(0, sequence)), delayMs);
}

void CEmergingMenuFSM::handle(CRefPtr<CEvent>& event) {
    CEvent* e = event.get();
    if (auto* menu = queryAs<CEmergingMenuEvent>(e)) {
        onMenuEvent(*menu);
        return;
    }
    if (auto* hide = queryAs<CHideEmergingMapPanelsEvent>(e)) {
        if (!frame() || !frame()->isVisible()) return;
        // Flag 0 closes the visible menu at once; flag 2 closes it only when another sender posted
        // it.
        if (hide->m_Flag == 0 ||
            (hide->m_Flag == 2 && hide->m_Value != CHideEmergingMapPanelsEvent::senderTag(&classInfo())))
            postClose(0, 0);
        return;
    }
    CFrameFSM::handle(event);
}

void CEmergingMenuFSM::onMenuEvent(const CEmergingMenuEvent& event) {
    if (!frame()) return;
    // A timer of an earlier opening or tap.
    if (event.m_Sequence != 0 && event.m_Sequence != m_Sequence) return;
    // A visible menu always hides, whatever m_Show is; a hidden one shows only for show 1, so a
    // close arriving after the menu is hidden keeps it hidden.
    const bool show = frame()->isVisible() ? false : event.m_Show != 0;
    frame()->setVisible(show, true);
    platform::log_printf("emerging menu %s", show ? "shown" : "hidden");
    if (show)
        onOpened(menuDrawer());
    else
        onClosed(event);
}

void CEmergingMenuFSM::onOpened(CEmergingMenuDrawer* drawer) {
    if (drawer && !drawer->laidOut()) drawer->layoutButtons(frame()->getRect());
    // The list is reloaded at each opening; when the current name is not in it, the previous index
    // and label stay.
    m_Strategies = RouteStrategyList();
    if (m_Services.loadStrategies) m_Services.loadStrategies(m_Strategies);
    const CString current = m_Services.currentStrategy ? m_Services.currentStrategy() : CString();
    for (size_t i = 0; i < m_Strategies.entries.size(); ++i) {
        const RouteStrategyEntry& entry = m_Strategies.entries[i];
        if (!sameName(entry.name, current)) continue;
        m_StrategyIndex = int32_t(i);
        if (drawer) drawer->updateLabels(CEmergingMenuDrawer::kStrategy, text_of_id(entry.titleId.c_str()));
        break;
    }
    postHidePanels(2);
    // Example: opening sets the sequence to 1 and arms timer 1. A strategy tap 3 s later raises it
    // to 2 and arms another timer, so timer 1 is dropped at 5 s and the menu closes at 8 s.
    postClose(++m_Sequence, kCloseAfterMs);
}

void CEmergingMenuFSM::onClosed(const CEmergingMenuEvent& event) {
    // Applies the shown strategy when it differs from the current one, and asks for a new route.
    const RouteStrategyEntry* shown = RouteSettings::getStrategy(m_Strategies, m_StrategyIndex);
    if (shown) {
        const CString current = m_Services.currentStrategy ? m_Services.currentStrategy() : CString();
        if (!sameName(shown->name, current)) {
            if (m_Services.setStrategy) m_Services.setStrategy(m_Strategies, shown->name);
            if (m_Services.requestRecalc) m_Services.requestRecalc();
        }
    }
    // The view-mode render waits for the close. It is skipped while the map is zooming or
    // dragging, and the flag is cleared either way.
    if (m_bViewModeChanged && m_MapDrawer) {
        if (!m_MapDrawer->zooming() && !m_MapDrawer->dragging() && m_Services.renderMap)
            m_Services.renderMap(*m_MapDrawer);
    }
    m_bViewModeChanged = false;
    // Only closes that carry a sequence, from a timer or a tap, tell the other panels; sequence-0
    // closes do not.
    if (event.m_Sequence != 0) postHidePanels(1);
}

void CEmergingMenuFSM::onTap(int button, CEmergingMenuDrawer& drawer) {
    MainSettings& settings = MainSettings::instance();
    switch (button) {
        case CEmergingMenuDrawer::kViewMode: {
            const int next = settings.getView3D() + 1;
            // Cycles 0 to 1, and any value of 1 or above back to 0.
            settings.setView3D(next > 1 ? 0 : next);
            m_bViewModeChanged = true;
            postClose(m_Sequence, 0);
            break;
        }
        case CEmergingMenuDrawer::kSound: {
            const int off = settings.getSoundOff() ? 0 : 1;
            settings.setSoundOff(off);
            // Off mutes the voice; on restores the stored volume, clamped to 0..255.
            const uint8_t volume = off ? 0 : uint8_t(std::clamp(settings.getVolume(), 0, 255));
            if (m_Services.setVoiceVolume) m_Services.setVoiceVolume(volume);
            postClose(m_Sequence, 0);
            break;
        }
        case CEmergingMenuDrawer::kStrategy: {
            const int count = int(m_Strategies.entries.size());
            if (count == 0) break;
            // Wraps round: with 3 strategies, index 2 goes to 0. An empty list does nothing and
            // leaves the timer as it is.
            m_StrategyIndex = m_StrategyIndex + 1 >= count ? 0 : m_StrategyIndex + 1;
            const RouteStrategyEntry& entry = m_Strategies.entries[size_t(m_StrategyIndex)];
            drawer.updateLabels(CEmergingMenuDrawer::kStrategy, text_of_id(entry.titleId.c_str()));
            request_redraw(drawer.buttonRect(CEmergingMenuDrawer::kStrategy));
            postClose(++m_Sequence, kCloseAfterMs);
            if (m_Services.setStrategy) m_Services.setStrategy(m_Strategies, entry.name);
            if (m_Services.requestRecalc) m_Services.requestRecalc();
            break;
        }
        default:
            break;
    }
}

bool CEmergingMenuFSM::onMouse(int32_t kind, CPointF point) {
    CEmergingMenuDrawer* drawer = menuDrawer();
    if (!drawer || !m_bEnabled || !frame()) return false;
    if (kind == 1) {
        m_Pressed = drawer->hitTest(point);
        // A press off the buttons is not taken, so it goes on to whatever lies below.
        if (m_Pressed < 0) return false;
        frame()->captureInput();
        drawer->setPressedButton(m_Pressed);
        request_redraw(drawer->pressedButtonRect());
        return true;
    }
    // A release counts only while this frame holds the capture, and it taps only the button that
    // was pressed; releasing elsewhere just unpresses it.
    if (kind != 2 || !frame()->isCapturing()) return false;
    frame()->releaseInput();
    if (m_Pressed >= 0 && drawer->hitTest(point) == m_Pressed) onTap(m_Pressed, *drawer);
    drawer->setPressedButton(-1);
    m_Pressed = -1;
    return true;
}

CRefPtr<CFrame> createEmergingMenu(const CRectF& rect, const CRefPtr<CNavcoreDrawer>& mapDrawer) {
    CRefPtr<CFrame> frame(new CFrame());
    CRefPtr<CEmergingMenuFSM> machine(new CEmergingMenuFSM());
    machine->setMapDrawer(mapDrawer);
    // The frame starts hidden; the first menu event opens it.
    frame->setVisible(false, true);
    frame->setRect(rect);
    frame->setDrawer(CRefPtr<CDrawer>(new CEmergingMenuDrawer()));
    frame->setFSM(CRefPtr<CFrameFSM>(machine.get()));
    return frame;
}

}  // namespace zozodi
