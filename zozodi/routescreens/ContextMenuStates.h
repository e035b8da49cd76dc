#pragma once
// The map context menu's menu states. Every action edits a copy of the
// routing controller's route points, hands the whole list back as the new
// route and sends the cursor again, so that the menu follows the route.
#include <cstdint>

#include "zozodi/routescreens/CBaseCMState.h"

namespace zozodi {

// "...basecm.pointroutenogps": route from, route to, add to route, delete route.
class CPointRouteNoGpsCMState : public CBaseCMState {
    ZOZODI_CLASS(CPointRouteNoGpsCMState)
public:
    void action(int32_t row) override;
};

// "...basecm.pointnoroutenogps": route from, route to.
class CPointNoRouteNoGpsCMState : public CBaseCMState {
    ZOZODI_CLASS(CPointNoRouteNoGpsCMState)
public:
    void action(int32_t row) override;
};

// "...basecm.routepoint": delete the via point under the cursor.
class CRoutePointCMState : public CBaseCMState {
    ZOZODI_CLASS(CRoutePointCMState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    void action(int32_t row) override;
    int32_t index() const { return m_Index; }

private:
    int32_t m_Index = -1;
};

// "...basecm.pointroutegps": route to, add to route, delete route.
class CPointRouteGpsCMState : public CBaseCMState {
    ZOZODI_CLASS(CPointRouteGpsCMState)
public:
    void action(int32_t row) override;
};

// "...basecm.pointnoroutegps": route to, from the current position.
class CPointNoRouteGpsCMState : public CBaseCMState {
    ZOZODI_CLASS(CPointNoRouteGpsCMState)
public:
    void action(int32_t row) override;
};

}  // namespace zozodi
