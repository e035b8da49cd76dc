#pragma once
// "zozodi.fsm.routing.contextmenu": the routing menu of the screens that
// show a search result or a bookmark on the map: route from the place,
// route to it, or add it to the route, then back to the map. The first
// cursor after the screen became active chooses the menu; leaving the
// screen forgets it.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/routescreens/CBaseCMState.h"

namespace zozodi {

class CRoutingContextMenuFSM : public CFrameFSM {
    ZOZODI_CLASS(CRoutingContextMenuFSM)
public:
    CRoutingContextMenuFSM() = default;

    void setMenuRect(const CRectF& rect) { m_MenuRect = rect; }
    const CRectF& menuRect() const { return m_MenuRect; }

    void getInitialState(CRefPtr<CFSMState>& state) override;
    void handle(CRefPtr<CEvent>& event) override;
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;

private:
    CRectF m_MenuRect;
};

// "zozodi.state.initcm": no menu.
class CRoutingInitCMState : public CFrameState {
    ZOZODI_CLASS(CRoutingInitCMState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
};

// Each action does nothing for a cursor box without width; otherwise it
// routes the edited points and leaves the screen.
// "zozodi.state.basecm.noroutenogps": route from, route to.
class CNoRouteNoGpsCMState : public CBaseCMState {
    ZOZODI_CLASS(CNoRouteNoGpsCMState)
public:
    void action(int32_t row) override;
};

// "zozodi.state.basecm.routenogps": route from, route to, add to route.
class CRouteNoGpsCMState : public CBaseCMState {
    ZOZODI_CLASS(CRouteNoGpsCMState)
public:
    void action(int32_t row) override;
};

// "zozodi.state.basecm.noroutegps": route to, from the current position.
class CNoRouteGpsCMState : public CBaseCMState {
    ZOZODI_CLASS(CNoRouteGpsCMState)
public:
    void action(int32_t row) override;
};

// "zozodi.state.basecm.routegps": route to, add to route.
class CRouteGpsCMState : public CBaseCMState {
    ZOZODI_CLASS(CRouteGpsCMState)
public:
    void action(int32_t row) override;
};

}  // namespace zozodi
