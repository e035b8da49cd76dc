/*
 * Builds the route screen's state machine from three states, the route menu, the add-point menu
 * and the map state, each paired with its own drawer in the constructor. The constructor's
 * transition table decides which events each state accepts and where they lead; events routed back
 * to the same state are accepted without a change of state. handle() lets the base machine act
 * first and, only on root deactivation, winds the machine back to the route menu so the next visit
 * starts there.
 */
#include "zozodi/routescreens/CRouteFSM.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/routescreens/CRouteMainDrawer.h"
#include "zozodi/routescreens/CRouteMainState.h"
#include "zozodi/routescreens/CRouteMenuDrawer.h"
#include "zozodi/routescreens/RouteMenuStates.h"
#include "zozodi/routescreens/RouteScreenEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteFSM, CFrameFSM, "zozodi.fsm.route")

CRouteFSM::CRouteFSM()
    : m_Menu(new CRouteGeneralState), m_AddPoint(new CRouteAddPointState), m_Map(new CRouteMainState) {
    static_cast<CFrameState*>(m_Menu.get())->setDrawer(CRefPtr<CDrawer>(new CRouteGeneralDrawer));
    static_cast<CFrameState*>(m_AddPoint.get())->setDrawer(CRefPtr<CDrawer>(new CRouteAddPointDrawer));
    static_cast<CFrameState*>(m_Map.get())->setDrawer(CRefPtr<CDrawer>(new CRouteMainDrawer));

    // Wraps addTransition so each row of the table can name the event by its class info; the
    // address of that info is what gets registered.
    const auto add = [this](const CRefPtr<CFSMState>& from, const CClassInfo& event, const CRefPtr<CFSMState>& to) {
        addTransition(from, &event, to);
    };
    add(m_Menu, CRouteAddPointEvent::classInfo(), m_AddPoint);
    add(m_Menu, CRouteShowOnMapEvent::classInfo(), m_Map);
    // Routed to itself: the menu accepts these events and stays current.
    add(m_Menu, CRouteCoordinateNewEvent::classInfo(), m_Menu);
    add(m_Menu, CActivateRootEvent::classInfo(), m_Menu);
    add(m_Menu, CDeactivateRootEvent::classInfo(), m_Menu);

    // Back from the add-point menu always lands on the route menu, whichever state came before it.
    add(m_AddPoint, CSettingsBackEvent::classInfo(), m_Menu);
    add(m_AddPoint, CRouteShowOnMapEvent::classInfo(), m_Map);
    add(m_AddPoint, CSuspendRootActivityEvent::classInfo(), m_AddPoint);
    add(m_AddPoint, CResumeRootActivityEvent::classInfo(), m_AddPoint);
    add(m_AddPoint, CRouteCoordinateEvent::classInfo(), m_AddPoint);

    add(m_Map, CSettingsBackEvent::classInfo(), m_Menu);
    add(m_Map, CRouteAddPointEvent::classInfo(), m_AddPoint);
    // Eight events the map state handles while staying current.
    for (const CClassInfo* self :
         {&CRouteShowOnMapEvent::classInfo(), &CRouteCoordinateNewEvent::classInfo(), &CRouteCenteringEvent::classInfo(),
          &CRouteSearchEvent::classInfo(), &CRouteCoordinateEvent::classInfo(), &CSuspendRootActivityEvent::classInfo(),
          &CResumeRootActivityEvent::classInfo(), &CRouteMapViewEvent::classInfo()})
        add(m_Map, *self, m_Map);
}

void CRouteFSM::getInitialState(CRefPtr<CFSMState>& state) { state = m_Menu; }

// The members are only set in the constructor, so these casts back to the types created there
// hold.
CRouteGeneralState* CRouteFSM::menu() const { return static_cast<CRouteGeneralState*>(m_Menu.get()); }
CRouteAddPointState* CRouteFSM::addPointMenu() const { return static_cast<CRouteAddPointState*>(m_AddPoint.get()); }
CRouteMainState* CRouteFSM::mapState() const { return static_cast<CRouteMainState*>(m_Map.get()); }

void CRouteFSM::handle(CRefPtr<CEvent>& event) {
    CFrameFSM::handle(event);
    // The base call has already passed the deactivation to the current state; only then is the
    // menu restored.
    if (!event || !queryAs<CDeactivateRootEvent>(event.get())) return;
    CFSMState* current = currentState();
    // Already on the menu: nothing to undo or return to.
    if (!current || current == m_Menu.get()) return;
    // The menu was the screen's first page of this visit: its title, its
    // point target and the paused position go with the screen.
    m_Menu->onReenter(event);
    returnTo(m_Menu.get());
}

}  // namespace zozodi
