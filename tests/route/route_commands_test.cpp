// The route commands over a routing controller of the test's own, whose
// route manager no thread runs: the tests play the queued requests'
// reports themselves.
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/writer.h>

#include <cmath>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "mapbuild/complete_db.h"
#include "navcore/router/route.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/page_id.h"
#include "route_fixture.h"
#include "support/program_location_provider.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/route/RouteOfPoints.h"
#include "zozodi/route/RouteVertices.h"

namespace {

using namespace zozodi;
using navcore::Shared_ptr;
using navcore::Work_item;

// Builds one element of the "points" array, with latitude and longitude in degrees under the keys
// that route.create reads.
Json::Value point(double lat, double lon) {
    Json::Value p(Json::objectValue);
    p["lat"] = lat;
    p["lon"] = lon;
    return p;
}

// Calling append on the still-null "points" member turns it into an array, so the result is an
// object holding an array of two points.
Json::Value twoPoints() {
    Json::Value args(Json::objectValue);
    args["points"].append(point(47.14, 9.52));
    args["points"].append(point(47.06, 9.50));
    return args;
}

// A work item that only reports what the test tells it to, at a chosen
// kind and priority.
class ReportingItem : public navcore::Work_item {
public:
    // The kind and priority are returned unchanged, so a test can place the item beside the
    // queue's own items at any priority.
    ReportingItem(int32_t kind, int32_t priority, bool fail) : kind_(kind), priority_(priority), fail_(fail) {}
    int32_t kind() const override { return kind_; }
    int32_t priority() const override { return priority_; }
    // Every item is let run, and the out-parameters are left untouched.
    bool should_run(int32_t&, std::string&) override { return true; }
    // With fail set, the item reports error 7 and still returns true, so the failure shows only
    // through notify_error and never through the return value.
    bool handle(navcore::Work_queue&) override {
        if (fail_) notify_error(7, "failed");
        return true;
    }

private:
    int32_t kind_, priority_;
    bool fail_;
};

class RouteCommandsTest : public routetest::RouterTest {
protected:
    // controller() makes the controller on first use, so it exists by the time the scoped install
    // takes it; that install is what lets the dispatcher's route commands reach this test's
    // controller.
    void SetUp() override {
        RouterTest::SetUp();
        installed = std::make_unique<ScopedRouteController>(controller());
    }
    // Items a test left queued are dropped first. Then the scoped install goes, and only after
    // that does the base tear down the controller and restore the environment.
    void TearDown() override {
        manager->drop_pending();
        installed.reset();
        RouterTest::TearDown();
    }

    // ok is the dispatcher's return value. On failure, result is the error object whose "code" and
    // "message" expectError reads; on success it is the command's value.
    struct Answer {
        bool ok;
        Json::Value result;
    };
    Answer call(const char* name, const Json::Value& args) {
        Answer a;
        a.ok = dispatcher.call(CString(name), args, a.result);
        return a;
    }
    // The call runs on its own thread so that a synchronous create can block while the test plays
    // its queued item. args is captured by copy; name is kept as a pointer, so it must outlive the
    // call, as string literals do.
    std::future<Answer> callAsync(const char* name, const Json::Value& args) {
        return std::async(std::launch::async, [this, name, args] { return call(name, args); });
    }
    // Waits until `count` items are pending (the other thread has queued).
    std::vector<Shared_ptr<Work_item>> waitPending(size_t count) {
        // This spins with yield and has no time limit. It returns at the first look that finds at
        // least count items, which may be more than count.
        for (;;) {
            std::vector<Shared_ptr<Work_item>> items = pending();
            if (items.size() >= count) return items;
            std::this_thread::yield();
        }
    }
    // Plays what a running route item reports, in this order: started, stage 1 at half way, an
    // optional error 3, finished, then done. An error is thus always reported before the item
    // finishes.
    static void finish(const Shared_ptr<Work_item>& item, bool error) {
        item->started();
        item->notify_progress(1, 0.5);
        if (error) item->notify_error(3, "no road");
        item->finished();
        item->set_done();
    }
    static void expectError(const Answer& a, const char* code, const char* message) {
        EXPECT_FALSE(a.ok) << a.result;
        EXPECT_EQ(a.result["code"].asString(), code) << a.result;
        EXPECT_EQ(a.result["message"].asString(), message) << a.result;
    }
    // Registers two strategies, "fast" and one with an empty id, so that a known strategy name can
    // pass while "slow" is refused.
    void installStrategies() {
        navcore::Router_props props;
        props.strategies["fast"].id = "fast";
        props.strategies[""].id = "";
        manager->update_router_props(props, false);
    }

    CApiDispatcher dispatcher;
    std::unique_ptr<ScopedRouteController> installed;
};

// Each case fails one check while passing the earlier ones. Their order shows the order of the
// checks: points present, points an array, at least two points, each element an object, lat and
// lon present, both doubles in range (lat 91 is refused like a string), a known strategy, and
// async a bool.
TEST_F(RouteCommandsTest, CreateArgumentErrors) {
    installStrategies();
    const char* invalid = "invalidArguments";
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"null", "key <points> not found"},
        {"{}", "key <points> not found"},
        {R"({"points": {"lat": 1, "lon": 2}})", "key <points> must be array of points"},
        {R"({"points": "47,9"})", "key <points> must be array of points"},
        {R"({"points": null})", "array of points must contains at least 2 point"},
        {R"({"points": [{"lat": 47, "lon": 9}]})", "array of points must contains at least 2 point"},
        {R"({"points": [], "fromCurrentLocation": "yes"})", "array of points must contains at least 2 point"},
        {R"({"points": [{"lat": 47, "lon": 9}, 5]})", "element of <points> array must be an object"},
        {R"({"points": [{"lat": 47, "lon": 9}, null]})", "element of <points> array must have keys <lat> and <lon>"},
        {R"({"points": [{"lat": 47}, {"lat": 47, "lon": 9}]})",
         "element of <points> array must have keys <lat> and <lon>"},
        {R"({"points": [{"lat": "47", "lon": 9}, {"lat": 47, "lon": 9}]})",
         "element of <points> array must contain double values"},
        {R"({"points": [{"lat": 91, "lon": 9}, {"lat": 47, "lon": 9}]})",
         "element of <points> array must contain double values"},
        {R"({"points": [{"lat": 47, "lon": 9}, {"lat": 47, "lon": 9}], "strategy": "slow"})", "invalid strategy name"},
        {R"({"points": [{"lat": 47, "lon": 9}, {"lat": 47, "lon": 9}], "strategy": "fast", "async": "yes"})",
         "key <async> must be bool"},
    };
    // Every case expects the same code, invalidArguments, and differs only in its message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Json::Value args;
        // The parse result is ignored. "null" parses to a null value, and the first case shows
        // that a null argument is treated like a missing points key.
        Json::Reader().parse(c.args, args);
        expectError(call("zozodi.api.route.create", args), invalid, c.message);
    }
    // Nothing was routed, but the strategy was applied before "async" was read.
    EXPECT_TRUE(pending().empty());
    // Only the last case got as far as the strategy, and it named "fast", so the strategy is set
    // even though that create then failed.
    EXPECT_EQ(manager->get_router_props().current_strategy, "fast");
}

// With fromCurrentLocation, the single given point becomes the destination, and a fix is required.
// A fix with negative accuracy counts as unreliable; accuracy 10 is accepted.
TEST_F(RouteCommandsTest, CreateFromTheCurrentLocation) {
    Json::Value args(Json::objectValue);
    args["points"].append(point(47.06, 9.50));
    args["fromCurrentLocation"] = true;
    expectError(call("zozodi.api.route.create", args), "deviceNotReady",
                "GPS not connected, unable to determine current location");

    navtest::ProgramLocationProvider gps;
    ASSERT_TRUE(gps.start());
    CLocationFix fix;
    // The fix carries radians. For example, 47.14° × π/180 gives about 0.8228 rad.
    fix.latitude = 47.14 * M_PI / 180;
    fix.longitude = 9.52 * M_PI / 180;
    fix.horizontalAccuracy = -1;
    ASSERT_TRUE(gps.deliver(fix));
    expectError(call("zozodi.api.route.create", args), "deviceNotReady",
                "GPS data unreliable, unable to determine current location");

    fix.horizontalAccuracy = 10;
    ASSERT_TRUE(gps.deliver(fix));
    args["async"] = true;
    const Answer a = call("zozodi.api.route.create", args);
    EXPECT_TRUE(a.ok) << a.result;
    const CRoutePlan plan = controller().routePlan();
    ASSERT_EQ(plan.points.size(), 2u);
    // The expected start point repeats the conversion back to degrees in float (× 57.29578), so
    // that the exact comparison matches the plan's float value.
    EXPECT_EQ(plan.points[0], (RoutePoint{float(fix.latitude) * 57.29578f, float(fix.longitude) * 57.29578f}));
    EXPECT_EQ(plan.points[1], (RoutePoint{47.06f, 9.50f}));
    ASSERT_EQ(pending().size(), 1u);
    gps.stop();
}

// A synchronous create is answered only by the outcome of its own item. Plain finishing is success
// with a null result; an error or an abort both give routingError.
TEST_F(RouteCommandsTest, SynchronousCreateAnswersByItsOwnRequest) {
    struct Case {
        const char* what;
        bool error;
        bool abort;
        bool ok;
    } cases[] = {
        {"finished", false, false, true},
        {"an error, then finished", true, false, false},
        {"aborted by a later request", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::future<Answer> create = callAsync("zozodi.api.route.create", twoPoints());
        // Kind 1 is the create's route request.
        const Shared_ptr<Work_item> item = waitPending(1).at(0);
        EXPECT_EQ(item->kind(), 1);
        // The abort is asked for before the item plays its reports, and the call fails even though
        // no error is reported.
        if (c.abort) item->request_abort();
        finish(item, c.error);  // the test plays the item itself
        // The played item stays in the queue, so it is dropped here. Otherwise the next case's
        // waitPending(1) would return this item instead of the new one.
        manager->drop_pending();
        const Answer a = create.get();
        if (c.ok) {
            EXPECT_TRUE(a.ok) << a.result;
            EXPECT_TRUE(a.result.isNull());
        } else {
            expectError(a, "routingError", "specified route could not be made");
        }
    }
}

TEST_F(RouteCommandsTest, OtherWorkFinishingMeanwhileChangesNothing) {
    std::future<Answer> create = callAsync("zozodi.api.route.create", twoPoints());
    const Shared_ptr<Work_item> item = waitPending(1).at(0);
    // A re-route that finishes and a removal that fails, each run by the
    // queue (ahead of the new route, by priority).
    manager->send(Shared_ptr<Work_item>(new ReportingItem(2, navcore::Work_queue::reroute_priority, false)));
    manager->step(false);
    manager->send(Shared_ptr<Work_item>(new ReportingItem(3, navcore::Work_queue::reroute_priority, true)));
    manager->step(false);
    // A zero wait checks, without blocking, that the create is still unanswered after both
    // reports.
    EXPECT_EQ(create.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_FALSE(item->done());
    finish(item, false);
    manager->drop_pending();
    const Answer a = create.get();
    EXPECT_TRUE(a.ok) << a.result;
}

TEST_F(RouteCommandsTest, OfTwoConcurrentCreatesTheDroppedOneFails) {
    std::future<Answer> first = callAsync("zozodi.api.route.create", twoPoints());
    const Shared_ptr<Work_item> firstItem = waitPending(1).at(0);
    Json::Value other = twoPoints();
    // The second create gets a different destination, so its item is told apart from the first by
    // identity.
    other["points"][1] = point(47.2, 9.55);
    std::future<Answer> second = callAsync("zozodi.api.route.create", other);
    // The second request drops the first, which never runs.
    for (;;) {
        std::vector<Shared_ptr<Work_item>> items = pending();
        // The wait ends only when the queue holds exactly one item and that item is not the first
        // one, meaning the second request has replaced it.
        if (items.size() == 1 && items[0] != firstItem) break;
        std::this_thread::yield();
    }
    // The replaced item never ran, yet its caller is still answered, with routingError.
    expectError(first.get(), "routingError", "specified route could not be made");
    const Shared_ptr<Work_item> secondItem = pending().at(0);
    finish(secondItem, false);
    manager->drop_pending();
    EXPECT_TRUE(second.get().ok);
}

TEST_F(RouteCommandsTest, CreateQueuingNothingAnswersAtOnce) {
    // With routing disabled, create queues nothing and fails at once in both the synchronous and
    // the async mode.
    setRoutingEnabled(false);
    for (bool async : {false, true}) {
        Json::Value args = twoPoints();
        args["async"] = async;
        expectError(call("zozodi.api.route.create", args), "routingError", "specified route could not be made");
        EXPECT_TRUE(pending().empty());
        // The plan is taken all the same.
        EXPECT_EQ(controller().routePlan().points.size(), 2u);
    }
}

TEST_F(RouteCommandsTest, AsynchronousCreateAnswersAtOnce) {
    Json::Value args = twoPoints();
    args["async"] = true;
    // An async create returns ok as soon as its item is queued. The item is left pending and not
    // done.
    const Answer a = call("zozodi.api.route.create", args);
    EXPECT_TRUE(a.ok) << a.result;
    ASSERT_EQ(pending().size(), 1u);
    EXPECT_EQ(pending()[0]->kind(), 1);
    EXPECT_FALSE(pending()[0]->done());
}

TEST_F(RouteCommandsTest, IsActiveAndInfoFollowThePlan) {
    Answer active = call("zozodi.api.route.isActive", Json::Value());
    EXPECT_TRUE(active.ok);
    EXPECT_TRUE(active.result.isBool());
    EXPECT_FALSE(active.result.asBool());
    Answer info = call("zozodi.api.route.info", Json::Value());
    EXPECT_TRUE(info.ok);
    // Without a route, info holds only the isPresent key.
    EXPECT_EQ(info.result.getMemberNames(), std::vector<std::string>{"isPresent"});
    EXPECT_FALSE(info.result["isPresent"].asBool());

    // One point: a plan, but no route.
    controller().route(routetest::makePlan({{47.1f, 9.5f}}));
    EXPECT_FALSE(call("zozodi.api.route.isActive", Json::Value()).result.asBool());

    controller().route(routetest::makePlan({{47.1f, 9.5f}, {47.2f, 9.6f}}));
    active = call("zozodi.api.route.isActive", Json::Value());
    EXPECT_TRUE(active.result.isBool());
    EXPECT_TRUE(active.result.asBool());
    navcore::Route_status status;
    status.remaining_distance = 1234.9;
    status.remaining_time = 59.7;
    controller().routeNavFix()->set_route_status(status);
    info = call("zozodi.api.route.info", Json::Value());
    EXPECT_TRUE(info.result["isPresent"].asBool());
    EXPECT_TRUE(info.result["distanceToDest"].isDouble());
    // 1234.9 m is reported as 1234.0, still a double, and 59.7 s as 59, an unsigned int. Both are
    // cut toward zero.
    EXPECT_EQ(info.result["distanceToDest"].asDouble(), 1234.0);
    EXPECT_TRUE(info.result["timeToDest"].isUInt());
    EXPECT_EQ(info.result["timeToDest"].asUInt(), 59u);
}

TEST_F(RouteCommandsTest, DeleteClearsThePlanAndWaitsForTheRemoval) {
    // Without a route nothing is queued.
    EXPECT_TRUE(call("zozodi.api.route.delete", Json::Value()).ok);
    EXPECT_TRUE(pending().empty());

    controller().route(routetest::makePlan({{47.1f, 9.5f}, {47.2f, 9.6f}}));
    // Drops the create item queued by route(), so that the only pending item afterwards is the
    // removal.
    manager->drop_pending();
    std::future<Answer> removal = callAsync("zozodi.api.route.delete", Json::Value());
    const Shared_ptr<Work_item> item = waitPending(1).at(0);
    // Kind 3 is the removal. The plan is already empty, while the answer waits until the removal
    // has run.
    EXPECT_EQ(item->kind(), 3);
    EXPECT_TRUE(controller().routePlan().points.empty());
    EXPECT_EQ(removal.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    runQueue();
    EXPECT_TRUE(removal.get().ok);
    EXPECT_FALSE(call("zozodi.api.route.isActive", Json::Value()).result.asBool());
}

TEST_F(RouteCommandsTest, VerticesOfTheCurrentRoute) {
    Shared_ptr<navcore::Route> route(new navcore::Route);
    Shared_ptr<navcore::Edge_geometry> piece(new navcore::Edge_geometry);
    // Three points in map units on one piece, walked in direction 1.
    piece->own_points = {{1000, 2000}, {1500, 2000}, {2000, 2600}};
    navcore::Route_segment segment;
    segment.path = piece;
    segment.direction = 1;
    route->segments.push_back(segment);
    // The manager holds a route, but the controller has no plan yet.
    manager->set_current_route(route);

    // No plan of a route: no vertices, though the manager holds a route.
    Answer a = call("zozodi.api.route.vertices", Json::Value());
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.result.isArray());
    EXPECT_EQ(a.result.size(), 0u);

    controller().route(routetest::makePlan({{47.1f, 9.5f}, {47.2f, 9.6f}}));
    a = call("zozodi.api.route.vertices", Json::Value());
    Json::Value expected(Json::arrayValue);
    // The expected array is built by the same appendRouteVertices over the route. For this one
    // piece that gives three vertices, and the test checks that the first and the last are edge
    // boundaries.
    appendRouteVertices(*route, expected);
    ASSERT_EQ(a.result.size(), 3u) << a.result;
    EXPECT_EQ(a.result, expected);
    EXPECT_EQ(a.result[0]["vertexType"].asString(), "edgeBoundary");
    EXPECT_EQ(a.result[2]["vertexType"].asString(), "edgeBoundary");

    // A null current route also gives an empty array, even though the plan is kept.
    manager->set_current_route(Shared_ptr<navcore::Route>());
    EXPECT_EQ(call("zozodi.api.route.vertices", Json::Value()).result.size(), 0u);
}

// A map opening closes the map the current route was made on, and the
// route stays current until its re-route has run: its roads are not read
// from the closed map.
TEST_F(RouteCommandsTest, VerticesOfARouteWhoseMapWasClosedAreNotRead) {
    const mapbuild::Built_database town = hosttest::buildScene(hosttest::townScene(""));
    const std::string map = tmp.write("town.map", town.image.bytes()).string();
    ASSERT_TRUE(host->openMapDataset(CString(map.c_str())));
    const uint32_t slot = uint32_t(host->currentDbIndex());
    // The place of the first written road: its page index, page offset and item index.
    const mapbuild::Written_place& road = town.written.paths.at(0).at(0).at(0).place;

    // One road piece whose points are the map's.
    Shared_ptr<navcore::Route> route(new navcore::Route);
    Shared_ptr<navcore::Edge_geometry> piece(new navcore::Edge_geometry);
    // The piece carries no points of its own. Its id combines the map's slot, the road's page, its
    // offset and its item, so its vertices must be read from the open map.
    piece->id = navcore::make_path_obj_id(navcore::make_page_id(slot, road.page_index), road.page_offset,
                                          road.item_index);
    navcore::Route_segment segment;
    segment.path = piece;
    segment.direction = 1;
    route->segments.push_back(segment);
    manager->set_current_route(route);
    controller().route(routetest::makePlan({{47.1f, 9.5f}, {47.2f, 9.6f}}));

    Answer a = call("zozodi.api.route.vertices", Json::Value());
    ASSERT_TRUE(a.ok) << a.result;
    // At least two vertices come from the road read out of the map.
    EXPECT_GE(a.result.size(), 2u) << a.result;

    // The remembered map opened again: a new slot, the route's is closed.
    ASSERT_TRUE(host->openMapDataset(CString(map.c_str())));
    ASSERT_NE(uint32_t(host->currentDbIndex()), slot);
    // The route is still current, with its id pointing into the old slot.
    ASSERT_EQ(manager->get_route(), route);
    a = call("zozodi.api.route.vertices", Json::Value());
    EXPECT_TRUE(a.ok) << a.result;
    // The answer is ok with an empty array, since nothing is read from the closed slot.
    EXPECT_EQ(a.result, Json::Value(Json::arrayValue));
}

TEST_F(RouteCommandsTest, RoutingPointsThroughTheController) {
    RoutePointArray one;
    one.pushBack({47.1f, 9.5f});
    // With a single point, routeOfPoints returns 0 and queues nothing, but it still stores the
    // plan.
    EXPECT_EQ(routeOfPoints(one), 0);
    EXPECT_TRUE(pending().empty());
    CRoutePlan plan = currentRoutePlan();
    // The plan's id is -1, since the points came with no plan id.
    EXPECT_EQ(plan.id, -1);
    ASSERT_EQ(plan.points.size(), 1u);
    EXPECT_EQ(plan.points[0], (RoutePoint{47.1f, 9.5f}));
    // Indexes outside the plan, whether 1 or -1, give a default RoutePoint.
    EXPECT_EQ(routePlanPoint(plan, 1), RoutePoint{});
    EXPECT_EQ(routePlanPoint(plan, -1), RoutePoint{});

    one.pushBack({47.2f, 9.6f});
    // With two points, routeOfPoints returns 1 and queues one item.
    EXPECT_EQ(routeOfPoints(one), 1);
    EXPECT_EQ(pending().size(), 1u);
    removeRoute();
    EXPECT_TRUE(currentRoutePlan().points.empty());

    CRoutePlan copy;
    CRoutePlan from = routetest::makePlan({{1, 2}, {3, 4}}, 7);
    from.name = CString("Home");
    from.length = 1200;
    // The copy takes the id, the name, the length and the points.
    assignRoutePlan(copy, from);
    EXPECT_EQ(copy.id, 7);
    EXPECT_EQ(copy.name, CString("Home"));
    EXPECT_EQ(copy.length, 1200);
    EXPECT_EQ(copy.points.size(), 2u);
}

}  // namespace
