#pragma once
// The threaded drives of the demo town: the engine host with the demo town
// and the program's rules in a child of the test (which starts the Lisp run
// time on its main thread), a route the routing controller computes between
// two points of the town's plan, and the NMEA file of a drive along it that
// the NMEA file provider replays at NMEA speed 4.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "guidance_replay/lib/guidance_replay.h"
#include "host/map_fixture.h"
#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/lisp_runtime.h"
#include "navcore/router/route.h"
#include "navcore/router/route_manager.h"
#include "navcore/store2/global_dataset.h"
#include "nmea_gen/lib/nmea_stream.h"
#include "support/child_checks.h"
#include "zozodi/location/CNMEAfileProvider.h"
#include "zozodi/route/CRouterMain.h"

namespace drivetest {

using namespace zozodi;
constexpr double deg = M_PI / 180.0;

// A point of the demo town's plan (metres east and north of its origin).
inline RoutePoint town_point(double east, double north) {
    const navcore::Map_point o = navcore::geo_to_map_point(37.5 * deg, 55.5 * deg);
    const double units = 1.0 / navcore::map_point_distance(o.x, o.y, o.x + 1, o.y);
    const navcore::Geo_point g = navcore::map_point_to_geo(int32_t(std::lround(o.x + east * units)),
                                                           int32_t(std::lround(o.y + north * units)));
    return {float(g.lat / deg), float(g.lon / deg)};
}

// The samples of a drive along `polyline` at 50 km/h whose last `metres`
// are driven at `kmh`.
inline std::vector<nmeagen::Sample> drive_with_slow_end(const std::vector<nmeagen::Geo_point>& polyline,
                                                        double metres, double kmh) {
    nmeagen::Drive whole;
    whole.polyline = polyline;
    double length = 0;
    for (size_t i = 1; i < polyline.size(); ++i) length += nmeagen::distance_m(polyline[i - 1], polyline[i]);
    if (metres <= 0 || metres >= length) return nmeagen::sample_drive(whole, metres <= 0 ? 50 : kmh);
    nmeagen::Drive fast, slow;
    double left = length - metres;  // of the fast part, still to cover
    size_t i = 1;
    for (; i < polyline.size(); ++i) {
        const double piece = nmeagen::distance_m(polyline[i - 1], polyline[i]);
        fast.polyline.push_back(polyline[i - 1]);
        if (piece >= left) {
            const double f = piece > 0 ? left / piece : 0;
            const nmeagen::Geo_point& a = polyline[i - 1];
            const nmeagen::Geo_point& b = polyline[i];
            const nmeagen::Geo_point split{a.lon + (b.lon - a.lon) * f, a.lat + (b.lat - a.lat) * f};
            fast.polyline.push_back(split);
            slow.polyline.push_back(split);
            break;
        }
        left -= piece;
    }
    slow.polyline.insert(slow.polyline.end(), polyline.begin() + ptrdiff_t(i), polyline.end());
    std::vector<nmeagen::Sample> samples = nmeagen::sample_drive(fast, 50);
    samples.pop_back();  // on the split point, where the slow part starts
    const int64_t start = int64_t(samples.size());
    for (nmeagen::Sample s : nmeagen::sample_drive(slow, kmh)) {
        s.unix_time += start;
        samples.push_back(s);
    }
    return samples;
}

class Demo_town_drive : public hosttest::MapHostTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        MapHostTest::SetUp();
    }

    // In the child: the run time, the settings and the host with the demo
    // town open and routing on, before any controller is made (it connects
    // its message sinks only when routing is on).
    CMapDataset& open_demo_town() {
        // Guidance's cycle shorter than the time between fixes at NMEA speed 4.
        tmp.write("navcore-lib.lisp", "(setq *idle-route-recalc-cycle* 100)\n");
        checks_.expect(navcore::start_lisp_runtime(), "the run time starts");
        profile->Init(CPath("settings.db"));
        CMapDataset& h = makeMapHost(true);
        checks_.expect(h.openMapDataset(CString(NAV_DEMO_MAP)), "the demo town opens");
        navcore::Env_write_lock lock;
        lock.env().routing_enabled = true;
        return h;
    }

    // Routes `controller` from `from` to `to`, waits for the route manager's
    // route and writes the drive along its roads at 50 km/h, the last
    // `slowMetres` at `slowKmh`; the child ends when no route comes. Both points lie a few metres south of their streets, on
    // the side of traffic going east, so that the start's direction does
    // not hang on how the points are rounded.
    void plan_drive(CRouterMain& controller, double slowMetres = 0, double slowKmh = 50) {
        CRoutePlan plan;
        plan.points.pushBack(from);
        plan.points.pushBack(to);
        checks_.expect(controller.route(plan) == 1, "the route is queued");
        navcore::Shared_ptr<navcore::Route> route;
        for (int i = 0; i < 3000 && !route; ++i) {
            if (auto manager = navcore::Env_ref::get().route_manager) route = manager->get_route();
            if (!route) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        checks_.expect(bool(route), "the controller's route");
        if (!route) checks_.exit();
        const std::vector<nmeagen::Sample> samples = drive_with_slow_end(
            greplay::route_polyline(*route, navcore::Env_ref::get().dataset->objects()), slowMetres, slowKmh);
        nmea = tmp.write("drive.nm", nmeagen::write_stream(samples, {})).string();
        fixes.clear();
        for (const nmeagen::Sample& s : samples)
            fixes.push_back(navcore::geo_to_map_point(s.at.lon * deg, s.at.lat * deg));
    }

    // The NMEA file provider replaying the drive into the location manager.
    CRefPtr<CNMEAfileProvider> start_replay() {
        CRefPtr<CNMEAfileProvider> provider(new CNMEAfileProvider);
        provider->setFileAndSpeed(CPath(nmea.c_str()), 4.0f);
        provider->setListener(locationManager.get());
        checks_.expect(provider->start(), "the replay starts");
        return provider;
    }

    const RoutePoint from = town_point(700, 594), to = town_point(2100, 954);
    std::string nmea;
    std::vector<navcore::Map_point> fixes;  // one a second
    navtest::ChildChecks checks_;
};

}  // namespace drivetest
