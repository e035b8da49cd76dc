#pragma once
// "zozodi.fsm.route": the route screen's machine. Each visit starts at the
// route menu; from there the add-point menu and the map state follow their
// events, and leaving the screen returns the machine to the route menu for
// the next visit.
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CRouteGeneralState;
class CRouteAddPointState;
class CRouteMainState;

class CRouteFSM : public CFrameFSM {
    ZOZODI_CLASS(CRouteFSM)
public:
    CRouteFSM();

    void getInitialState(CRefPtr<CFSMState>& state) override;
    // "zozodi.event.deactivateroot" is handled by the current state; the
    // route menu then undoes its activation and becomes current without
    // being entered.
    void handle(CRefPtr<CEvent>& event) override;

    CRouteGeneralState* menu() const;
    CRouteAddPointState* addPointMenu() const;
    CRouteMainState* mapState() const;

private:
    CRefPtr<CFSMState> m_Menu;
    CRefPtr<CFSMState> m_AddPoint;
    CRefPtr<CFSMState> m_Map;
};

}  // namespace zozodi
