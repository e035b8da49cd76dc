/*
 * Builds the address search's state machine from tables. makePageState and makePageDrawer give
 * each page its state and drawer, and transitions lists every move as a page, an event class and a
 * target page. getInitialState makes all the pages, attaches drawers in drawerOrder, registers
 * each transition and starts on the input page. The machine also stores itself as route_to_link
 * entry 0 and clears that entry on destruction. usePoint turns a chosen point into a route from
 * the current position.
 */
#include "zozodi/search/CAddressSearchFSM.h"

#include "platform/log.h"
#include "zozodi/framework/AnimationEvents.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "zozodi/search/CAddrSrchAddressListDrawer.h"
#include "zozodi/search/CAddrSrchAddressListStates.h"
#include "zozodi/search/CAddrSrchMapBrowseState.h"
#include "zozodi/search/CAddrSrchMapDrawer.h"
#include "zozodi/search/CAddrSrchInputDrawer.h"
#include "zozodi/search/CAddrSrchKeywordListDrawer.h"
#include "zozodi/search/CAddrSrchNotFoundDrawer.h"
#include "zozodi/search/CAddrSrchResCheckState.h"
#include "zozodi/search/CAddrSrchResultPages.h"
#include "zozodi/search/CAddrSrchResultTextDrawer.h"
#include "zozodi/search/CAddrSrchSelectObjectDrawer.h"
#include "zozodi/search/CAddressSearchInputState.h"
#include "zozodi/search/CHouseNumberDrawers.h"
#include "zozodi/search/CHouseNumberStates.h"
#include "zozodi/search/CKeyboardLanguagesScreen.h"
#include "zozodi/search/KeyboardEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddressSearchFSM, CFrameFSM, "zozodi.fsm.address_search")

namespace {

using P = CAddressSearchFSM;

// Each call makes a new state object. The three house-list pages share a class, but each still
// gets its own instance, since this is called once per page.
CRefPtr<CFrameState> makePageState(P::Page page) {
    switch (page) {
        case P::input: return CRefPtr<CFrameState>(new CAddressSearchInputState);
        case P::result_check: return CRefPtr<CFrameState>(new CAddrSrchResCheckState);
        case P::result_found: return CRefPtr<CFrameState>(new CAddrSrchResFoundState);
        case P::select_object: return CRefPtr<CFrameState>(new CAddrSrchSelectObjectState);
        case P::result_notfound: return CRefPtr<CFrameState>(new CAddrSrchResNotFoundState);
        case P::found: return CRefPtr<CFrameState>(new CAddrSrchAddressFound);
        case P::nn_found: return CRefPtr<CFrameState>(new CAddrSrchNNKeywordFound);
        case P::houses_input: return CRefPtr<CFrameState>(new CHouseInputState);
        case P::houses_list:
        case P::houses_list_found:
        case P::houses_list_nn: return CRefPtr<CFrameState>(new CHouseListState);
        case P::houses_notfound: return CRefPtr<CFrameState>(new CHouseNotFoundState);
        case P::keyboard_languages: return CRefPtr<CFrameState>(new CKeyboardLanguagesState);
        case P::browse_found:
        case P::browse_found_house:
        case P::browse_nn_found:
        case P::browse_house:
        // pageCount is listed so that the switch names every enumerator; it and the four map pages
        // fall through to a map-browse state.
        case P::pageCount: break;
    }
    return CRefPtr<CFrameState>(new CAddrSrchMapBrowseState);
}

// As in makePageState: nn_found and found share the address-list drawer class and the three house
// lists share the house-list drawer class, but each page gets its own object.
CRefPtr<CDrawer> makePageDrawer(P::Page page) {
    switch (page) {
        case P::input: return CRefPtr<CDrawer>(new CAddrSrchInputDrawer);
        case P::result_check: return CRefPtr<CDrawer>(new CAddrSrchResultTextDrawer);
        case P::result_found: return CRefPtr<CDrawer>(new CAddrSrchKeywordListDrawer);
        case P::result_notfound: return CRefPtr<CDrawer>(new CAddrSrchNotFoundDrawer);
        case P::nn_found:
        case P::found: return CRefPtr<CDrawer>(new CAddrSrchAddressListDrawer);
        case P::select_object: return CRefPtr<CDrawer>(new CAddrSrchSelectObjectDrawer);
        case P::houses_input: return CRefPtr<CDrawer>(new CHouseInputDrawer);
        case P::houses_list:
        case P::houses_list_found:
        case P::houses_list_nn: return CRefPtr<CDrawer>(new CHouseListDrawer);
        case P::houses_notfound: return CRefPtr<CDrawer>(new CHouseNotFoundDrawer);
        case P::keyboard_languages: return CRefPtr<CDrawer>(new CKeyboardLanguagesDrawer);
        case P::browse_found:
        case P::browse_found_house:
        case P::browse_nn_found:
        case P::browse_house:
        // The four map pages, and pageCount, fall through to the map drawer below.
        case P::pageCount: break;
    }
    // Each result-on-the-map page keeps its own texts and marker.
    return CRefPtr<CDrawer>(new CAddrSrchMapDrawer);
}

// The order in which the pages get their drawers.
constexpr P::Page drawerOrder[] = {
    P::input,        P::result_check,  P::result_found,       P::select_object,  P::result_notfound,
    P::nn_found,     P::found,         P::browse_found,       P::browse_found_house, P::browse_nn_found,
    P::houses_input, P::houses_list,   P::browse_house,       P::houses_list_found,  P::houses_list_nn,
    P::houses_notfound, P::keyboard_languages,
};
// This counts entries only: a page listed twice together with another left out would still pass.
static_assert(sizeof(drawerOrder) / sizeof(drawerOrder[0]) == P::pageCount);

// One row of the transition table: in page `from`, an event of the class that `event` returns
// moves the machine to page `to`.
struct Row {
    P::Page from;
    // Called in getInitialState to get the class info, so the table itself holds only function
    // addresses and can be a constant array.
    const CClassInfo& (*event)();
    P::Page to;
};

// Leaving the root (deactivateroot) takes every page back to the query
// page; "same" rows exist so that the machine receives those classes.
const Row transitions[] = {
    {P::input, &CActivateRootEvent::classInfo, P::input},
    {P::input, &CDeactivateRootEvent::classInfo, P::input},
    {P::input, &CAddrSrchRequestEvent::classInfo, P::result_check},
    {P::input, &CKeyboardLanguageSelectEvent::classInfo, P::keyboard_languages},
    {P::input, &CAddrSrchCheckDelayedAutoSearchEvent::classInfo, P::input},
    {P::keyboard_languages, &CSettingsBackEvent::classInfo, P::input},
    {P::keyboard_languages, &CDeactivateRootEvent::classInfo, P::input},
    {P::result_check, &CAddrSrchFoundEvent::classInfo, P::result_found},
    {P::result_check, &CAddrSrchNotFoundEvent::classInfo, P::result_notfound},
    {P::result_check, &CAddrSrchCoordFoundEvent::classInfo, P::browse_found},
    {P::result_found, &CAddrSrchSelectObjectEvent::classInfo, P::select_object},
    {P::result_found, &CAddrSrchKeywordToNNKeywordEvent::classInfo, P::nn_found},
    {P::result_found, &CSettingsBackEvent::classInfo, P::input},
    {P::result_found, &CScrollingEvent::classInfo, P::result_found},
    {P::result_found, &CDeactivateRootEvent::classInfo, P::input},
    {P::result_notfound, &CSettingsBackEvent::classInfo, P::input},
    {P::result_notfound, &CDeactivateRootEvent::classInfo, P::input},
    {P::select_object, &CAddrSrchToAddressListEvent::classInfo, P::found},
    {P::select_object, &CAddrSrchTagToAddressListEvent::classInfo, P::found},
    {P::select_object, &CSettingsBackEvent::classInfo, P::result_found},
    {P::select_object, &CDeactivateRootEvent::classInfo, P::input},
    {P::nn_found, &CSettingsBackEvent::classInfo, P::input},
    {P::nn_found, &CAddrSrchFoundEvent::classInfo, P::result_found},
    {P::nn_found, &CAddrSrchShowOnMapEvent::classInfo, P::browse_nn_found},
    {P::nn_found, &CScrollingEvent::classInfo, P::nn_found},
    {P::nn_found, &CDeactivateRootEvent::classInfo, P::input},
    {P::found, &CSettingsBackEvent::classInfo, P::select_object},
    {P::found, &CAddrSrchShowOnMapEvent::classInfo, P::browse_found},
    {P::found, &CHousesRequestEvent::classInfo, P::houses_list_found},
    {P::found, &CHousesOnMapEvent::classInfo, P::browse_found},
    {P::found, &CScrollingEvent::classInfo, P::found},
    {P::found, &CDeactivateRootEvent::classInfo, P::input},
    {P::browse_found, &CSettingsBackEvent::classInfo, P::found},
    {P::browse_found, &CHousesRequestEvent::classInfo, P::houses_list},
    {P::browse_found, &CDeactivateRootEvent::classInfo, P::input},
    {P::browse_found, &CRepeatZoomEvent::classInfo, P::browse_found},
    {P::browse_found, &CSuspendRootActivityEvent::classInfo, P::browse_found},
    {P::browse_found, &CResumeRootActivityEvent::classInfo, P::browse_found},
    {P::browse_nn_found, &CSettingsBackEvent::classInfo, P::nn_found},
    {P::browse_nn_found, &CHousesRequestEvent::classInfo, P::houses_list_nn},
    {P::browse_nn_found, &CDeactivateRootEvent::classInfo, P::input},
    {P::browse_nn_found, &CRepeatZoomEvent::classInfo, P::browse_nn_found},
    {P::browse_nn_found, &CSuspendRootActivityEvent::classInfo, P::browse_nn_found},
    {P::browse_nn_found, &CResumeRootActivityEvent::classInfo, P::browse_nn_found},
    {P::houses_input, &CHousesOnMapEvent::classInfo, P::browse_found},
    {P::houses_input, &CSettingsBackEvent::classInfo, P::browse_found},
    {P::houses_input, &CHousesListEvent::classInfo, P::houses_list},
    {P::houses_input, &CAddrSrchNotFoundEvent::classInfo, P::houses_notfound},
    {P::houses_input, &CDeactivateRootEvent::classInfo, P::input},
    {P::houses_list, &CSettingsBackEvent::classInfo, P::browse_found},
    {P::houses_list, &CHousesOnMapEvent::classInfo, P::browse_house},
    {P::houses_list, &CHousesListEvent::classInfo, P::houses_input},
    {P::houses_list, &CDeactivateRootEvent::classInfo, P::input},
    {P::browse_house, &CSettingsBackEvent::classInfo, P::houses_list},
    {P::browse_house, &CDeactivateRootEvent::classInfo, P::input},
    {P::browse_house, &CRepeatZoomEvent::classInfo, P::browse_house},
    {P::browse_house, &CSuspendRootActivityEvent::classInfo, P::browse_house},
    {P::browse_house, &CResumeRootActivityEvent::classInfo, P::browse_house},
    {P::houses_list_found, &CSettingsBackEvent::classInfo, P::found},
    {P::houses_list_found, &CHousesOnMapEvent::classInfo, P::browse_found_house},
    {P::houses_list_found, &CHousesListEvent::classInfo, P::houses_input},
    {P::houses_list_found, &CDeactivateRootEvent::classInfo, P::input},
    {P::browse_found_house, &CSettingsBackEvent::classInfo, P::houses_list_found},
    {P::browse_found_house, &CDeactivateRootEvent::classInfo, P::input},
    {P::browse_found_house, &CRepeatZoomEvent::classInfo, P::browse_found_house},
    {P::browse_found_house, &CSuspendRootActivityEvent::classInfo, P::browse_found_house},
    {P::browse_found_house, &CResumeRootActivityEvent::classInfo, P::browse_found_house},
    {P::houses_list_nn, &CSettingsBackEvent::classInfo, P::browse_nn_found},
    {P::houses_list_nn, &CHousesOnMapEvent::classInfo, P::browse_nn_found},
    {P::houses_list_nn, &CHousesListEvent::classInfo, P::houses_input},
    {P::houses_list_nn, &CDeactivateRootEvent::classInfo, P::input},
    {P::houses_notfound, &CSettingsBackEvent::classInfo, P::houses_input},
    {P::houses_notfound, &CDeactivateRootEvent::classInfo, P::input},
};
// Counts the rows, so adding or removing a row means changing this number too.
static_assert(sizeof(transitions) / sizeof(transitions[0]) == 73);

}  // namespace

const char* CAddressSearchFSM::pageName(Page page) {
    // The names follow the Page enum's order (select_object is tenth), not drawerOrder.
    static const char* const names[pageCount] = {
        "input",           "result_check",   "result_found",      "result_notfound",  "nn_found",
        "found",           "browse_found",   "browse_found_house", "browse_nn_found", "select_object",
        "houses_input",    "houses_list",    "browse_house",      "houses_list_found", "houses_list_nn",
        "houses_notfound", "keyboard_languages",
    };
    // Anything outside 0 to pageCount - 1, pageCount included, gives "none".
    return page >= 0 && page < pageCount ? names[page] : "none";
}

// The default machine uses the real page states through makePageState.
CAddressSearchFSM::CAddressSearchFSM() : CAddressSearchFSM(&makePageState) {}

// getTitle returns this text id.
CAddressSearchFSM::CAddressSearchFSM(PageMaker makePage) : m_MakePage(makePage), m_Title("T_ID_ROUTE_TO") {
    // Stores this machine as entry 0 of route_to_link unconditionally, replacing whatever was
    // there.
    route_to_link()[0].store(this);
}

CAddressSearchFSM::~CAddressSearchFSM() {
    // No later reader may reach a machine that is gone.
    IPointTarget* self = this;
    // compare_exchange_strong clears the entry only while it still holds this machine; a target
    // that stored itself there since then stays.
    route_to_link()[0].compare_exchange_strong(self, nullptr);
    // The pages go while the machine is whole: leaving runs page code.
    leaveCurrent();
}

void CAddressSearchFSM::getInitialState(CRefPtr<CFSMState>& state) {
    // The page states are made here, when the machine starts, and not in the constructor; page()
    // therefore returns null until then.
    for (int32_t p = 0; p < pageCount; ++p) m_Pages[p] = m_MakePage(Page(p));
    // Each page gets its drawer in drawerOrder's order. m_Pages[p] is non-null because the line
    // above filled every slot.
    for (Page p : drawerOrder) m_Pages[p]->setDrawer(makePageDrawer(p));
    for (const Row& t : transitions)
        addTransition(CRefPtr<CFSMState>(m_Pages[t.from].get()), &t.event(), CRefPtr<CFSMState>(m_Pages[t.to].get()));
    // The search always starts on the query page.
    state = CRefPtr<CFSMState>(m_Pages[input].get());
}

CFrameState* CAddressSearchFSM::page(Page page) const {
    // Range-checked: an out-of-range page, pageCount included, gives null.
    return page >= 0 && page < pageCount ? m_Pages[page].get() : nullptr;
}

CAddressSearchFSM::Page CAddressSearchFSM::currentPage() const {
    CFSMState* current = currentState();
    // A linear search over the pages. With no current state the loop does not run and pageCount is
    // returned.
    for (int32_t p = 0; current && p < pageCount; ++p)
        if (m_Pages[p].get() == current) return Page(p);
    return pageCount;
}

CString CAddressSearchFSM::getTitle() { return m_Title; }

CRoutePlan route_to_point_plan(navcore::Map_point position, RoutePoint destination) {
    CRoutePlan plan;
    plan.id = CRoutePlan::kDefaultId;
    plan.points.reserve(2);
    // Both coordinates must be non-zero: a position of (0, 250) counts as unknown, and the plan
    // then holds the destination alone.
    if (position.x != 0 && position.y != 0) {
        const GeoDegrees here = CMapDataset::mapToDegrees(position);
        // The start is converted from map units to degrees and narrowed to float like the
        // destination.
        plan.points.pushBack(RoutePoint{float(here.lat), float(here.lon)});
    }
    // A known position gives two points, the start and then the destination; an unknown one gives
    // only the destination.
    plan.points.pushBack(destination);
    return plan;
}

void CAddressSearchFSM::usePoint(RoutePoint point) {
    CRouterMain& router = routeController();
    const CRoutePlan plan = route_to_point_plan(router.host().currentPosition(), point);
    // The log tells, by the plan's size, whether a start was known.
    platform::log_printf("address search: route to %.6f %.6f from %s", double(point.lat), double(point.lon),
                         plan.points.size() > 1 ? "the current position" : "no known position");
    // The search's root is unwound back to the map before the route is asked for.
    postUnwindRoot(CRefPtr<CEvent>());
    router.route(plan);
}

}  // namespace zozodi
