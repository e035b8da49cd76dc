/*
 * Tests what building the routing controller sets up. Guidance and route following are published
 * in the shared environment with default parameters. The controller is registered as map-dataset,
 * route and location listener. The current-street API command answers from its route following,
 * and the host creates it once when a map opens and hands it the voice. valuesOf turns a parameter
 * block into 18 integers so it can be compared with kDefaults, and SilentVoice is an audio sink
 * that does nothing.
 */
#include <array>
#include <cstring>
#include <optional>

#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/town_plan.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/page_id.h"
#include "platform/clock.h"
#include "route/route_fixture.h"
#include "support/temp_dir.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/device/Audio_sink.h"
#include "zozodi/route/RouteServices.h"

namespace routetest {
namespace {

// The static_assert pins the parameter block to exactly 18 int32 values, so memcpy copies every
// field and nothing else; a changed layout fails the build instead of the comparison.
std::array<int32_t, 18> valuesOf(const navcore::Route_nav_fix_parameters& p) {
    static_assert(sizeof(p) == 18 * sizeof(int32_t));
    std::array<int32_t, 18> values{};
    std::memcpy(values.data(), &p, sizeof(p));
    return values;
}

// The expected defaults, in the field order of Route_nav_fix_parameters; guidance and route
// following must both start with them.
constexpr std::array<int32_t, 18> kDefaults = {100, 100, 500, 4,  2000, 10000, 5, 10, 4,
                                               5,   300, 40,  10, 60,   60,    0, 0,  500};

// Reports a length of 0 for every text and ignores every playback call, so handing it over can be
// checked without any sound.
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
    // A status that differs from the default, so that the reset on MapWillBeDestroyed can be seen.
    c.routeNavFix()->set_route_status(status);
    host->notifyListeners(IMapDatasetListener::MapWillBeDestroyed);
    EXPECT_EQ(c.routeNavFix()->route_status(), navcore::Route_status());

    // Its own route listener hears the queue's items.
    runFake(2, false);
    // The kind of the last item heard becomes 2.
    EXPECT_EQ(c.m_Kind.load(), 2);

    // Location listener: a lone destination is routed from the first fix.
    c.route(makePlan({{47.2f, 9.6f}}));
    // The plan has only a destination, so an accurate first fix (accuracy 6) queues exactly one
    // route request.
    locationManager->onLocation(hosttest::makeFix(47.1, 9.5, 0, 0, 6));
    EXPECT_EQ(pending().size(), 1u);
}

// The current-street command answers from the position history of the
// controller's route following, once the controller has published it.
TEST_F(RouterTest, CurrentStreetAnswersFromTheControllersRouteFollowing) {
    mapbuild::Map_summary summary;
    // Builds a map database from the town plan JSON and writes it out, so that the street objects
    // really exist in an open dataset.
    const mapbuild::Built_database town = mapbuild::build_database(mapbuild::map_osm_extract(
        mapbuild::read_town_plan(navtest::read_text(std::string(NAV_SOURCE_DIR) + "/tests/dataset/data/geocode_town.json")),
        {}, summary));
    const std::string map = tmp.write("geocode.ndb", town.image.bytes()).string();
    CRouterMain& c = controller();
    ASSERT_TRUE(host->openMapDataset(CString(map.c_str())));
    const uint32_t slot = uint32_t(host->currentDbIndex());

    // A path of a street with a name.
    navcore::Map_objects& objects = navcore::Env_ref::get().dataset->objects();
    navcore::obj_id street = navcore::invalid_obj_id;
    // Walks every written path and keeps the first one that has a name and a hierarchy link. The
    // invalid_obj_id guard stops later matches from replacing it.
    for (const auto& block : town.written.paths)
        for (const auto& list : block)
            for (const mapbuild::Written_path& w : list) {
                const navcore::obj_id id = navcore::make_path_obj_id(navcore::make_page_id(slot, w.place.page_index),
                                                                     w.place.page_offset, w.place.item_index);
                const navcore::Map_path& path = objects.get_path(id);
                if (street == navcore::invalid_obj_id && !path.names.empty() &&
                    path.first_hier_link != navcore::invalid_obj_id)
                    street = id;
            }
    ASSERT_NE(street, navcore::invalid_obj_id);

    CApiDispatcher dispatcher;
    const char* const currentStreet = "zozodi.api.geocoding.currentStreet";
    Json::Value reply;
    ASSERT_TRUE(dispatcher.call(CString(currentStreet), Json::Value(), reply)) << reply.toStyledString();
    EXPECT_FALSE(reply.isMember("id")) << reply.toStyledString();  // nothing driven yet

    // Records the street as just driven, at the current tick; the reply must then name it and
    // carry a formatted address.
    c.routeNavFix()->record_at(street, platform::tick_count_ms());
    reply = Json::Value();
    ASSERT_TRUE(dispatcher.call(CString(currentStreet), Json::Value(), reply)) << reply.toStyledString();
    EXPECT_EQ(reply["id"].asUInt64(), street) << reply.toStyledString();
    EXPECT_TRUE(reply.isMember("formattedAddress")) << reply.toStyledString();
}

TEST_F(RouterTest, MapOpeningCreatesTheControllerOnceAndHandsItTheVoice) {
    SilentVoice voice;
    int made = 0;
    // made counts only the factory calls that find no controller yet, so a count of 1 after two
    // openings shows that the second opening reused the first controller.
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
