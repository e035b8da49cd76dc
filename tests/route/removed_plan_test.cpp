// A route removed (from a menu, by the remote control) or finished leaves
// nothing behind for a later plan: no stored points that the restore
// question or the next start would route again, and no passed point that
// would trim the next plan when it is routed again from the car.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "navcore/router/key_point.h"
#include "route/route_fixture.h"

namespace routetest {
namespace {

const RoutePoint kStart{47.10f, 9.50f}, kVia{47.12f, 9.52f}, kFinish{47.14f, 9.54f};
const RoutePoint kHere{47.20f, 9.60f}, kBookmark{47.21f, 9.61f};

std::vector<RoutePoint> planPointsOf(const CRoutePlan& plan) { return {plan.points.begin(), plan.points.end()}; }

struct RouteEnd {
    const char* name;
    std::function<void(CRouterMain&)> end;
};

const RouteEnd kRouteEnds[] = {
    {"removed from a menu", [](CRouterMain& c) { c.queueRemoveRoute(); }},
    {"removed by the remote control", [](CRouterMain& c) { c.clearRouteSync(0); }},
    {"finished",
     [](CRouterMain& c) {
         c.onFixEvent(navcore::Key_point::finish, 2, 2, 40.0);
         c.arrivalPlayed();
     }},
};

TEST_F(RouterTest, AnEndedRouteIsNotRestored) {
    profile->Init(CPath("settings.db"));
    CRouterMain& c = controller();
    for (const RouteEnd& e : kRouteEnds) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(c.route(makePlan({kStart, kVia, kFinish})), 1);
        manager->drop_pending();
        runFake(1, false);  // made: its points are stored
        ASSERT_TRUE(c.hasRouteHints());

        e.end(c);
        manager->drop_pending();
        EXPECT_EQ(c.routePlan().points.size(), 0u);
        EXPECT_FALSE(c.hasRouteHints());
        // The restore question, answered late, finds nothing to route.
        EXPECT_EQ(c.restoreRoute(), 0);
        EXPECT_EQ(c.routePlan().points.size(), 0u);
        EXPECT_TRUE(pending().empty());
    }
}

// The car passed the via point of a route that then ended; the next plan,
// routed again from the car (a re-route), keeps all its points.
TEST_F(RouterTest, APointPassedOnAnEndedRouteDoesNotTrimTheNextPlan) {
    CRouterMain& c = controller();
    std::vector<RouteEnd> ends(std::begin(kRouteEnds), std::end(kRouteEnds));
    ends.push_back({"replaced by a new plan", [](CRouterMain&) {}});
    for (const RouteEnd& e : ends) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(c.route(makePlan({kStart, kVia, kFinish})), 1);
        manager->drop_pending();
        c.onFixEvent(navcore::Key_point::via, 1, 3, 0.0);
        e.end(c);
        manager->drop_pending();

        ASSERT_EQ(c.route(makePlan({kHere, kBookmark})), 1);
        manager->drop_pending();
        runFake(2, false);
        EXPECT_EQ(planPointsOf(c.routePlan()), (std::vector<RoutePoint>{kHere, kBookmark}));
        c.queueRemoveRoute();
        manager->drop_pending();
    }
}

}  // namespace
}  // namespace routetest
