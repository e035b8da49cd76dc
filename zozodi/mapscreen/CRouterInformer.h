#pragma once
// The route progress strip: a thin bar shown while a route is computed,
// with a green line growing over it, and hidden when the computation
// finishes; the map is then rendered again so that the new route shows.
// "zozodi.drawer.router.informer" draws it, "zozodi.fsm.router.informer"
// follows the routing controller as a route listener.
//
// Threads: route events come on the route manager's thread. The progress is
// an atomic the paint reads; showing and hiding the frame (frames belong to
// "MainThread") and the map's render request travel to the main queue as an
// event. A press on the bar takes the pointer, so a tap there never
// reaches the map below. An error leaves the bar shown: the next
// computation's start or finish changes it.
#include <atomic>
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/route/IRouteListener.h"

namespace zozodi {

class CRouterMain;

// "zozodi.drawer.router.informer"
class CRouterInformerDrawer : public CDrawer {
    ZOZODI_CLASS(CRouterInformerDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;

    // 0..1; any thread.
    void setProgress(double progress) { m_Progress.store(progress); }
    double progress() const { return m_Progress.load(); }
    // The frame's rectangle, set once at creation.
    void setRect(const CRectF& rect) { m_Rect = rect; }
    const CRectF& rect() const { return m_Rect; }

private:
    std::atomic<double> m_Progress{0.0};
    CRectF m_Rect;
};

// "zozodi.fsm.router.informer"
class CRouterInformerFSM : public CFrameFSM, public IRouteListener {
    ZOZODI_CLASS(CRouterInformerFSM)
public:
    // Without a controller it hears nothing (the class registry's form).
    CRouterInformerFSM();
    // Listens to `router` (when given) from now until its destruction; the
    // frame's changes go through `mainQueue`.
    CRouterInformerFSM(const CRefPtr<CRouterInformerDrawer>& drawer, const CRefPtr<CNavcoreDrawer>& mapDrawer,
                       CRouterMain* router, CEventQueue& mainQueue);
    ~CRouterInformerFSM() override;

    void getInitialState(CRefPtr<CFSMState>& state) override;
    bool onMouse(int32_t kind, CPointF point) override;

    // IRouteListener; the route manager's thread.
    void onRouteEvent(int32_t code, const double* progress) override;
    void onFixEvent(int32_t, int32_t, int32_t, double) override {}

    // The main queue's side of a start (show) or finish (hide).
    void applyRouteEvent(int32_t code);

private:
    class Relay;
    CRefPtr<CRouterInformerDrawer> m_Drawer;
    CRefPtr<CNavcoreDrawer> m_MapDrawer;
    CRouterMain* m_pRouter = nullptr;
    CEventQueue* m_pQueue = nullptr;
    CRefPtr<CEventHandler> m_Relay;
};

// The strip over `rect`, hidden until a computation starts.
CRefPtr<CFrame> createRouterInformer(const CRectF& rect, const CRefPtr<CNavcoreDrawer>& mapDrawer);
// The same with the controller and the main queue given (tests).
CRefPtr<CFrame> createRouterInformer(const CRectF& rect, const CRefPtr<CNavcoreDrawer>& mapDrawer, CRouterMain* router,
                                     CEventQueue& mainQueue);

}  // namespace zozodi
