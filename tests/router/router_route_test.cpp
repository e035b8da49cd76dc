// The routing front on scene maps: routes through linked key points, the
// route record and its shared road pieces, the key points linked again to
// the route, the jam table, routing disabled, forgetting routes, and
// routing strategies applied to the router.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <json/reader.h>
#include <string>
#include <thread>
#include <vector>

#include "engine_env_guard.h"
#include "navcore/assert.h"
#include "navcore/geo_math.h"
#include "navcore/mutex.h"
#include "navcore/named_mutex.h"
#include "navcore/router/crouter.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/router/router.h"
#include "navcore/router/router_props.h"
#include "navcore/router/router_route_listener.h"
#include "navcore/router/routing_params.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "scene_fixture.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;

// Records each update_route call as a pair: reset_position, and whether a route was passed at all.
struct Recording_route_listener : Router_route_listener {
    std::vector<std::pair<bool, bool>> calls;  // reset_position, route present
    void update_route(bool reset_position, const Shared_ptr<Route>& route) override {
        calls.push_back({reset_position, bool(route)});
    }
};

// Fails the test if the call returns normally. Passes only if an E_assertion_failed's message
// contains `text`. Any other exception propagates.
void expect_assertion(const std::function<void()>& call, const std::string& text) {
    try {
        call();
        ADD_FAILURE() << "no assertion " << text;
    } catch (const E_assertion_failed& e) {
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
}

// A square: the direct road A-B along the south (200 m), the detour
// A-C-D-B round the north, and a road into A from the west and one out of B
// to the east.
const char* square_roads = R"({"highway": "residential", "line": [[-100, 0], [0, 0]]},
    {"highway": "residential", "line": [[200, 0], [300, 0]]},
    {"highway": "residential", "line": [[0, 0], [200, 0]]},
    {"highway": "residential", "line": [[0, 0], [0, 150]]},
    {"highway": "residential", "line": [[0, 150], [200, 150]]},
    {"highway": "residential", "line": [[200, 150], [200, 0]]})";

class Router_route : public navtest::Engine_env_test {
protected:
    // jams_ keeps the installed jam table so tests can change or replace it later. Each router
    // gets a new recording listener, so its calls start empty.
    Shared_ptr<Router> router_on(navtest::Road_scene& scene) {
        jams_ = install(scene.f.dataset);
        Shared_ptr<Router> router = Router::create(0);
        router->set_routing_db(scene.slot);
        listener_ = Shared_ptr<Recording_route_listener>(new Recording_route_listener);
        router->set_route_listener(listener_);
        return router;
    }
    // Linked key points of a new route through scene points (metres east,
    // north of the origin); the start heads east.
    std::vector<Key_point> points(Router& router, navtest::Road_scene& scene,
                                  const std::vector<std::pair<double, double>>& at) {
        std::vector<Key_point> out;
        for (size_t i = 0; i < at.size(); ++i) {
            // The first point is the start, the last is the finish, and any in between are via
            // points; only the start gets flags 1.
            int32_t kind = i == 0 ? Key_point::start : i + 1 == at.size() ? Key_point::finish : Key_point::via;
            Map_point p = scene.at(at[i].first, at[i].second);
            uint32_t flags = kind == Key_point::start ? 1 : 0;
            Key_point k = router.create_route_hint(p.x, p.y, 0, 0, flags, kind, 1000, 0, -1, 0.0);
            k.hint_index = int32_t(i);
            out.push_back(k);
        }
        return out;
    }
    // The route edges are written to a local vector and discarded; new_route is passed in two
    // argument positions.
    Shared_ptr<Route> route(Router& router, const std::vector<Key_point>& hints, bool new_route = true) {
        std::vector<Route_edge> edges;
        return router.route(hints, edges, new_route, false, new_route, nullptr, nullptr);
    }
    static double length_of(const Route& r) {
        // This is the distance along the route from the start key point's place to the finish's.
        return r.key_points.back().hint.mean_offset() - r.key_points.front().hint.mean_offset();
    }

    Shared_ptr<Jam_table_ref> jams_;
    Shared_ptr<Recording_route_listener> listener_;
};

TEST_F(Router_route, OneHintGivesNoRouteAndTakesNoLock) {
    navtest::Road_scene scene(navtest::road_scene(square_roads));
    Shared_ptr<Router> router = router_on(scene);
    std::vector<Key_point> one = points(*router, scene, {{50, 0}});
    // Another thread holds the "router" mutex: taking it would block.
    std::atomic<bool> held{false}, release{false};
    // The holder takes the router mutex and keeps it until `release` is set, so a route call that
    // locked it would block here forever.
    std::thread holder([&] {
        Mutex_guard guard(navcore_global_mutexes().router);
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    navtest::LogCapture log;
    // Returning at all while the lock is held shows that the one-hint check comes before any
    // locking.
    EXPECT_FALSE(route(*router, one));
    release = true;
    holder.join();
    EXPECT_TRUE(log.contains("Router::route(): 1 hints passed, exiting"));
    EXPECT_TRUE(listener_->calls.empty());
}

TEST_F(Router_route, KeyPointsAreLinkedToTheirRoute) {
    navtest::Road_scene scene(navtest::road_scene(square_roads));
    Shared_ptr<Router> router = router_on(scene);
    // Both points lie on the direct road, 8 m apart.
    std::vector<Key_point> hints = points(*router, scene, {{50, 0}, {58, 0}});
    Shared_ptr<Route> r = route(*router, hints);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->key_points.size(), 2u);
    EXPECT_EQ(router->last_hints().size(), 2u);
    for (const Key_point& k : r->key_points) {
        SCOPED_TRACE(k.hint_index);
        // Each key point refers back to the route through a weak pointer that must lock to this
        // very route.
        EXPECT_EQ(k.hint.route.lock().get(), r.get());
        ASSERT_TRUE(k.hint.road_piece);
        bool own = false;
        for (const Route_segment& s : r->segments) own = own || s.path.get() == k.hint.road_piece.get();
        EXPECT_TRUE(own) << "the road piece is one of the route's";
        EXPECT_LT(k.hint.norm_distance, 1.0);
    }
    // Both on one piece, the finish ahead: the route stays on it, from the
    // start's place to the finish's.
    ASSERT_EQ(r->segments.size(), 1u);
    EXPECT_NEAR(r->segments[0].path->length, 8, 0.5);
    EXPECT_NEAR(r->key_points.front().hint.mean_offset(), 0, 0.01);
    EXPECT_NEAR(r->key_points.back().hint.mean_offset(), r->segments[0].path->length, 0.01);
    // The following state heard that the old route is gone.
    EXPECT_EQ(listener_->calls, (std::vector<std::pair<bool, bool>>{{true, false}}));

    // Routes share the pieces they drive whole; those cut at a start or a
    // finish are their own.
    Shared_ptr<Route> across = route(*router, points(*router, scene, {{-50, 0}, {250, 0}}));
    Shared_ptr<Route> again = route(*router, points(*router, scene, {{-60, 0}, {260, 0}}));
    ASSERT_TRUE(across && again);
    ASSERT_EQ(across->segments.size(), 3u);
    ASSERT_EQ(again->segments.size(), 3u);
    const Shared_ptr<Edge_geometry>& middle = across->segments[1].path;
    // A piece driven whole keeps no points of its own. Both routes hold the very same object, and
    // it is also the one in the router's cache under its id.
    EXPECT_TRUE(middle->own_points.empty());
    EXPECT_EQ(again->segments[1].path.get(), middle.get());
    EXPECT_EQ(router->edge_geometry_cache().find(middle->id).get(), middle.get());
    for (const Shared_ptr<Route>& each : {across, again}) {
        EXPECT_FALSE(each->segments.front().path->own_points.empty());
        EXPECT_FALSE(each->segments.back().path->own_points.empty());
    }
    // The length measured along the points may differ from the graph's length by up to 0.5 m here,
    // while the graph length is exactly 200.
    EXPECT_NEAR(middle->length, 200, 0.5) << "metres along its points";
    EXPECT_EQ(middle->graph_length, 200.0) << "the graph's whole metres";

    // A record whose length differs from the one its cached piece was made
    // with.
    Path_records records = {Path_edge{}};
    records[0].road_id = middle->id;
    records[0].length = middle->graph_length;
    Edge_geometry_cache& cache = const_cast<Edge_geometry_cache&>(router->edge_geometry_cache());
    EXPECT_TRUE(cache.build_route(records, hints));
    // Scaling by 1 + 1e-12 moves 200 by about 2e-10, far more than double epsilon (about 2.2e-16),
    // so the cached piece's length no longer matches.
    records[0].length = middle->graph_length * (1 + 1e-12);
    expect_assertion([&] { cache.build_route(records, hints); },
                     "nabs(length - it->second->length) <= std::numeric_limits<double>::epsilon()");
    expect_assertion([&] { cache.build_route({}, hints); }, "start != finish");
    expect_assertion([&] { cache.build_route(records, {}); }, "!hints.empty()");

    // A key point without its index.
    std::vector<Key_point> unindexed = hints;
    unindexed[1].hint_index = -1;
    expect_assertion([&] { route(*router, unindexed); }, "hint.hint_index != -1");
}

TEST_F(Router_route, RoutingDisabled) {
    navtest::Road_scene scene(navtest::road_scene(square_roads));
    // Routing is switched off before the router is created, so there is no search object and
    // routing trips "px != 0".
    set_routing_enabled(false);
    Shared_ptr<Router> router = router_on(scene);
    std::vector<Key_point> hints = points(*router, scene, {{50, 0}, {150, 0}});
    expect_assertion([&] { route(*router, hints); }, "px != 0");

    set_routing_enabled(true);
    ASSERT_TRUE(route(*router, hints));
    ASSERT_TRUE(router->crouter());
    // Disabling clears the calling thread's flag and drops the search.
    router->disable_routing();
    EXPECT_FALSE(router->crouter());
    EXPECT_FALSE(Env_ref::get().routing_enabled);
    expect_assertion([&] { route(*router, hints); }, "px != 0");
    // A thread whose copy still has the flag builds a new one.
    bool routed = false;
    // The new thread's environment still has routing enabled, so routing there builds a new search
    // object for the same router.
    std::thread other([&] { routed = bool(route(*router, hints)); });
    other.join();
    EXPECT_TRUE(routed);
    EXPECT_TRUE(router->crouter());
    // This restores the flag on this thread for whatever runs after the test.
    Env_ref::get().routing_enabled = true;
}

TEST_F(Router_route, JamTablesAndForgetting) {
    navtest::Road_scene scene(navtest::road_scene(square_roads));
    Shared_ptr<Router> router = router_on(scene);
    // The table's creation time is how the router decides whether the speeds must be loaded again.
    const uint32_t first_time = jams_->get()->created();
    std::vector<Key_point> hints = points(*router, scene, {{-50, 0}, {250, 0}});
    Shared_ptr<Route> direct = route(*router, hints);
    ASSERT_TRUE(direct);
    // The direct route is 50 + 200 + 50 = 300 m, within 2 m.
    EXPECT_NEAR(length_of(*direct), 300, 2);
    EXPECT_EQ(router->jam_table_time(), first_time);
    EXPECT_FALSE(routing_params().jam_table) << "cleared after a route was found";

    // The direct road closed both ways.
    const Map_path& road = scene.objects().get_path(scene.path_starting_at(scene.at(0, 0)));
    // Two roads start at the origin. A flat box shows this is the direct road east along y = 0 and
    // not the road north.
    ASSERT_EQ(road.box.max_y, road.box.min_y) << "the direct road";
    // The same values are written into the forward and backward records of the road's entry, so
    // both directions are closed.
    auto close = [&](Jam_table& t) {
        Jam_table::Value& v = t.entry(road.traffic_source_id());
        v[Jam_table::forward_record] = 1;
        v[Jam_table::forward_record + 1] = 0;
        v[Jam_table::backward_record] = 1;
        v[Jam_table::backward_record + 1] = 0;
    };
    // The same table (the same creation time) now closing the road: the
    // speeds already taken stay.
    close(*jams_->get());
    router->forget_route();
    Shared_ptr<Route> same_time = route(*router, hints);
    ASSERT_TRUE(same_time);
    EXPECT_NEAR(length_of(*same_time), 300, 2) << "speeds are not reloaded for a table of the same time";
    // A newer table: the speeds are taken again.
    Shared_ptr<Jam_table> newer(new Jam_table);
    close(*newer);
    jams_->replace(newer);
    router->forget_route();
    Shared_ptr<Route> detour = route(*router, hints);
    ASSERT_TRUE(detour);
    // The detour runs 50 west, 150 north, 200 across, 150 south and 50 east, 600 m in all.
    EXPECT_NEAR(length_of(*detour), 50 + 150 + 200 + 150 + 50, 4);
    EXPECT_EQ(router->jam_table_time(), newer->created());
    EXPECT_NE(newer->created(), first_time);

    // No path: last_hints_ and the following state stay.
    listener_->calls.clear();
    std::vector<Key_point> before = router->last_hints();
    std::vector<Key_point> cut = points(*router, scene, {{-50, 0}, {250, 0}});
    // With this abort flag set to 1, the search returns no path, and the checks below show what an
    // empty result leaves untouched.
    Abort_flag abort{1};
    std::vector<Route_edge> edges;
    EXPECT_FALSE(router->route(cut, edges, true, false, true, nullptr, &abort));
    EXPECT_TRUE(listener_->calls.empty());
    EXPECT_EQ(router->last_hints().size(), before.size());
    EXPECT_TRUE(routing_params().jam_table) << "the table stays published after an empty path";

    // Forgetting and flushing.
    router->forget_route();
    std::vector<Key_point> three = points(*router, scene, {{-50, 0}, {0, 100}, {250, 0}});
    // Three points make two legs, and the search keeps one cached entry for each leg.
    ASSERT_TRUE(route(*router, three));
    ASSERT_EQ(router->crouter()->segment_cache().size(), 2u);
    router->flush_first_leg_paths();
    ASSERT_EQ(router->crouter()->segment_cache().size(), 1u);
    EXPECT_EQ(router->crouter()->segment_cache()[0].leg_index, 1);
    router->last_edges().push_back(Route_edge{});
    router->forget_route();
    EXPECT_TRUE(router->crouter()->segment_cache().empty());
    EXPECT_TRUE(router->last_edges().empty());
    EXPECT_TRUE(router->last_hints().empty());
}

// Strategies and options applied to the router and the layer table.
TEST_F(Router_route, StrategiesApply) {
    navtest::Road_scene scene(navtest::road_scene(square_roads));
    Shared_ptr<Router> router = router_on(scene);
    router->ensure_crouter();
    // Looks up the layer by name, converts it to its database id in this scene's slot, and reads
    // that entry's weight from the global layer table.
    auto weight_of = [&](const char* layer) {
        obj_id id = scene.f.dataset->to_db_id(scene.f.dataset->find_layer_by_name(layer), scene.slot);
        return Layer_weight_table::instance().entry(obj_integral_value(id)).weight;
    };
    auto block = [](const char* text) {
        Json::Value v;
        Json::Reader().parse(text, v);
        return v;
    };
    {
        SCOPED_TRACE("the built-in strategy");
        Router_props props;
        add_default_strategy(props);
        props.apply(*router);
        const Route_search_options& o = router->search_options();
        EXPECT_FLOAT_EQ(o.time_distance_preference, 0.9f);
        EXPECT_EQ(o.uturn_multiplier, 1);
        EXPECT_EQ(o.uturn_added_distance, 2000);
        EXPECT_EQ(o.uturn_added_time, 1);
        EXPECT_FALSE(o.allow_prohibited_uturns);
        EXPECT_EQ(weight_of("road local MI"), 486u);  // 1.9 x 256
    }
    {
        SCOPED_TRACE("u-turns avoided false resets them; every application starts from the defaults");
        Router_props props;
        props.add_block(block(R"({"Usage": "Routing strategy", "Strategy id": "s", "Avoid u-turns": false,
            "U-turn multiplier": 5, "U-turn added time": 7, "Layer weights": {"road local MI": "heavy"}})"));
        props.current_strategy = "s";
        // These values are set by hand before applying, to show that apply starts again from the
        // defaults instead of keeping them.
        router->search_options().uturn_multiplier = 9;
        router->search_options().time_distance_preference = 0.1f;
        props.apply(*router);
        // With "Avoid u-turns" false, the given multiplier 5 and added time 7 are replaced by 1
        // and 0.
        EXPECT_EQ(router->search_options().uturn_multiplier, 1);
        EXPECT_EQ(router->search_options().uturn_added_time, 0);
        // When a strategy sets no preference, the default is 0.5, not the built-in strategy's 0.9.
        EXPECT_FLOAT_EQ(router->search_options().time_distance_preference, 0.5f);
        EXPECT_EQ(weight_of("road local MI"), 256u) << "a weight given as a string is skipped";
    }
    {
        SCOPED_TRACE("Allow IPM finish: the last applied record decides; a change empties the hint cache");
        Router_props props;
        props.add_block(block(R"({"Usage": "Routing strategy", "Strategy id": "ipm", "Allow IPM finish": true})"));
        props.add_block(block(R"({"Usage": "Routing strategy", "Strategy id": "plain"})"));
        props.current_strategy = "ipm";
        props.apply(*router);
        EXPECT_TRUE(router->allow_ipm_finish());
        // Creating a hint fills the router's hint cache, so the later check can show that it was
        // emptied.
        points(*router, scene, {{50, 0}});
        ASSERT_GT(router->hint_cache_size(), 0u);
        props.current_strategy = "plain";
        // Switching to "plain" turns the IPM-finish flag off, and that change empties the hint
        // cache.
        props.apply(*router);
        EXPECT_FALSE(router->allow_ipm_finish());
        EXPECT_EQ(router->hint_cache_size(), 0u);
    }
    {
        SCOPED_TRACE("options in ascending priority");
        Router_props props;
        add_default_strategy(props);
        props.add_block(block(R"({"Usage": "Routing option", "Option id": "late", "Option priority": 5,
            "Values": {"v": {"Time/distance preference": 0.3}}})"));
        props.add_block(block(R"({"Usage": "Routing option", "Option id": "early", "Option priority": -2,
            "Values": {"v": {"Time/distance preference": 0.7, "Allow prohibited u-turns": true}}})"));
        // The options apply from the lowest priority up: "early" (-2), then "late" (5). So late's
        // 0.3 wins, while early's prohibited u-turns stay because late does not set them.
        props.apply(*router);
        EXPECT_FLOAT_EQ(router->search_options().time_distance_preference, 0.3f);
        EXPECT_TRUE(router->search_options().allow_prohibited_uturns);
    }
    {
        SCOPED_TRACE("a strategy and an option value not offered apply as empty ones and are not added");
        Router_props offered;
        offered.add_block(block(R"({"Usage": "Routing strategy", "Strategy id": "ipm", "Allow IPM finish": true})"));
        offered.current_strategy = "ipm";
        offered.apply(*router);
        ASSERT_TRUE(router->allow_ipm_finish());
        offered.add_block(block(R"({"Usage": "Routing option", "Option id": "o", "Values": {"v": {}}})"));
        offered.current_strategy = "missing";
        offered.options.at("o").value = "missing too";
        const Router_props& props = offered;
        // The names that are not offered are applied as empty sets, which clears the IPM-finish
        // flag. apply on a const object must not add them to the maps.
        props.apply(*router);
        EXPECT_FALSE(router->allow_ipm_finish());
        EXPECT_FALSE(props.strategies.count("missing"));
        EXPECT_FALSE(props.options.at("o").values.count("missing too"));
    }
    {
        SCOPED_TRACE("a string where a number is read raises");
        Router_props props;
        props.add_block(block(R"({"Usage": "Routing strategy", "Strategy id": "bad", "Avoid u-turns": true,
            "U-turn multiplier": "two"})"));
        props.current_strategy = "bad";
        // "U-turn multiplier" is read as a number, so the string "two" makes apply throw instead
        // of being skipped.
        EXPECT_ANY_THROW(props.apply(*router));
    }
}

}  // namespace
