#pragma once
// "zozodi.state.frame.nav2d": the map screen's navigation state, where the
// map follows the vehicle. It keeps the map view centred on the matched
// position through the renderer (a full update), or moves the marker over
// the current image while the renderer is busy, while a route is being
// computed (every third update re-centres) or for an extrapolated position
// (a quick update); the next finished image puts the marker back at the
// anchor. A tap on the marker re-centres, a tap on the compass toggles
// north-up and heading-up, dragging the marker moves the anchor (2D), and
// any other tap or drag hands the map to the browse state.
//
// Threads: the position listener runs on the engine host's GPS thread, the
// map-view listener on the thread that notifies the map drawer's chain, the
// route listener on the route manager's; everything else on the main
// thread. The GPS thread never reads the frame: it uses the state's own
// counted references to the map drawer and its drawer, set on the main
// thread at enter (or at the first paint) and cleared at leave under the
// update lock, which also covers a whole position update, so no update
// reaches the drawers once leave has returned.
#include <atomic>
#include <functional>
#include <mutex>

#include "navcore/geo_math.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/host/IMapDatasetListener.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/ITripStatListener.h"
#include "zozodi/mapscreen/CGpsPointerDrawer.h"
#include "zozodi/mapscreen/CNavMode2DDrawer.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/route/IRouteListener.h"
#include "zozodi/route/IRouterMainListener.h"

namespace zozodi {

class CMapDataset;
class MapSettings;
class TripStat;

// What the navigation view reads of the engine host and the location
// provider; the program's unless a test puts its own.
struct NavViewHost {
    std::function<bool()> providerRunning;
    std::function<bool()> extrapolated;  // the current position
    std::function<navcore::Map_point()> matchedPosition;
    std::function<navcore::Map_point()> fixPosition;  // before matching
    std::function<CLocationFix()> lastFix;
    std::function<float()> heading;  // compass radians
    std::function<void(bool)> setExtrapolation;
    std::function<MapSettings*()> mapSettings;  // the active record
    std::function<CMapDataset*()> host;         // for the position listener
    std::function<CRouterMain*()> router;
    std::function<TripStat*()> tripStat;
    std::function<MainSettings*()> mainSettings;

    static NavViewHost program();
};

class CNav2DState : public CFrameState,
                    public IMapDatasetListener,
                    public IRouterMainListener,
                    public ITripStatListener,
                    public IRouteListener,
                    public MainSettingsListener {
    ZOZODI_CLASS(CNav2DState)
public:
    CNav2DState();
    explicit CNav2DState(NavViewHost host);
    ~CNav2DState() override;

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;
    void prepareFrameDrawer(CRefPtr<CDrawer>& drawer) override;

    // IMapDatasetListener: code 2, the position moved (GPS thread).
    void onMapDatasetEvent(int32_t event) override;
    // IRouterMainListener: guidance's codes 1 to 8.
    void onRouterEvent(int32_t code, int32_t argument) override;
    // ITripStatListener.
    void onTripStat(const TripStatRecord& record) override;
    // IRouteListener: route work starting (0) and finished (2).
    void onRouteEvent(int32_t code, const double* progress) override;
    void onFixEvent(int32_t, int32_t, int32_t, double) override {}
    // MainSettingsListener: 1 is the 3D view.
    void view3DChanged(int view3D) override;

    // Map-view notifications of the map drawer: 0 zoom starts, 1 zoom ends,
    // 4 a new image is shown.
    void onMapViewNotification(int32_t code);

    bool positionListenerActive() const { return m_Enabled.load() != 0; }
    // While paused (another screen showing over the map asked for it), a
    // position moves neither the map nor the marker; the fixes still reach
    // the engine host and every other listener.
    void setPositionsPaused(bool paused) { m_bPositionsPaused.store(paused); }
    bool positionsPaused() const { return m_bPositionsPaused.load(); }
    float orientationAngle() const { return m_OrientationAngle.load(); }
    bool routeComputing() const { return m_bRouteComputing.load(); }
    int updateCounter() const { return m_UpdateCounter.load(); }
    bool fullUpdateDone() const { return m_bFullUpdateDone.load(); }
    bool recentred() const { return m_bRecentred.load(); }
    // Position updates dropped because the renderer was busy.
    uint64_t droppedUpdates() const { return m_Dropped.load(); }
    CRefPtr<CGpsPointerDrawer> gpsPointer() const { return m_GpsPointer; }
    const MapViewNotification& mapViewNode() const { return m_MapViewNode; }
    // The drag flag of the press, move and release sequence.
    bool mapDragging() const { return m_bMapDrag; }

private:
    void takeDrawers(CNavcoreDrawer* map);
    void applyViewSettings(CNavcoreDrawer& map);
    CNavMode2DDrawer* navDrawer();
    float modeAngle();
    float pointerAngle(float heading, bool is3D);
    static void renderIfStill(CNavcoreDrawer& map);
    void resetAnchorFromSettings();
    void postToggleAutoSwitch(CPointF point, bool drag, CPointF press = {-1.0f, -1.0f});
    // Leaves the routing controller's and the trip statistics' lists.
    void unregister();

    NavViewHost m_Host;
    bool m_bHostRegistered = false;
    CMapDataset* m_pHost = nullptr;          // registered with, for the state's life
    MainSettings* m_pMainSettings = nullptr;  // registered with, for the state's life
    bool m_bEntered = false;                 // in the controller's and trip lists
    bool m_bSuspended = false;
    CPointF m_PressPoint;
    CPointF m_DragOrigin;  // where the press that may become a drag was
    int m_PressTarget = CNavMode2DDrawer::kTargetMap;
    bool m_bMapDrag = false;
    CString m_BannerText;
    CString m_FixInfoText;
    bool m_bNoMapDrawerAtEnter = false;
    std::atomic<bool> m_bRecentred{true};
    std::atomic<float> m_OrientationAngle{0};
    std::atomic<bool> m_bRouteComputing{false};
    std::atomic<int> m_UpdateCounter{0};
    std::atomic<bool> m_bFullUpdateDone{false};
    std::atomic<uint64_t> m_Dropped{0};
    std::atomic<bool> m_bPositionsPaused{false};
    CRefPtr<CGpsPointerDrawer> m_GpsPointer;
    CNavcoreDrawer* m_pOverlayOwner = nullptr;  // the map drawer holding the overlay

    // Held for a whole position update and while the references change.
    std::mutex m_UpdateLock;
    CRefPtr<CNavcoreDrawer> m_MapDrawer;
    CRefPtr<CNavMode2DDrawer> m_NavDrawer;
    MapViewNotification m_MapViewNode;
    bool m_bNodeAdded = false;
};

}  // namespace zozodi
