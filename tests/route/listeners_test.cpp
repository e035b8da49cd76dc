/*
 * Checks how CRouterMain reports to its two kinds of listener: route listeners hear the start,
 * progress and end of each queued request and the route-point events passed to routeNavFix, while
 * plain IRouterMainListener objects hear numbered router events. Each case registers listeners,
 * drives them through runFake or notify_listeners, compares what they recorded, and removes
 * stack-held listeners before they go out of scope. The cases cover duplicate and unknown
 * registrations, the newest-first call order, removal from inside a notification and removal
 * racing a notifier thread.
 */
#include <atomic>
#include <memory>
#include <thread>

#include "route/route_fixture.h"
#include "zozodi/route/IRouterMainListener.h"

namespace routetest {
namespace {

using Call = RecordingRouteListener::Call;

TEST_F(RouterTest, RouteListenerHearsStartProgressAndEndOfEachRequest) {
    CRouterMain& c = controller();
    RecordingRouteListener listener;
    c.addRouteListener(&listener);

    runFake(1, false);
    // Each Call reads {code, progress, kind}. A successful kind-1 fake gives code 0 at progress 0,
    // code 1 at 0.5, then code 2 for the end, still at 0.5.
    EXPECT_EQ(listener.calls, (std::vector<Call>{{0, 0.0, 1}, {1, 0.5, 1}, {2, 0.5, 1}}));

    // A failure: code 3 with the progress reached.
    listener.calls.clear();
    runFake(2, true);
    EXPECT_EQ(listener.calls, (std::vector<Call>{{0, 0.0, 2}, {1, 0.5, 2}, {3, 0.5, 2}}));
    // The listener lives on the stack, so it is removed before the controller could call it after
    // it is gone.
    c.removeRouteListener(&listener);
}

TEST_F(RouterTest, KindWordFollowsTheItemKind) {
    struct Case {
        int32_t itemKind, word;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {4, 0}, {-1, 0}};
    CRouterMain& c = controller();
    RecordingRouteListener listener;
    c.addRouteListener(&listener);
    for (const Case& k : cases) {
        listener.calls.clear();
        runFake(k.itemKind, false);
        // Each fake must still give exactly three calls, whatever its kind.
        ASSERT_EQ(listener.calls.size(), 3u);
        for (const Call& call : listener.calls) EXPECT_EQ(call.kind, k.word) << k.itemKind;
    }
    c.removeRouteListener(&listener);
}

TEST_F(RouterTest, ListenerAddedTwiceHearsEverythingTwice) {
    CRouterMain& c = controller();
    RecordingRouteListener listener;
    c.addRouteListener(&listener);
    // A second add is kept as a separate registration and is not merged with the first.
    c.addRouteListener(&listener);
    runFake(1, false);
    EXPECT_EQ(listener.calls.size(), 6u);
    navcore::Key_point point;
    point.kind = 3;
    point.hint_index = 4;
    // Route-point events, like request events, reach both registrations.
    c.routeNavFix()->notify_listeners(point, {2, 35.5});
    EXPECT_EQ(listener.fixCalls.size(), 2u);
    // One removal takes one of the two.
    c.removeRouteListener(&listener);
    listener.calls.clear();
    runFake(1, false);
    EXPECT_EQ(listener.calls.size(), 3u);
    c.removeRouteListener(&listener);
    listener.calls.clear();
    runFake(1, false);
    // After the second removal, no registration is left.
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(RouterTest, RouteFollowingReportsRoutePointEvents) {
    CRouterMain& c = controller();
    RecordingRouteListener listener;
    c.addRouteListener(&listener);
    navcore::Key_point point;
    point.kind = 2;
    point.hint_index = 1;
    // Code 0 reaches no route listener.
    c.routeNavFix()->notify_listeners(point, {0, 10});  // no event
    c.routeNavFix()->notify_listeners(point, {2, 35.5});
    c.routeNavFix()->notify_listeners(point, {3, -4});
    using Fix = RecordingRouteListener::FixCall;
    // Each FixCall reads {point kind, hint index, code, value}, taken from the key point and from
    // the pair passed with it.
    EXPECT_EQ(listener.fixCalls, (std::vector<Fix>{{2, 1, 2, 35.5}, {2, 1, 3, -4}}));
    c.removeRouteListener(&listener);
}

TEST_F(RouterTest, RemovedAndDestroyedListenerIsNeverCalledAgain) {
    CRouterMain& c = controller();
    auto listener = std::make_unique<RecordingRouteListener>();
    c.addRouteListener(listener.get());
    // An item queued now carries the listener's adapter with it.
    manager->send(navcore::Shared_ptr<navcore::Work_item>(new FakeItem(1, false)));
    c.removeRouteListener(listener.get());
    // The listener is freed before the queued item runs, so running it and the later fix event
    // must not reach the freed object.
    listener.reset();
    runQueue();
    navcore::Key_point point;
    c.routeNavFix()->notify_listeners(point, {1, 100});
    // The controller's own listener still hears.
    EXPECT_EQ(c.m_Kind.load(), 1);
}

TEST_F(RouterTest, RemovingAnUnknownListenerChangesNothing) {
    CRouterMain& c = controller();
    RecordingRouteListener known, unknown;
    c.addRouteListener(&known);
    // Removing a listener that was never added leaves the known one registered.
    c.removeRouteListener(&unknown);
    runFake(1, false);
    EXPECT_EQ(known.calls.size(), 3u);
    c.removeRouteListener(&known);
}

// Writes "name:code/argument" into one shared log, so the order across several listeners can be
// seen.
struct RecordingPlainListener : IRouterMainListener {
    RecordingPlainListener(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    void onRouterEvent(int32_t code, int32_t argument) override {
        log->push_back(name + ":" + std::to_string(code) + "/" + std::to_string(argument));
    }
    std::string name;
    std::vector<std::string>* log;
};

TEST_F(RouterTest, PlainListenersAreCalledNewestFirstUntilRemoved) {
    CRouterMain& c = controller();
    std::vector<std::string> log;
    RecordingPlainListener first("first", &log), second("second", &log);
    c.addListener(&first);
    c.addListener(&second);
    c.notifyListeners(IRouterMainListener::BannerShown, 0);
    c.removeListener(&second);
    c.notifyListeners(IRouterMainListener::ManoeuvresCleared, 3);
    c.removeListener(&first);
    c.notifyListeners(IRouterMainListener::FixInfoShown, 0);
    // BannerShown (5) reached second before first. ManoeuvresCleared (1) reached only first, and
    // FixInfoShown reached no one after both were removed.
    EXPECT_EQ(log, (std::vector<std::string>{"second:5/0", "first:5/0", "first:1/3"}));
}

// A removed route (arrival or clearing) leaves no guidance on the views:
// they hear the manoeuvres cleared and hidden and the banner and the fix
// line hidden; new and recalculated routes leave that to guidance.
TEST_F(RouterTest, ARemovedRouteClearsTheGuidanceOfTheViews) {
    CRouterMain& c = controller();
    std::vector<std::string> log;
    RecordingPlainListener view("view", &log);
    c.addListener(&view);
    // New (1) and recalculated (2) routes send nothing to the views.
    for (int32_t kind : {1, 2}) runFake(kind, false);
    EXPECT_TRUE(log.empty());
    runFake(3, false);
    // In order: manoeuvres cleared (1), manoeuvres hidden (4), banner hidden (6) and fix line
    // hidden (8).
    EXPECT_EQ(log, (std::vector<std::string>{"view:1/0", "view:4/0", "view:6/0", "view:8/0"}));
    log.clear();
    runFake(3, true);  // a failed removal leaves the route where it was
    EXPECT_TRUE(log.empty());
    c.removeListener(&view);
}

// A listener removed on one thread while another notifies: once
// removeListener has returned it is neither called nor inside its call, so
// it may be destroyed at once; one removed during a notification is not
// called by the rest of it.
TEST_F(RouterTest, APlainListenerRemovedIsNotCalledAfterwardsFromAnyThread) {
    // inside counts calls currently running. lateCalls counts calls that start after removed was
    // set.
    struct Counting : IRouterMainListener {
        void onRouterEvent(int32_t, int32_t) override {
            if (removed.load()) lateCalls.fetch_add(1);
            inside.fetch_add(1);
            std::this_thread::yield();
            inside.fetch_sub(1);
        }
        std::atomic<bool> removed{false};
        std::atomic<int> inside{0}, lateCalls{0};
    };
    CRouterMain& c = controller();
    std::vector<std::string> log;
    RecordingPlainListener older("older", &log);
    struct Remover : IRouterMainListener {
        // Removes another listener while a notification is in progress.
        void onRouterEvent(int32_t, int32_t) override { controller->removeListener(other); }
        CRouterMain* controller = nullptr;
        IRouterMainListener* other = nullptr;
    } remover;
    remover.controller = &c;
    remover.other = &older;
    c.addListener(&older);
    // Added last, so it runs before older and removes it, and the log stays empty.
    c.addListener(&remover);  // called first
    c.notifyListeners(IRouterMainListener::BannerShown, 0);
    c.removeListener(&remover);
    EXPECT_TRUE(log.empty());

    std::atomic<bool> stop{false};
    // Notifies without pause on a second thread, so each add and remove below races a live
    // notification.
    std::thread notifier([&] {
        while (!stop.load()) c.notifyListeners(IRouterMainListener::BannerShown, 0);
    });
    int lateCalls = 0;
    for (int i = 0; i < 300; ++i) {
        auto counting = std::make_unique<Counting>();
        c.addListener(counting.get());
        while (counting->inside.load() == 0) std::this_thread::yield();
        // removeListener must wait for that call to leave, so inside is 0 once it returns and the
        // object can be freed at the end of the iteration.
        c.removeListener(counting.get());
        // Set only after removal: any call that counts it was made after removeListener returned.
        counting->removed = true;
        EXPECT_EQ(counting->inside.load(), 0);
        lateCalls += counting->lateCalls.load();
    }
    stop = true;
    notifier.join();
    EXPECT_EQ(lateCalls, 0);
}

}  // namespace
}  // namespace routetest
