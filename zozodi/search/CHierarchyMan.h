#pragma once
// The front door through which the application side searches the
// administrative hierarchy of the open maps. It holds the one hierarchy
// manager of the run, turns the callers' arguments into the manager's and
// hands back the manager's results unchanged.
#include <cstdint>
#include <set>

#include "navcore/geo_math.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/hier_manager.h"
#include "navcore/store2/nn_obj_cursor.h"
#include "navcore/store2/obj_id.h"
#include "zozodi/base/CString.h"

namespace zozodi {

class CHierarchyMan {
public:
    // The run's manager, made on first use.
    static navcore::Hier_manager& Manager();

    // Parent 0: the names of every open map (the name cursor gets
    // search_budget_ms to build); otherwise the house numbers of that object.
    static navcore::Shared_ptr<navcore::Hier_query_result> Search(const CString& text, navcore::obj_id parent);
    // Space-class characters below 0x7F, " # ' ( ) , - / : ; ? \ and U+2116.
    static bool IsSeparator(std::uint32_t c);
    static constexpr std::uint32_t search_budget_ms = 500;

    // Objects near a position (radians) whose paths carry a hierarchy link;
    // the largest finite double as the limit means no limit.
    static navcore::Shared_ptr<navcore::NN_obj_cursor> SearchNear(navcore::Geo_point position, const CString& text,
                                                                  double limit);
    // Objects of the layers whose paths carry one of the requested tags.
    static navcore::Shared_ptr<navcore::NN_obj_cursor> SearchLayersNear(navcore::Geo_point position,
                                                                        std::set<navcore::obj_id> layers,
                                                                        std::set<navcore::obj_id> requested,
                                                                        double limit);
    // Objects of one category: a tag (its layers, paths carrying the tag)
    // or a layer (every path of it).
    static navcore::Shared_ptr<navcore::NN_obj_cursor> SearchCategoryNear(navcore::Geo_point position,
                                                                          navcore::obj_id category, double limit);
};

}  // namespace zozodi
