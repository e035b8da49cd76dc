#include <unistd.h>

#include <cmath>
#include <thread>

#include "host/host_fixture.h"
#include "navcore/env.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "platform/thread.h"

namespace hosttest {
namespace {

// The process-wide host: once per test process (ctest runs each test in a
// process of its own).
TEST_F(HostTest, FirstAccessorCallFromAnyThreadBuildsOneEngine) {
    // A tool installed the dataset first: it stays the one.
    navcore::Shared_ptr<navcore::Global_dataset> early = navcore::install_map_dataset();
    const int threadsBefore = platform::running_thread_count();

    CMapDataset* seen[2] = {nullptr, nullptr};
    float headings[2] = {-1, -1};
    std::thread a([&] {
        headings[0] = current_heading();
        seen[0] = &CMapDataset::instance();
    });
    std::thread b([&] {
        headings[1] = current_heading();
        seen[1] = &CMapDataset::instance();
    });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(headings[0], 0.0f);
    EXPECT_EQ(headings[1], 0.0f);
    // "GPSThreadProc" and "RouteManager", once.
    EXPECT_EQ(platform::running_thread_count(), threadsBefore + 2);

    CMapDataset& host = CMapDataset::instance();
    navcore::Env& env = navcore::Env_ref::get();
    EXPECT_EQ(env.dataset.get(), early.get());
    EXPECT_EQ(host.dataset().get(), early.get());
    EXPECT_TRUE(env.pager);
    EXPECT_TRUE(env.router);
    EXPECT_EQ(env.router->options(), 0);
    EXPECT_TRUE(env.route_manager);
    EXPECT_EQ(env.product_props, &host.props());
    EXPECT_EQ(env.jam_table_ref.get(), host.jams().get());
    EXPECT_NE(env.path_cache, nullptr);
    EXPECT_NE(env.hier_name_cache, nullptr);
    EXPECT_NE(env.hier_obj_cache, nullptr);
    EXPECT_TRUE(env.router->get_valid_layers().empty());  // no map open

    CLocationFix fix;
    fix.latitude = 9;
    current_location_fix(fix);
    EXPECT_EQ(fix.latitude, 0.0);
    EXPECT_EQ(fix.longitude, 0.0);
    EXPECT_LT(fix.horizontalAccuracy, 0.0);
    EXPECT_EQ(current_db_index(), 0);
    EXPECT_EQ(active_map_settings(), active_map_settings());
    navcore::Map_point m = geo_to_map({0.8228f, 0.1661f});
    EXPECT_NEAR(map_to_geo(m).lat, 0.8228f, 1e-6);
    EXPECT_EQ(host.getMapFixedPos(), nullptr);
    EXPECT_EQ(host.getMatchCandidate(), nullptr);
    host.shutdown();
}

TEST(HostProjection, GeoToMapAndBackKeepsThePoint) {
    const GeoPointF points[] = {{0.8228f, 0.1661f}, {-0.5f, -2.9f}, {0.0f, 0.0f}, {1.2f, 3.1f}};
    for (const GeoPointF& p : points) {
        navcore::Map_point m = CMapDataset::geoToMap(p);
        GeoPointF back = CMapDataset::mapToGeo(m);
        // One map unit, and the rounding of the single-precision result.
        EXPECT_NEAR(back.lat, p.lat, navcore::radians_per_map_unit + std::abs(p.lat) * 1.2e-7);
        EXPECT_NEAR(back.lon, p.lon, navcore::radians_per_map_unit + std::abs(p.lon) * 1.2e-7);
        EXPECT_EQ(CMapDataset::geoToMap(back).x, m.x);
    }
}

TEST_F(HostTest, ExitStepEndsTheHostsThreadsBeforeTheFinalWait) {
    // The process-wide host is built once per process: the statement runs
    // in a fresh run of this test program (the threadsafe style execs it),
    // whatever hosts and threads other tests left in this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int code = platform::running_thread_count() == 0 ? 0 : 9;
            CMapDataset& host = CMapDataset::instance();
            if (code == 0 && platform::running_thread_count() != 2) code = 10;
            host.shutdown();
            host.shutdown();  // a second call does nothing
            if (code == 0 && !platform::wait_for_all_threads(5000)) code = 11;
            if (code == 0 && platform::running_thread_count() != 0) code = 12;
            _exit(code);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace hosttest
