#pragma once
// "zozodi.fsm.address_search": the address search's one state machine. Its
// seventeen frame states are the pages of the search (query, searching,
// keyword results, types, addresses, house numbers, the result on the map,
// keyboard languages), built once with the machine; the events of
// AddressSearchEvents.h move it between them. Leaving the search's root
// brings every page back to the query page.
//
// The machine is also the program's default route-to target: its
// IPointTarget routes from the current position to a point.
//
// Built and started on the start-up thread; from then on every event runs
// on "MainThread".
#include <cstdint>

#include "navcore/geo_math.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/route/CRoutePlan.h"
#include "zozodi/search/IPointTarget.h"

namespace zozodi {

class CAddressSearchFSM : public CFrameFSM, public IPointTarget {
    ZOZODI_CLASS(CAddressSearchFSM)
public:
    // The pages, in the order the machine makes them.
    enum Page : int32_t {
        input,
        result_check,
        result_found,
        result_notfound,
        nn_found,
        found,
        browse_found,
        browse_found_house,
        browse_nn_found,
        select_object,
        houses_input,
        houses_list,
        browse_house,
        houses_list_found,
        houses_list_nn,
        houses_notfound,
        keyboard_languages,
        pageCount
    };
    static const char* pageName(Page page);

    // Makes the state of a page.
    using PageMaker = CRefPtr<CFrameState> (*)(Page page);

    // Takes entry [0] of route_to_link; each page has its own state.
    CAddressSearchFSM();
    // The pages' states made by `makePage` (tests walk the table over
    // pages that only log).
    explicit CAddressSearchFSM(PageMaker makePage);
    // Clears that entry while it still names this machine.
    ~CAddressSearchFSM() override;

    void getInitialState(CRefPtr<CFSMState>& state) override;

    // The page's state; null before the machine has started.
    CFrameState* page(Page page) const;
    // The page whose state is current; pageCount for none.
    Page currentPage() const;

    // IPointTarget: "T_ID_ROUTE_TO".
    CString getTitle() override;
    // Back to the map, and a route from the current position (when one is
    // known) to `point`.
    void usePoint(RoutePoint point) override;

private:
    PageMaker m_MakePage;
    CString m_Title;
    CRefPtr<CFrameState> m_Pages[pageCount];
};

// The plan of a route to `destination` from `position` (map units); a
// position with a zero coordinate is not known and gives the destination
// alone.
CRoutePlan route_to_point_plan(navcore::Map_point position, RoutePoint destination);

}  // namespace zozodi
