#pragma once
// The trip computer screen ("zozodi.root.trip_computer", its root class in
// ScreenRoots.h): its machine and its one state. The state gathers what
// the page shows from five sources (positions, the engine host's position
// events, guidance output, route work and the trip statistics), copies it
// into the page's drawer and asks for redraws of the parts that changed;
// it also takes the presses on the button bar.
//
// Registrations: the engine host's, guidance's and route work's listeners
// for the state's whole life (the host's one enabled only while the screen
// is shown); positions and trip values only while shown, each at most once.
// Every callback from another thread only copies values into the drawer
// (under its lock) and asks for redraws.
#include <atomic>
#include <functional>
#include <mutex>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/host/IMapDatasetListener.h"
#include "zozodi/location/ILocationListener.h"
#include "zozodi/location/ITripStatListener.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/IRouteListener.h"
#include "zozodi/route/IRouterMainListener.h"

namespace zozodi {

class CLocationManager;
class CRouteInfoDrawer;
class TripStat;

// "zozodi.state.route_info"
class CRouteInfoState : public CFrameState,
                        public IMapDatasetListener,
                        public ILocationListener,
                        public IRouterMainListener,
                        public ITripStatListener,
                        public IRouteListener {
    ZOZODI_CLASS(CRouteInfoState)
public:
    // Where the values come from; the program's own for what is not set.
    struct Sources {
        CLocationManager* locations = nullptr;
        TripStat* trips = nullptr;
        std::function<void(IMapDatasetListener*)> addMapListener, removeMapListener;
        std::function<void(IRouterMainListener*)> addGuidanceListener, removeGuidanceListener;
        std::function<void(IRouteListener*)> addRouteListener, removeRouteListener;
        std::function<RouteTotals()> routeTotals;
        std::function<RouteRecord()> routeRecord;
        std::function<CString()> routeText;
        std::function<size_t()> routePointCount;
    };

    // A redraw is asked for when the speed moved by more than this (m/s),
    // the heading by more than this (degrees), a coordinate by more than
    // this (radians).
    static constexpr float kSpeedStep = 1.0f;
    static constexpr float kHeadingStep = 0.5f;
    static constexpr float kCoordinateStep = 1.0e-5f;

    CRouteInfoState();
    explicit CRouteInfoState(Sources sources);
    ~CRouteInfoState() override;

    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    void onMapDatasetEvent(int32_t code) override;
    void onLocation(const CLocationFix& fix) override;
    void onSatellites(int, int, const int32_t*, const CSatelliteInfo*) override {}
    void onRouterEvent(int32_t code, int32_t argument) override;
    void onTripStat(const TripStatRecord& record) override;
    void onRouteEvent(int32_t code, const double* progress) override;
    void onFixEvent(int32_t, int32_t, int32_t, double) override {}

    bool isShown() const { return m_Shown; }
    bool isSuspended() const { return m_Suspended.load(); }

private:
    CRouteInfoDrawer* page() const;
    void redraw(int area) const;
    void activate();
    void deactivate();
    void storeTotals(CRouteInfoDrawer* drawer, const RouteTotals& totals, bool always);

    Sources m_Sources;
    // Written on the threads named by their callbacks.
    std::atomic<bool> m_Suspended{false};
    RouteTotals m_Totals;  // the engine host's and route work's threads
    std::mutex m_TotalsLock;
    CLocationFix m_LastFix;  // the position thread
    float m_ShownSpeed = 0;
    float m_ShownHeading = 0;
    TripStatRecord m_TripRecord;  // under the trip statistics' lock
    // Main thread.
    bool m_Shown = false;
    bool m_PositionsHeard = false;
    bool m_TripsHeard = false;
};

// "zozodi.fsm.trip_computer": the one state, its drawer, and the root
// events as self-transitions so that they reach the state's reenter.
class CTripComputerFSM : public CFrameFSM {
    ZOZODI_CLASS(CTripComputerFSM)
public:
    CTripComputerFSM() = default;
    // The state takes its values from these (tests).
    explicit CTripComputerFSM(CRouteInfoState::Sources sources) : m_Sources(std::move(sources)) {}
    void getInitialState(CRefPtr<CFSMState>& state) override;

private:
    CRouteInfoState::Sources m_Sources;
};

}  // namespace zozodi
