#include <array>
#include <cstring>
#include <optional>

#include "route/route_fixture.h"
#include "zozodi/device/Audio_sink.h"
#include "zozodi/route/RouteServices.h"

namespace routetest {
namespace {

std::array<int32_t, 18> valuesOf(const navcore::Route_nav_fix_parameters& p) {
    static_assert(sizeof(p) == 18 * sizeof(int32_t));
    std::array<int32_t, 18> values{};
    std::memcpy(values.data(), &p, sizeof(p));
    return values;
}

constexpr std::array<int32_t, 18> kDefaults = {100, 100, 500, 4,  2000, 10000, 5, 10, 4,
                                               5,   300, 40,  10, 60,   60,    0, 0,  500};

struct SilentVoice : Audio_sink {
    int length(const CString&) override { return 0; }
    void push(const CString&) override {}
    void push_pause(int) override {}
    void pop() override {}
    void clear() override {}
    void play() override {}
    void stop() override {}
};

TEST_F(RouterTest, ConstructionPublishesGuidanceAndRegistersWithHostQueueAndLocationManager) {
    CRouterMain& c = controller(true);
    navcore::Env& env = navcore::Env_ref::get();
    ASSERT_TRUE(c.routeNav());
    ASSERT_TRUE(c.routeNavFix());
    EXPECT_EQ(env.route_nav.get(), c.routeNav().get());
    // The current-street command reads route following through the
    // environment: it is the controller's object.
    EXPECT_EQ(env.nav_fix.get(), c.routeNavFix().get());
    EXPECT_TRUE(env.guidance_thread_enabled);
    EXPECT_EQ(c.router().get(), env.router.get());
    EXPECT_EQ(valuesOf(c.routeNav()->parameters), kDefaults);
    EXPECT_EQ(valuesOf(c.routeNavFix()->parameters()), kDefaults);
    EXPECT_TRUE(c.routeNavFix()->reroute_enabled.load());
    EXPECT_EQ(c.routeNavFix()->reroute_delay.load(), 2000);
    setGuidanceThread(false);

    // Map-dataset listener at priority 0, enabled: the host's "map goes"
    // reaches route following.
    EXPECT_EQ(c.m_Priority, 0);
    EXPECT_EQ(c.m_Enabled.load(), 1);
    navcore::Route_status status;
    status.remaining_distance = 12;
    c.routeNavFix()->set_route_status(status);
    host->notifyListeners(IMapDatasetListener::MapWillBeDestroyed);
    EXPECT_EQ(c.routeNavFix()->route_status(), navcore::Route_status());

    // Its own route listener hears the queue's items.
    runFake(2, false);
    EXPECT_EQ(c.m_Kind.load(), 2);

    // Location listener: a lone destination is routed from the first fix.
    c.route(makePlan({{47.2f, 9.6f}}));
    locationManager->onLocation(hosttest::makeFix(47.1, 9.5, 0, 0, 6));
    EXPECT_EQ(pending().size(), 1u);
}

TEST_F(RouterTest, MapOpeningCreatesTheControllerOnceAndHandsItTheVoice) {
    SilentVoice voice;
    int made = 0;
    installRouterHandOver(
        *host,
        [&]() -> CRouterMain& {
            if (!router) ++made;
            return controller();
        },
        [&]() -> Audio_sink* { return &voice; });
    EXPECT_FALSE(router);
    const std::string map = writeMap("town.map", "");
    ASSERT_TRUE(host->openMapDataset(CString(map.c_str())));
    ASSERT_TRUE(router);
    EXPECT_EQ(router->voiceHandler(), &voice);
    EXPECT_EQ(navcore::Env_ref::get().route_nav.get(), router->routeNav().get());
    ASSERT_TRUE(host->openMapDataset(CString(map.c_str())));
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace routetest
