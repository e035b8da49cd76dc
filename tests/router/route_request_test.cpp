// Route requests run by the route manager on scene maps: what listeners
// hear, where a new route goes, removal, the routing map and its
// strategies, new traffic moving the current route, and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine_env_guard.h"
#include "liechtenstein_graph.h"
#include "navcore/env.h"
#include "navcore/render/product_props.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_route_display.h"
#include "navcore/router/crouter.h"
#include "navcore/router/route_guidance.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/route_request.h"
#include "navcore/router/router.h"
#include "navcore/router/router_route_listener.h"
#include "navcore/router/traffic_reroute.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "scene_fixture.h"
#include "support/jam_file_writer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "zozodi/online/JamTableUpdate.h"

namespace {

using namespace navcore;

// Records every listener callback as one string under its own mutex, so a test can compare the
// whole ordered sequence of what a request reported. Kinds seen in the tests: 1 for a new route, 2
// for a recalculation, 3 for a removal.
struct Heard : Work_listener {
    std::mutex m;
    std::vector<std::string> events;
    void add(std::string s) {
        std::lock_guard<std::mutex> g(m);
        events.push_back(std::move(s));
    }
    void started(int32_t kind) override { add("started " + std::to_string(kind)); }
    // The total is formatted with four decimals, so a fraction like 1/15 becomes "progress 0.0667"
    // and can be matched as an exact string.
    void progress(int32_t, double total) override {
        char b[64];
        std::snprintf(b, sizeof b, "progress %.4f", total);
        add(b);
    }
    void finished(int32_t kind) override { add("finished " + std::to_string(kind)); }
    void error(int32_t kind, int32_t code, const std::string& message) override {
        add("error " + std::to_string(kind) + " " + std::to_string(code) + " " + message);
    }
};

// One list shared by the guidance and the follower, so the tests check the order of their calls
// against each other, not only within each.
struct Calls {
    std::mutex m;
    std::vector<std::string> list;
    void add(std::string s) {
        std::lock_guard<std::mutex> g(m);
        list.push_back(std::move(s));
    }
};

// Each override appends a fixed string to the shared list and does nothing else. The dispatch
// thread always reports a successful start, and every command reports false.
struct Recording_guidance : Route_guidance {
    Calls& calls;
    explicit Recording_guidance(Calls& c) : calls(c) {}
    bool start_dispatch_thread() override {
        calls.add("start_dispatch_thread");
        return true;
    }
    void reset() override { calls.add("reset"); }
    void reset_for_new_route() override { calls.add("reset for a new route"); }
    // Logs whether a route was handed over or the guidance was cleared with an empty pointer.
    void update_route(const Shared_ptr<Route>& r) override { calls.add(r ? "guidance route" : "guidance no route"); }
    void start_guidance() override { calls.add("start guidance"); }
    bool send_command(int32_t command, uint32_t) override {
        calls.add("command " + std::to_string(command));
        return false;
    }
};

// Turns the follower's reset flag into "reset" or "keep", so a test can tell a fresh route
// (position reset) from a recalculation (position kept).
struct Recording_follower : Router_route_listener {
    Calls& calls;
    explicit Recording_follower(Calls& c) : calls(c) {}
    void update_route(bool reset_position, const Shared_ptr<Route>& r) override {
        calls.add(std::string("following ") + (reset_position ? "reset " : "keep ") + (r ? "route" : "no route"));
    }
};

// Scene coordinates (east, north). A straight line runs from -100 to 300 with crossings at 0 and
// 200, and a loop goes up from (0, 0) to 150 and back down to (200, 0). A via point at (0, 100)
// lies on the loop's west side, so a three-point route must leave the straight line.
const char* roads = R"({"highway": "residential", "line": [[-100, 0], [0, 0]]},
    {"highway": "residential", "line": [[200, 0], [300, 0]]},
    {"highway": "residential", "line": [[0, 0], [200, 0]]},
    {"highway": "residential", "line": [[0, 0], [0, 150]]},
    {"highway": "residential", "line": [[0, 150], [200, 150]]},
    {"highway": "residential", "line": [[200, 150], [200, 0]]})";

class Route_requests : public navtest::Engine_env_test {
protected:
    // Shuts the manager down before dropping it, so a threaded manager is stopped while its
    // objects are still alive. Then the pager saved by set_up is put back, and the manager,
    // renderer and debug flag are cleared, so the next test starts from the same environment.
    void TearDown() override {
        if (manager_) manager_->shutdown();
        manager_.reset();
        Env_write_lock lock;
        lock.env().pager = saved_pager_;
        lock.env().route_manager = Shared_ptr<Route_manager>();
        lock.env().render_manager = Shared_ptr<Render_manager>();
        lock.env().guidance_debug_mode = false;
        navtest::Engine_env_test::TearDown();
    }

    // The map in the environment with a router, a renderer and a route
    // manager whose thread the test runs (or not).
    void set_up(const Shared_ptr<Global_dataset>& dataset, const Shared_ptr<Store2_pager>& pager, uint32_t slot,
                bool thread = false) {
        install(dataset);
        router_ = Router::create(0);
        renderer_ = Shared_ptr<Render_manager>(new Render_manager(&props_));
        // With thread false, nothing runs on its own: the test drives each queued item through
        // step().
        manager_ = Shared_ptr<Route_manager>(new Route_manager(props_dir_.str(), thread));
        manager_->set_guidance(Shared_ptr<Route_guidance>(new Recording_guidance(calls_)));
        manager_->set_route_follower(Shared_ptr<Router_route_listener>(new Recording_follower(calls_)));
        manager_->set_display(Shared_ptr<Route_display>(new Render_route_display(renderer_)));
        // Only records the map slot to route on. ThePendingRoutingMap shows that a request, or
        // update_routing_db(), is what applies it to the router.
        manager_->set_map_db(slot);
        heard_ = Shared_ptr<Heard>(new Heard);
        manager_->add_listener(heard_);
        Env_write_lock lock;
        // Kept so TearDown can restore the environment's pager.
        saved_pager_ = lock.env().pager;
        lock.env().pager = pager;
        lock.env().route_manager = manager_;
        lock.env().render_manager = renderer_;
    }
    // Converts scene offsets to map points, then to geographic points, whose radians are turned
    // into degrees before the key points are made.
    std::vector<Key_point> new_points(navtest::Road_scene& scene, const std::vector<std::pair<double, double>>& at) {
        std::vector<Geo_point> geo;
        for (auto [e, n] : at) {
            Map_point p = scene.at(e, n);
            Geo_point g = map_point_to_geo(p.x, p.y);
            geo.push_back({g.lon * 180 / M_PI, g.lat * 180 / M_PI});
        }
        return new_route_key_points(geo);
    }
    // Queues the item and runs it on the test thread. The assertion fails the test if step()
    // reports that no item was run.
    void run(const Shared_ptr<Work_item>& item) {
        manager_->send(item);
        ASSERT_TRUE(manager_->step(false));
    }

    navtest::TempDir props_dir_;
    Product_props props_;
    Shared_ptr<Router> router_;
    Shared_ptr<Render_manager> renderer_;
    Shared_ptr<Route_manager> manager_;
    Shared_ptr<Heard> heard_;
    Shared_ptr<Store2_pager> saved_pager_;
    Calls calls_;
};

TEST_F(Route_requests, BeforeAnyMapAndWithoutARoute) {
    navtest::Road_scene scene(navtest::road_scene(roads));
    set_up(scene.f.dataset, scene.f.pager, scene.slot);
    {
        SCOPED_TRACE("no map open");
        Env_write_lock lock;
        // An empty pager stands for no map being open.
        lock.env().pager = Shared_ptr<Store2_pager>();
    }
    auto request = make_new_route_request(new_points(scene, {{-50, 0}, {250, 0}}));
    run(request);
    // With no map, the request reports only the error (kind 1, code 3), with no started or
    // finished event, and it is still marked done.
    EXPECT_EQ(heard_->events, (std::vector<std::string>{"error 1 3 a map must be opened before routing"}));
    EXPECT_TRUE(request->done());
    {
        Env_write_lock lock;
        lock.env().pager = scene.f.pager;
    }
    // Cleared so that the next expectation sees only the recalculation's events.
    heard_->events.clear();
    // A recalculation with no current route has no linked hints, so it fails with kind 2, code 4.
    run(make_recalculation_request());
    EXPECT_EQ(heard_->events,
              (std::vector<std::string>{"error 2 4 route hints (geographic points linked to routing graph) must be valid"}));
}

TEST_F(Route_requests, ANewRouteOfThreePointsGoesEverywhere) {
    navtest::Road_scene scene(navtest::road_scene(roads));
    set_up(scene.f.dataset, scene.f.pager, scene.slot);
    {
        Env_write_lock lock;
        lock.env().guidance_debug_mode = true;
    }
    // A stale highlight entry. The expectation further down checks that the route's hand-over
    // empties the renderer's edges.
    renderer_->route_edges.append(Highlight_entry{7, 7});
    auto request = make_new_route_request(new_points(scene, {{-50, 0}, {0, 100}, {250, 0}}));
    run(request);
    // Stage 0: linking (0, 1/3, 2/3, 1); stage 1: the search's legs; stage 3:
    // the hand-over (0, 1). Shares 0.2, 0.6, 0.1, 0.1.
    std::vector<std::string> expected = {"started 1",       "progress 0.0000", "progress 0.0667", "progress 0.1333",
                                         "progress 0.2000", "progress 0.2000", "progress 0.5000", "progress 0.5000",
                                         "progress 0.8000", "progress 0.9000", "progress 1.0000", "finished 1"};
    // Traced: linking three points takes 0.2 in steps of 1/3, giving 0, 0.0667, 0.1333 and 0.2.
    // The two legs each report 0 and 1 of their half, giving 0.2 + 0.6 × (0, 0.5, 0.5, 1) = 0.2,
    // 0.5, 0.5, 0.8. The silent stage adds 0.1, and the hand-over then reports 0.9 and 1.0.
    EXPECT_EQ(heard_->events, expected);
    // Each key point keeps its own position as its hint index and is linked to the graph.
    ASSERT_EQ(request->key_points.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(request->key_points[size_t(i)].hint_index, i);
        EXPECT_EQ(request->key_points[size_t(i)].hint_linked, 1);
    }
    Shared_ptr<Route> route = manager_->get_route();
    ASSERT_TRUE(route);
    EXPECT_EQ(router_->last_hints().size(), 3u);
    // The order for a new route: the dispatch thread is started, guidance is reset for a new
    // route, the follower resets its position, and only then does guidance get the route, start,
    // and receive command 4.
    EXPECT_EQ(calls_.list,
              (std::vector<std::string>{"start_dispatch_thread", "reset for a new route", "following reset route",
                                        "guidance route", "start guidance", "command 4"}));
    EXPECT_TRUE(renderer_->route_edges.copy().empty()) << "emptied and refilled from the (empty) route edges";

    {
        SCOPED_TRACE("a recalculation: leg 0 flushed and not cached, the position kept");
        heard_->events.clear();
        calls_.list.clear();
        run(make_recalculation_request());
        EXPECT_EQ(heard_->events.back(), "finished 2");
        ASSERT_TRUE(router_->crouter());
        // The recalculation flushes the first leg's cached segments and does not cache them again,
        // so no entry is left for leg 0.
        for (const Cached_segment& c : router_->crouter()->segment_cache()) EXPECT_NE(c.leg_index, 0);
        // The third call shows that the follower keeps its position on a recalculation, unlike the
        // reset after a new route.
        EXPECT_EQ(calls_.list.at(2), "following keep route");
    }
    {
        SCOPED_TRACE("removal, twice");
        // Run twice: the second removal finds no route, yet it gives the same events and the same
        // calls as the first.
        for (int i = 0; i < 2; ++i) {
            heard_->events.clear();
            calls_.list.clear();
            // A marker and an edge are added before each removal to show that the removal clears
            // both renderer lists.
            renderer_->highlight_markers_list.append(Highlight_marker{});
            renderer_->route_edges.append(Highlight_entry{1, 1});
            run(Shared_ptr<Work_item>(new Remove_route_request));
            EXPECT_EQ(heard_->events, (std::vector<std::string>{"finished 3"}));
            EXPECT_FALSE(manager_->get_route());
            EXPECT_TRUE(router_->last_hints().empty());
            EXPECT_TRUE(router_->crouter()->segment_cache().empty());
            EXPECT_TRUE(renderer_->route_edges.copy().empty());
            EXPECT_TRUE(renderer_->highlight_markers_list.copy().empty());
            // Removal resets guidance fully (not "for a new route"), hands guidance an empty
            // route, and resets the follower's position.
            EXPECT_EQ(calls_.list, (std::vector<std::string>{"start_dispatch_thread", "reset", "guidance no route",
                                                             "following reset no route"}));
        }
    }
}

TEST_F(Route_requests, FailuresAndTheirCodes) {
    navtest::Road_scene scene(navtest::road_scene(roads));
    set_up(scene.f.dataset, scene.f.pager, scene.slot);
    {
        SCOPED_TRACE("aborted by a newer request: empty route");
        auto request = make_new_route_request(new_points(scene, {{-50, 0}, {250, 0}}));
        // Aborted before it runs: the request still ends with "finished 1", and the error just
        // before it carries code 2, "empty route".
        request->request_abort();
        run(request);
        EXPECT_EQ(heard_->events.back(), "finished 1");
        EXPECT_EQ(heard_->events.at(heard_->events.size() - 2), "error 1 2 empty route");
    }
    {
        SCOPED_TRACE("routing disabled: code 5");
        heard_->events.clear();
        // Routing is switched off in both the router and the environment. The handler logs the
        // exception, and the error passes on code 5 together with the message text.
        router_->disable_routing();
        {
            Env_write_lock lock;
            lock.env().routing_enabled = false;
        }
        navtest::LogCapture log;
        run(make_new_route_request(new_points(scene, {{-50, 0}, {250, 0}})));
        ASSERT_GE(heard_->events.size(), 2u);
        EXPECT_NE(heard_->events.at(heard_->events.size() - 2).find("error 1 5"), std::string::npos);
        EXPECT_NE(heard_->events.at(heard_->events.size() - 2).find("px != 0"), std::string::npos);
        EXPECT_TRUE(log.contains("Route_request_base::handle(): exception"));
        // Routing is re-enabled so the next section can route.
        set_routing_enabled(true);
    }
    {
        SCOPED_TRACE("a string as U-turn multiplier: code 1");
        heard_->events.clear();
        // The multiplier is a string where the reader expects a number. Selecting this strategy
        // makes the next request fail with code 1.
        props_dir_.write("bad.routes", R"({"Usage": "Routing strategy", "Strategy id": "bad", "Avoid u-turns": true,
            "U-turn multiplier": "two"})");
        // The props directory is read anew, so the file written just above becomes a known
        // strategy before it is selected.
        manager_->reload_router_props();
        Router_props p = manager_->get_router_props();
        p.current_strategy = "bad";
        manager_->update_router_props(p, false);
        run(make_new_route_request(new_points(scene, {{-50, 0}, {250, 0}})));
        ASSERT_FALSE(heard_->events.empty());
        // rfind with position 0 tests for a prefix, because the rest of the message is not fixed.
        EXPECT_EQ(heard_->events.back().rfind("error 1 1 ", 0), 0u) << heard_->events.back();
    }
}

TEST_F(Route_requests, APointWithoutRoadsOfTheAllowedLayers) {
    // Only a service road: a finish point may not use it.
    navtest::Road_scene scene(navtest::road_scene(R"({"highway": "service", "line": [[0, 0], [100, 0]]})"));
    set_up(scene.f.dataset, scene.f.pager, scene.slot);
    // Two points mean linking steps of 1/2, so 0.2 × 0.5 = 0.1 is reported after the start point.
    // The error then comes while linking the finish point, which has no road of an allowed layer
    // to link to.
    run(make_new_route_request(new_points(scene, {{20, 0}, {80, 0}})));
    ASSERT_EQ(heard_->events.size(), 4u);
    EXPECT_EQ(heard_->events[0], "started 1");
    EXPECT_EQ(heard_->events[1], "progress 0.0000");
    EXPECT_EQ(heard_->events[2], "progress 0.1000");
    EXPECT_EQ(heard_->events[3].rfind("error 1 1 ", 0), 0u) << heard_->events[3];
    EXPECT_NE(heard_->events[3].find("entry.valid"), std::string::npos) << heard_->events[3];
    EXPECT_FALSE(manager_->get_route());
}

TEST_F(Route_requests, ThePendingRoutingMap) {
    navtest::Road_scene scene(navtest::road_scene(roads));
    set_up(scene.f.dataset, scene.f.pager, scene.slot);
    {
        SCOPED_TRACE("a pending slot that is no longer open: code 3, no routing");
        // The slot number does not belong to any open map. The request reports started, the code 3
        // error and finished, and makes no route.
        manager_->set_map_db(scene.slot + 17);
        run(make_new_route_request(new_points(scene, {{-50, 0}, {250, 0}})));
        EXPECT_EQ(heard_->events, (std::vector<std::string>{"started 1", "error 1 3 a map must be opened before routing",
                                                            "finished 1"}));
        EXPECT_FALSE(manager_->get_route());
    }
    {
        SCOPED_TRACE("a new pending slot is applied");
        manager_->set_map_db(scene.slot);
        // Applies the pending slot at once. The router and the manager then both report it, and
        // the router has its graph router.
        EXPECT_TRUE(manager_->update_routing_db());
        EXPECT_EQ(router_->routing_db(), scene.slot);
        EXPECT_EQ(manager_->applied_db(), scene.slot);
        EXPECT_TRUE(router_->crouter());
    }
    {
        SCOPED_TRACE("strategies filtered by the map id");
        // The scene's map id is "roads".
        props_dir_.write("maps.routes", R"([
            {"Usage": "Routing strategy", "Strategy id": "ro", "Maps": "RO*"},
            {"Usage": "Routing strategy", "Strategy id": "xy", "Maps": ["xy*", "ab*"]},
            {"Usage": "Routing option", "Option id": "o", "Values": {
                "here": {"Maps": "ro*"}, "there": {"Maps": "zz*"}}}])");
        // The props are read directly from the directory, apart from the manager, to check the
        // filtering on the scene's map id.
        Router_props p = Route_manager::read_props(props_dir_.str(), "routes");
        // "RO*" keeps "ro" against the map id "roads", so the match ignores case. "xy" is dropped
        // because none of its patterns match.
        EXPECT_TRUE(p.strategies.count("ro"));
        EXPECT_FALSE(p.strategies.count("xy"));
        ASSERT_TRUE(p.options.count("o"));
        // Option values are filtered the same way: "ro*" keeps "here", while "zz*" drops "there".
        EXPECT_TRUE(p.options.at("o").values.count("here"));
        EXPECT_FALSE(p.options.at("o").values.count("there"));
    }
}

// Two roads between the same two crossings: the direct one (200 m) and a
// detour (500 m), each one road path with a traffic source id of its own.
const char* two_roads = R"({"highway": "residential", "line": [[-100, 0], [0, 0]]},
    {"highway": "residential", "line": [[300, 0], [200, 0]]},
    {"highway": "residential", "line": [[0, 0], [200, 0]]},
    {"highway": "residential", "line": [[200, 0], [200, 150], [0, 150], [0, 0]]})";

// A jam file from the traffic service reaches the current route: applied
// through the service's path into the environment's jam holder, whose
// publish listener queues a recalculation on the route manager, which the
// manager then runs on the new table.
TEST_F(Route_requests, NewTrafficMovesTheCurrentRouteAndBringsItBack) {
    navtest::Road_scene scene(navtest::road_scene(two_roads));
    // The fastest route: time alone decides.
    props_dir_.write("fast.routes", R"([{"Usage": "Routing strategy", "Strategy id": "fastest",
        "Time/distance preference": 0}, {"Usage": "Router settings", "Default strategy id": "fastest"}])");
    // The strategy file must exist before set_up, because the manager reads the props directory
    // when it is constructed. The assertion below confirms that the default strategy was picked
    // up.
    set_up(scene.f.dataset, scene.f.pager, scene.slot);
    ASSERT_EQ(manager_->get_router_props().current_strategy, "fastest");
    // Each crossing is the start of exactly one path. The first and second roads end at (0, 0) and
    // (200, 0) rather than start there, which is why the second road is drawn from 300 back to
    // 200.
    const obj_id direct = scene.path_starting_at(scene.at(0, 0));
    const obj_id detour = scene.path_starting_at(scene.at(200, 0));
    ASSERT_NE(direct, detour);
    // These ids are the keys that the jam file is written against.
    const uint64_t direct_key = scene.objects().get_path(direct).traffic_source_id();
    const uint64_t detour_key = scene.objects().get_path(detour).traffic_source_id();
    ASSERT_NE(direct_key, detour_key);

    Shared_ptr<Jam_table_ref> holder = Env_ref::get().jam_table_ref;
    ASSERT_TRUE(holder);
    // The manager is fetched through the lambda each time a table is published. Publishing queues
    // a recalculation on the manager rather than running it.
    Traffic_reroute reroute([this]() -> Reroute_queue* { return manager_.get(); });
    holder->set_publish_listener(&reroute);
    zozodi::JamUpdateState state;
    // Version 6, both directions of each road: `jams` at 5 km/h (category
    // 3, weight 255), `free` with category 4 (no jam). Keys ascend: the
    // file holds differences.
    auto file = [&](uint8_t full, std::vector<uint64_t> jams, std::vector<uint64_t> free) {
        std::vector<std::pair<uint64_t, uint8_t>> records;
        for (uint64_t k : jams) records.push_back({k, 3});
        for (uint64_t k : free) records.push_back({k, 4});
        std::sort(records.begin(), records.end());
        navtest::JamFileWriter w;
        w.full = full;
        for (auto [key, category] : records) {
            w.keyV6(key, false, 5, category);
            w.keyV6(key, true, 5, category);
        }
        return navtest::gzipBytes(w.bytes());
    };
    // Which of the two roads the route drives.
    auto road_taken = [&](const Route& r) {
        bool on_direct = false, on_detour = false;
        for (const Route_segment& segment : r.segments) {
            on_direct = on_direct || segment.path->id == direct;
            on_detour = on_detour || segment.path->id == detour;
        }
        return on_direct == on_detour ? std::string("both or neither") : on_direct ? "direct" : "detour";
    };
    struct Step {
        const char* what;
        uint8_t full;
        std::vector<uint64_t> jams, free;
        const char* road;
    } steps[] = {
        {"a full file jams the direct road: the detour", 1, {direct_key}, {}, "detour"},
        {"an incremental file frees it and jams the detour: back on the direct road", 0, {detour_key}, {direct_key},
         "direct"},
    };

    {
        SCOPED_TRACE("traffic before any route queues nothing");
        // No route exists yet, so publishing queues nothing. The second, empty full file replaces
        // the jam, so the first route is made without it.
        ASSERT_EQ(zozodi::applyJamReply(state, *holder, file(1, {direct_key}, {})), zozodi::kJamApplied);
        EXPECT_EQ(manager_->pending_count(), 0u);
        ASSERT_EQ(zozodi::applyJamReply(state, *holder, file(1, {}, {})), zozodi::kJamApplied);
        EXPECT_EQ(manager_->pending_count(), 0u);
    }
    run(make_new_route_request(new_points(scene, {{-50, 0}, {250, 0}})));
    ASSERT_TRUE(manager_->get_route());
    // With no jam, the 200 m direct road beats the 500 m detour.
    EXPECT_EQ(road_taken(*manager_->get_route()), "direct");

    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const Shared_ptr<Route> before = manager_->get_route();
        // The creation stamp of the table in force before this step, so the new table can be shown
        // to be newer.
        const uint32_t published_before = holder->get()->created();
        heard_->events.clear();
        ASSERT_EQ(zozodi::applyJamReply(state, *holder, file(s.full, s.jams, s.free)), zozodi::kJamApplied);
        const Shared_ptr<Jam_table> table = holder->get();
        EXPECT_GT(table->created(), published_before) << "every table is newer than the one it replaces";
        // A full file holds just its own keys: one in the first step. The incremental file updates
        // the previous table, which then knows both roads' keys. Each key counts once even though
        // both of its directions were written.
        EXPECT_EQ(table->size(), s.full ? s.jams.size() + s.free.size() : 2u);
        ASSERT_EQ(manager_->pending_count(), 1u) << "one re-route queued";
        // Publishing only queues the recalculation: the current route stays the same object until
        // step() runs it.
        EXPECT_EQ(manager_->get_route(), before) << "queued, not yet run";
        ASSERT_TRUE(manager_->step(false));
        EXPECT_EQ(manager_->pending_count(), 0u);
        ASSERT_FALSE(heard_->events.empty());
        // The queued item is a recalculation (kind 2).
        EXPECT_EQ(heard_->events.front(), "started 2");
        EXPECT_EQ(heard_->events.back(), "finished 2");
        const Shared_ptr<Route> after = manager_->get_route();
        ASSERT_TRUE(after);
        EXPECT_NE(after, before);
        EXPECT_EQ(road_taken(*after), s.road);
        // Shows that the recalculation reloaded the router's speeds from exactly the table just
        // published.
        EXPECT_EQ(router_->jam_table_time(), table->created()) << "the router reloaded its speeds for this table";
    }
    // The listener is detached because reroute is local to this test, while the holder lives on in
    // the environment.
    holder->set_publish_listener(nullptr);
}

// A long search on Liechtenstein when shutdown comes.
TEST_F(Route_requests, ShutdownDuringALongSearch) {
    SKIP_WITHOUT_LIECHTENSTEIN();
    navtest::Graph_map& map = *navtest::liechtenstein_map();
    // Threaded this time: the manager runs the search on its own thread while the test thread
    // calls shutdown().
    set_up(map.dataset, map.pager, map.slot, true);
    // Two far apart points: the west of Schaan and the south of Balzers.
    auto points = new_route_key_points({{9.50, 47.17}, {9.50, 47.07}});
    // Counts progress reports atomically, since they arrive on the manager's thread. The test
    // waits for three reports so that shutdown lands during the search.
    struct Blocking_heard : Work_listener {
        std::atomic<int> reports{0};
        void started(int32_t) override {}
        void progress(int32_t, double) override { reports.fetch_add(1); }
        void finished(int32_t) override {}
        void error(int32_t, int32_t, const std::string&) override {}
    };
    Shared_ptr<Blocking_heard> watcher(new Blocking_heard);
    auto request = make_new_route_request(points);
    request->add_listener(watcher);
    manager_->send(request);
    while (watcher->reports.load() < 3 && !request->done()) std::this_thread::yield();
    std::atomic<bool> waited{false};
    // Replaces shutdown's wait for the stop item. It checks the one-second timeout and returns
    // false, so shutdown acts as though the stop item never ran in time.
    manager_->set_stop_wait([&](Work_item&, uint32_t ms) {
        EXPECT_EQ(ms, 1000u);
        waited = true;
        return false;  // as if the stop item had not run in time
    });
    manager_->shutdown();
    EXPECT_TRUE(waited);
    // Shutdown either asked the running search to abort or found it already done.
    EXPECT_TRUE(request->abort_requested() || request->done());
    EXPECT_TRUE(manager_->stopped());
    auto late = make_new_route_request(points);
    // After the manager has stopped, a newly sent request is marked done at once instead of being
    // queued.
    manager_->send(late);
    EXPECT_TRUE(late->done());
    // Waits up to 60000 ms for the aborted search to end on the manager's thread.
    EXPECT_TRUE(request->wait_done(60000));
    while (manager_->thread_running()) std::this_thread::yield();
}

}  // namespace
