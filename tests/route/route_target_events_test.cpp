// What the controller does as a route listener of its own: events for
// remote clients, the stored route, the plan after a re-route, and the
// removal of a route whose finish was reached.
#include <json/value.h>

#include <algorithm>
#include <string>
#include <vector>

#include "route/route_fixture.h"
#include "zozodi/api/CApiEventQueue.h"
#include "zozodi/api/CEventsCommands.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/route/RouteMsgSinkProvider.h"

namespace routetest {
namespace {

const RoutePoint kStart{47.10f, 9.50f};
const RoutePoint kFinish{47.12f, 9.53f};

// The events remote clients receive from `from` on.
Json::Value receiveEvents(uint32_t from) {
    CEventsReceiveCommand receive;
    Json::Value args(Json::objectValue), result;
    args["minTimestamp"] = from;
    args["timeout"] = 0;
    EXPECT_TRUE(receive.execute(args, result));
    return result.isArray() ? result : Json::Value(Json::arrayValue);
}

uint32_t nextTimestamp() { return CApiEventQueue::instance().currentTimestamp() + 1; }

class RouteTargetTest : public RouterTest {
protected:
    // Routes start → finish with the destination texts given; the request
    // itself is replaced by one that succeeds or fails without a map.
    void routeAndFinish(const char* name, const char* detail, bool fail = false) {
        CRouterMain& c = controller();
        if (name) c.setDestinationName(CString(name));
        if (detail) c.setDestinationDetail(CString(detail));
        ASSERT_EQ(c.route(makePlan({kStart, kFinish})), 1);
        manager->drop_pending();
        runFake(1, fail);
    }
};

TEST_F(RouteTargetTest, NewUserRoutesReachRemoteClientsWithTheirTarget) {
    struct Case {
        const char* name;
        const char* detail;
        const char* address;  // null: no "targetFormattedAddress"
    } cases[] = {
        {"Town Hall", "Main Street 1", "Town Hall, Main Street 1"},
        {"Kiosk", "", "Kiosk"},
        {nullptr, nullptr, nullptr},  // the title of the route before is gone
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address ? k.address : "no title");
        const uint32_t from = nextTimestamp();
        routeAndFinish(k.name, k.detail);
        const Json::Value events = receiveEvents(from);
        ASSERT_EQ(events.size(), 2u) << events.toStyledString();
        EXPECT_EQ(events[0]["eventType"], "NewUserRouteRequestEvent");
        EXPECT_EQ(events[1]["eventType"], "NewUserRouteEvent");
        for (const Json::Value& e : events) {
            EXPECT_DOUBLE_EQ(e["targetPoint"]["lat"].asDouble(), double(kFinish.lat));
            EXPECT_DOUBLE_EQ(e["targetPoint"]["lon"].asDouble(), double(kFinish.lon));
            EXPECT_EQ(e["UISource"], k.address ? "search" : "main");
            if (k.address)
                EXPECT_EQ(e["targetFormattedAddress"], k.address);
            else
                EXPECT_FALSE(e.isMember("targetFormattedAddress"));
        }
        EXPECT_TRUE(controller().destinationTitle().empty());
    }
}

TEST_F(RouteTargetTest, FailedRequestsTellRemoteClientsNoNewRoute) {
    CRouterMain& c = controller();
    // Refused before it starts: no map is open.
    uint32_t from = nextTimestamp();
    c.setDestinationName(CString("Town Hall"));
    ASSERT_EQ(c.route(makePlan({kStart, kFinish})), 1);
    runQueue();
    EXPECT_EQ(receiveEvents(from).size(), 0u);
    // Failing after its start: the request was announced, nothing more.
    from = nextTimestamp();
    routeAndFinish("Kiosk", nullptr, true);
    const Json::Value events = receiveEvents(from);
    ASSERT_EQ(events.size(), 1u) << events.toStyledString();
    EXPECT_EQ(events[0]["eventType"], "NewUserRouteRequestEvent");
}

TEST_F(RouteTargetTest, CreatedRouteIsStoredForTheNextStart) {
    profile->Init(CPath("settings.db"));
    routeAndFinish(nullptr, nullptr);
    CDynArray<RoutePoint> stored;
    controller().loadRouteHints(stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], kStart);
    EXPECT_EQ(stored[1], kFinish);
    // A failed route leaves the stored one.
    CRouterMain& c = controller();
    c.route(makePlan({{47.0f, 9.4f}, {47.05f, 9.45f}}));
    manager->drop_pending();
    runFake(1, true);
    c.loadRouteHints(stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1], kFinish);
}

TEST_F(RouterTest, ReRouteDropsThePointsPassedBeforeIt) {
    const std::vector<RoutePoint> plan = {
        {47.10f, 9.50f}, {47.11f, 9.51f}, {47.12f, 9.52f}, {47.13f, 9.53f}, {47.14f, 9.54f}};
    struct Case {
        int32_t passed;                // -1: nothing passed
        std::vector<size_t> kept;      // the plan points after the current position
    } cases[] = {
        {2, {3, 4}},  // the second of three via points
        {0, {1, 2, 3, 4}},
        {4, {}},
        {-1, {0, 1, 2, 3, 4}},  // nothing passed: unchanged
        {7, {0, 1, 2, 3, 4}},   // outside the plan: unchanged
    };
    CRouterMain& c = controller();
    deliver(hosttest::makeFix(47.115, 9.515, 3, 0.5, 6));
    const GeoDegrees here = CMapDataset::mapToDegrees(host->currentPosition());
    const RoutePoint current{float(here.lat), float(here.lon)};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.passed);
        CRoutePlan p;
        for (const RoutePoint& point : plan) p.points.pushBack(point);
        c.route(p);
        manager->drop_pending();
        if (k.passed >= 0) c.onFixEvent(k.passed == 0 ? 1 : 2, k.passed, 3, 0.0);
        runFake(2, false);
        std::vector<RoutePoint> expected;
        const bool trimmed = k.passed >= 0 && size_t(k.passed) < plan.size();
        if (trimmed) expected.push_back(current);
        for (size_t i : k.kept) expected.push_back(plan[i]);
        const CRoutePlan now = c.routePlan();
        EXPECT_EQ(std::vector<RoutePoint>(now.points.begin(), now.points.end()), expected);
        // The passed point is forgotten with the trim: a second re-route
        // keeps the plan.
        runFake(2, false);
        EXPECT_EQ(c.routePlan().points.size(), expected.size());
    }
}

class ArrivalTest : public RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        CRouterMain& c = controller();
        c.setVoiceHandler(&voice);
        RouteMsgSinkProvider provider(c);
        audio = provider.audio_sink();
        c.route(makePlan({kStart, {47.11f, 9.51f}, kFinish}));
        manager->drop_pending();
    }
    void TearDown() override {
        audio = {};
        RouterTest::TearDown();
    }
    // One message as guidance speaks it: the clips' files, then play.
    void play(std::initializer_list<const char*> clips) {
        audio->clear();
        for (const char* clip : clips)
            audio->push(navcore::String("/opt/zozodi/audio/female_en/") + clip + ".ogg");
        audio->push_pause(300);
        audio->play();
    }
    int removals() const {
        int n = 0;
        for (const auto& item : pending()) n += item->kind() == 3;
        return n;
    }

    RecordingVoice voice;
    navcore::Shared_ptr<navcore::Audio_sink> audio;
};

// The route whose finish is near goes only once the arrival was spoken, the
// finish was passed or its wait is over; the first of them removes it once.
TEST_F(ArrivalTest, RouteGoesAfterTheArrivalMessage) {
    enum Op { Near, Passed, PlayIn50, PlayArrival, PlayArrivalWithSide, Wait, NewRoute };
    struct Step {
        Op op;
        int64_t ms;     // Wait: how long
        int removals;   // queued so far
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"arrival spoken", {{Near, 0, 0}, {PlayIn50, 0, 0}, {PlayArrival, 0, 1}, {PlayArrival, 0, 1}, {Near, 0, 1}}},
        {"arrival with the side", {{Near, 0, 0}, {Wait, 10000, 0}, {PlayArrivalWithSide, 0, 1}, {Passed, 0, 1}}},
        {"arrival spoken before", {{PlayArrival, 0, 0}, {Wait, 5000, 0}, {Near, 0, 1}, {Near, 0, 1}}},
        {"arrival spoken long before", {{PlayArrival, 0, 0}, {Wait, 31000, 0}, {Near, 0, 0}, {Passed, 0, 1}}},
        {"finish passed", {{Near, 0, 0}, {Wait, 29999, 0}, {Passed, 0, 1}, {Wait, 30000, 1}}},
        {"wait over", {{Near, 0, 0}, {Near, 0, 0}, {Wait, 29999, 0}, {Wait, 1, 1}, {Wait, 30000, 1}, {PlayArrival, 0, 1}}},
        {"new route", {{Near, 0, 0}, {Wait, 10000, 0}, {NewRoute, 0, 0}, {Wait, 30000, 0}, {PlayArrival, 0, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CRouterMain& c = controller();
        c.route(makePlan({kStart, kFinish}));
        manager->drop_pending();
        for (size_t i = 0; i < k.steps.size(); ++i) {
            const Step& s = k.steps[i];
            SCOPED_TRACE(i);
            switch (s.op) {
                case Near: c.onFixEvent(3, 1, 2, 40.0); break;
                case Passed: c.onFixEvent(3, 1, 3, 0.0); break;
                case PlayIn50: play({"in50", "turn_right"}); break;
                case PlayArrival: play({"destination_1"}); break;
                case PlayArrivalWithSide: play({"destination_1_2", "on_the_right"}); break;
                case Wait:
                    nowMs += s.ms;
                    c.changed(IMapDatasetListener::PositionChanged);
                    break;
                case NewRoute:
                    c.route(makePlan({kStart, kFinish}));
                    break;
            }
            EXPECT_EQ(removals(), s.removals);
        }
        manager->drop_pending();
    }
}

TEST_F(ArrivalTest, RemovalLeavesTheMessageBeingSpokenAndEndsTheStart) {
    CRouterMain& c = controller();
    EXPECT_TRUE(c.hasStart());
    c.onFixEvent(3, 2, 2, 40.0);
    play({"destination_1"});
    ASSERT_FALSE(c.arrivalRemovalPending());
    voice.calls.clear();
    runQueue();
    EXPECT_FALSE(c.hasStart());
    EXPECT_TRUE(c.routePlan().points.empty());
    EXPECT_EQ(std::count(voice.calls.begin(), voice.calls.end(), "stop"), 0);
}

TEST_F(ArrivalTest, MapClosingAndRemovalsFromElsewhereForgetTheFinish) {
    CRouterMain& c = controller();
    c.onFixEvent(3, 2, 2, 40.0);
    c.changed(IMapDatasetListener::MapWillBeDestroyed);
    EXPECT_FALSE(c.arrivalRemovalPending());
    c.onFixEvent(3, 2, 2, 40.0);
    c.queueRemoveRoute();
    EXPECT_FALSE(c.arrivalRemovalPending());
    play({"destination_1"});
    nowMs += 60000;
    c.changed(IMapDatasetListener::PositionChanged);
    EXPECT_EQ(removals(), 1);
}

}  // namespace
}  // namespace routetest
