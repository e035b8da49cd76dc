/*
 * Passes a request's end to the controller through the shared link, under the link's lock, and
 * only while the link still names an owner.
 */
#include "zozodi/route/RoutePlanOutcome.h"

#include <utility>

#include "navcore/router/route_request.h"
#include "zozodi/route/CRouterMain.h"

namespace zozodi {

RoutePlanOutcome::RoutePlanOutcome(std::shared_ptr<Link> link, uint64_t turn, CRoutePlan plan)
    : m_Link(std::move(link)), m_Turn(turn), m_Plan(std::move(plan)) {}

void RoutePlanOutcome::finished(int32_t) {
    // Once an error has come, nothing more is reported, so a plan waiting for a map is not taken
    // as routed.
    if (m_bFailed) return;
    std::lock_guard<std::mutex> guard(m_Link->lock);
    if (m_Link->owner) m_Link->owner->planRouted(m_Turn, m_Plan);
}

void RoutePlanOutcome::error(int32_t, int32_t code, const std::string&) {
    m_bFailed = true;
    // Without a map the plan waits: the map opened next routes it.
    if (code == navcore::Route_request_base::code_no_map || code == navcore::Route_request_base::code_no_hints) return;
    std::lock_guard<std::mutex> guard(m_Link->lock);
    if (m_Link->owner) m_Link->owner->planFailed(m_Turn);
}

}  // namespace zozodi
