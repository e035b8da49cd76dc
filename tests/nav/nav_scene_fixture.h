#pragma once
// Route following on a scene map: the map, a router, a route manager whose
// queue the test steps, a renderer, a Route_nav for the parameter block,
// and a Route_nav_fix with a clock the test moves. Routes are computed by
// the router through new-route requests; fixes go through the real map
// matcher, as the GPS thread hands them over.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/product_props.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_route_display.h"
#include "navcore/route_nav.h"
#include "navcore/route_nav_fix.h"
#include "navcore/router/map_fixed_pos.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/route_request.h"
#include "navcore/router/router.h"
#include "navcore/store2/jam_table.h"
#include "router/engine_env_guard.h"
#include "router/scene_fixture.h"
#include "support/temp_dir.h"

namespace navtest {

constexpr double compass_east = std::numbers::pi / 2;
constexpr double compass_west = 3 * std::numbers::pi / 2;

class Nav_scene_test : public Engine_env_test {
protected:
    void TearDown() override {
        if (manager_) manager_->shutdown();
        {
            navcore::Env_write_lock lock;
            navcore::Env& env = lock.env();
            env.pager = saved_pager_;
            env.route_manager = navcore::Shared_ptr<navcore::Route_manager>();
            env.render_manager = navcore::Shared_ptr<navcore::Render_manager>();
            env.route_nav = navcore::Shared_ptr<navcore::Route_nav>();
            env.nav_fix = navcore::Shared_ptr<navcore::Route_nav_fix>();
            env.product_props = nullptr;
        }
        fix_ = navcore::Shared_ptr<navcore::Route_nav_fix>();
        manager_ = navcore::Shared_ptr<navcore::Route_manager>();
        matcher_.reset();
        Engine_env_test::TearDown();
    }

    void set_up(const std::string& scene_json) {
        scene_ = std::make_unique<Road_scene>(scene_json);
        jams_ = install(scene_->f.dataset);
        router_ = navcore::Router::create(0);
        renderer_ = navcore::Shared_ptr<navcore::Render_manager>(new navcore::Render_manager(&props_));
        manager_ = navcore::Shared_ptr<navcore::Route_manager>(new navcore::Route_manager(props_dir_.str(), false));
        fix_ = navcore::Shared_ptr<navcore::Route_nav_fix>(new navcore::Route_nav_fix([this] { return now; }));
        nav_ = navcore::Shared_ptr<navcore::Route_nav>(new navcore::Route_nav);
        manager_->set_route_follower(navcore::Shared_ptr<navcore::Router_route_listener>(fix_));
        manager_->set_display(
            navcore::Shared_ptr<navcore::Route_display>(new navcore::Render_route_display(renderer_)));
        manager_->set_map_db(scene_->slot);
        matcher_ = std::make_unique<navcore::MapFixedPos_t>(std::vector<navcore::obj_id>{});
        navcore::Env_write_lock lock;
        navcore::Env& env = lock.env();
        saved_pager_ = env.pager;
        env.pager = scene_->f.pager;
        env.route_manager = manager_;
        env.render_manager = renderer_;
        env.route_nav = nav_;
        env.nav_fix = fix_;
        env.product_props = &props_;
    }

    // Routes through points given in metres from the scene's origin; the
    // route the manager then holds.
    navcore::Shared_ptr<navcore::Route> route_through(const std::vector<std::pair<double, double>>& at) {
        std::vector<navcore::Geo_point> geo;
        for (auto [e, n] : at) {
            navcore::Map_point p = scene_->at(e, n);
            navcore::Geo_point g = navcore::map_point_to_geo(p.x, p.y);
            geo.push_back({g.lon * 180 / std::numbers::pi, g.lat * 180 / std::numbers::pi});
        }
        manager_->send(navcore::Shared_ptr<navcore::Work_item>(
            navcore::make_new_route_request(navcore::new_route_key_points(geo))));
        EXPECT_TRUE(manager_->step(false));
        return manager_->get_route();
    }

    // One fix at (east, north), matched by the map matcher first, as the
    // GPS thread does; `reliability` 1 for a good fix.
    void fix_at(double east, double north, double compass, double speed, double reliability = 1,
                double accuracy = 5) {
        navcore::Map_point p = scene_->at(east, north);
        float map_angle = float(std::numbers::pi / 2 - compass);
        matcher_->update(p.x, p.y, map_angle, float(speed), 0.55f, true);
        fix_->update_gps_data(p.x, p.y, compass, speed, reliability, accuracy, matcher_.get(),
                              matcher_->current_match());
    }

    int64_t now = 10'000'000;
    std::unique_ptr<Road_scene> scene_;
    navcore::Shared_ptr<navcore::Jam_table_ref> jams_;
    TempDir props_dir_;
    navcore::Product_props props_;
    navcore::Shared_ptr<navcore::Router> router_;
    navcore::Shared_ptr<navcore::Render_manager> renderer_;
    navcore::Shared_ptr<navcore::Route_manager> manager_;
    navcore::Shared_ptr<navcore::Route_nav> nav_;
    navcore::Shared_ptr<navcore::Route_nav_fix> fix_;
    std::unique_ptr<navcore::MapFixedPos_t> matcher_;
    navcore::Shared_ptr<navcore::Store2_pager> saved_pager_;
};

}  // namespace navtest
