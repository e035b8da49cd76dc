#pragma once
// "zozodi.state.autoswitchbrose2d": browse mode of the map screen. The map
// no longer follows the vehicle: the user drags it, taps a point for a
// blinking cursor with the map-cursor context menu, and goes back to
// navigation with the back button or by itself 50 s after the last press
// or position update (only while there is a fix).
//
// The automatic return is the shared "zozodi.event.togglenavmode" waiting
// in the root queue; a restart moves its post time. Only "MainThread"
// touches it, and the drawer: the engine host's position notices (GPS
// thread) and the map drawer's render notices ("Renderer") are handed to
// the main queue, whose dispatch does their work.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CInputEvents.h"
#include "zozodi/host/IMapDatasetListener.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/mapscreen/CMapMode2DDrawer.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/route/CCursorBox.h"
#include "zozodi/route/IRouterMainListener.h"

namespace zozodi {

class CMapDataset;
class CRouterMain;
class MapSettings;

// Where browse mode finds the position and its settings; the program's
// own, unless a test replaces members (and puts the record back). Read
// when a state is made.
struct BrowseSources {
    std::function<bool()> locationRunning;
    std::function<CLocationFix()> fix;
    // The map-matched position and the map heading (radians).
    std::function<navcore::Map_point()> position;
    std::function<float()> heading;
    std::function<MapSettings*()> activeMap;
    // The host whose position notices the state follows.
    std::function<CMapDataset*()> host;
    // The queue "MainThread" dispatches.
    std::function<CEventQueue*()> mainQueue;
    // The routing controller whose guidance codes the state follows.
    std::function<CRouterMain*()> router;

    static BrowseSources program();
};
BrowseSources& browse_sources();

// The automatic return's event, one for the run.
const CRefPtr<CToggleNavModeEvent>& toggle_nav_mode_event();

class CAutoSwitchBrowse2DState : public CFrameState, public IMapDatasetListener, public IRouterMainListener {
    ZOZODI_CLASS(CAutoSwitchBrowse2DState)
public:
    static constexpr uint32_t kReturnDelayMs = 50000;
    static constexpr uint32_t kBlinkMs = 200;
    // Half the side of the square a tap may wander in, millimetres.
    static constexpr float kTapSlop = 1.5f;
    static constexpr const char* kContextMenuMachine = "zozodi.fsm.framefsm.contextmenu";

    CAutoSwitchBrowse2DState();
    ~CAutoSwitchBrowse2DState() override;

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    // The host's notices (code 2: the position moved); any thread.
    void onMapDatasetEvent(int32_t code) override;
    // The main-thread halves of the position notice and of the map
    // drawer's notifications.
    void onPosition();
    void onMapView(int32_t code);
    // Guidance's codes 1 to 8, kept by the browse drawer as the navigation
    // view keeps them (guidance's thread, while browse mode is current).
    void onRouterEvent(int32_t code, int32_t argument) override;

    // The wheel or a pinch (the map-zoom event's phases) drives the map
    // drawer's zoom: the image stretches until the end, then renders.
    void zoom(const CMapZoomEvent& zoom);

    bool hasFix() const { return m_bHasFix; }
    bool cursorShown() const { return m_bCursorShown; }
    // The map box under the cursor's inner half, as the last placing of the
    // cursor found it: what "zozodi.event.onmapcursor" carries.
    const CCursorBox& cursorMapRect() const { return m_CursorMapRect; }
    CMapMode2DDrawer* browseDrawer() const;

private:
    struct Link;
    CNavcoreDrawer* map() const { return m_MapDrawer.get(); }
    uint64_t now() const;
    void restartReturn();
    void armReturn();
    void placeCursor(CPointF point);
    void hideCursor();
    void showContextMenu(bool show);
    void placeMarkerOnPosition(CMapMode2DDrawer& drawer);
    float orientationAngle() const;
    void redrawPressed(CMapMode2DDrawer& drawer, int item);
    void stopRouterListening();

    BrowseSources m_Sources;
    std::shared_ptr<Link> m_Link;
    MapViewNotification m_Notification;
    CRefPtr<CEventHandler> m_Relay;
    std::atomic<int32_t> m_Active{0};
    std::atomic<bool> m_bRouterListening{false};
    CRefPtr<CNavcoreDrawer> m_MapDrawer;
    CPointF m_PressPoint;
    int m_PressTarget = CMapMode2DDrawer::kNone;
    bool m_bMapDrag = false;
    float m_OrientationAngle = 0;
    CPointF m_SavedAnchor{-1, -1};
    bool m_bHasFix = false;
    bool m_bMarkerFollows = true;
    bool m_bRepositionOnImage = false;
    bool m_bCursorShown = false;
    CCursorBox m_CursorMapRect;
    float m_ZoomStartFactor = 1.0f;
};

}  // namespace zozodi
