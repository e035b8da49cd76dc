#pragma once
// What became of one new-route request of the routing controller: the
// controller hears whether the plan it was queued for made a route, so
// that a plan whose points made no route does not stay the plan. A request
// that could not run for want of a map leaves the plan as it is. The request may
// outlive the controller in the route manager's queue: it reaches the
// controller through a link the controller cuts when it goes.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "navcore/router/work_item.h"
#include "zozodi/route/CRoutePlan.h"

namespace zozodi {

class CRouterMain;

class RoutePlanOutcome : public navcore::Work_listener {
public:
    struct Link {
        std::mutex lock;
        CRouterMain* owner = nullptr;
    };

    // `turn`: the controller's count of plans when `plan` became the plan.
    RoutePlanOutcome(std::shared_ptr<Link> link, uint64_t turn, CRoutePlan plan);

    // On the route manager's thread, one request's events in order; a
    // failed request reports its error before it is finished.
    void started(int32_t) override {}
    void progress(int32_t, double) override {}
    void finished(int32_t kind) override;
    void error(int32_t kind, int32_t code, const std::string& message) override;

private:
    std::shared_ptr<Link> m_Link;
    const uint64_t m_Turn;
    const CRoutePlan m_Plan;
    bool m_bFailed = false;
};

}  // namespace zozodi
