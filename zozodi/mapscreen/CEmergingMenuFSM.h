#pragma once
// The emerging menu's machine (the class found by "zozodi.fsm.panel.jam";
// the traffic panel's machine shares the key through its record only). A
// menu event opens the panel, or closes it when open; the panel closes by
// itself 5000 ms after it opened or after the last strategy tap, each
// opening and each tap raising the sequence number so that older timers
// are stale. Opening asks the other emerging panels to close; another
// panel opening, or the map asking every panel to close, closes this one.
//
// The view-mode tap switches the main settings between 2D and 3D and
// closes the panel, which then asks the map for one render; the sound tap
// switches the voice off or back to the stored volume; the strategy tap
// applies the next routing strategy and asks for a new route.
//
// Everything runs on the main thread through the map root's queue.
#include <cstdint>
#include <functional>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/mapscreen/CEmergingMenuDrawer.h"
#include "zozodi/mapscreen/CEmergingMenuEvent.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/route/RouteSettings.h"

namespace zozodi {

// What the menu changes beyond the main settings; the program's routing
// settings, router and voice by default, the tests' own in tests.
struct EmergingMenuServices {
    std::function<void(RouteStrategyList&)> loadStrategies;
    std::function<CString()> currentStrategy;
    std::function<void(RouteStrategyList&, const CString&)> setStrategy;
    std::function<void()> requestRecalc;
    std::function<void(uint8_t)> setVoiceVolume;
    // One render of the map's view, not urgent.
    std::function<void(CNavcoreDrawer&)> renderMap;

    static EmergingMenuServices program();
};

class CEmergingMenuFSM : public CFrameFSM {
    ZOZODI_CLASS(CEmergingMenuFSM)
public:
    static constexpr uint32_t kCloseAfterMs = 5000;

    CEmergingMenuFSM();

    void handle(CRefPtr<CEvent>& event) override;
    void getInitialState(CRefPtr<CFSMState>& state) override;
    bool onMouse(int32_t kind, CPointF point) override;
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;

    void setMapDrawer(const CRefPtr<CNavcoreDrawer>& map) { m_MapDrawer = map; }
    void setServices(EmergingMenuServices services) { m_Services = std::move(services); }
    void setEnabled(bool on) { m_bEnabled = on; }

    int32_t sequence() const { return m_Sequence; }
    int32_t strategyIndex() const { return m_StrategyIndex; }
    const RouteStrategyList& strategies() const { return m_Strategies; }

private:
    CEmergingMenuDrawer* menuDrawer() const;
    void onMenuEvent(const CEmergingMenuEvent& event);
    void onOpened(CEmergingMenuDrawer* drawer);
    void onClosed(const CEmergingMenuEvent& event);
    void onTap(int button, CEmergingMenuDrawer& drawer);
    void postHidePanels(int32_t flag);
    void postClose(int32_t sequence, uint32_t delayMs);

    int32_t m_Pressed = -1;
    bool m_bEnabled = true;
    bool m_bViewModeChanged = false;
    CRefPtr<CNavcoreDrawer> m_MapDrawer;
    int32_t m_Sequence = 0;
    RouteStrategyList m_Strategies;
    int32_t m_StrategyIndex = 0;
    EmergingMenuServices m_Services;
};

// The menu's frame at `rect`, hidden, over the map drawer.
CRefPtr<CFrame> createEmergingMenu(const CRectF& rect, const CRefPtr<CNavcoreDrawer>& mapDrawer);

}  // namespace zozodi
