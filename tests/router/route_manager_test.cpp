// The route manager: strategies loaded at construction and merged on
// reload, its thread's priority while an item is asked to abort, and items
// that arrive while it stops.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "navcore/router/route_manager.h"
#include "platform/thread.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace navcore;

// The default strategy is always "d". Strategies, options and each option's allowed values are
// added by find_or_add, so a name given twice appears once.
Router_props props_with(const std::string& current, const std::vector<std::string>& strategies,
                        const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>>& options) {
    Router_props p;
    p.current_strategy = current;
    p.default_strategy = "d";
    for (const std::string& s : strategies) Router_props::find_or_add(p.strategies, s);
    for (const auto& [id, value, values] : options) {
        Router_option& o = Router_props::find_or_add(p.options, id);
        o.value = value;
        for (const std::string& v : values) Router_props::find_or_add(o.values, v);
    }
    return p;
}

// Each case first installs held with keep false, and then applies incoming with the case's keep
// flag. With keep true, a held strategy or option value survives only while incoming still offers
// it, options that incoming lacks are dropped, and an empty held strategy takes incoming's. With
// keep false, incoming replaces everything.
TEST(Route_manager, UpdateRouterProps) {
    navtest::TempDir dir;
    // The second argument is false here. With true the manager has a thread, as the abort test
    // checks.
    Route_manager manager(dir.str(), false);
    struct Case {
        const char* what;
        Router_props held, incoming;
        bool keep;
        std::string current;
        std::map<std::string, std::string> values;
        const char* log;
    } cases[] = {
        {"keep: a held strategy still offered stays", props_with("fast", {"fast"}, {}),
         props_with("", {"", "fast"}, {}), true, "fast", {}, "update_router_props(): retaining current strategy value (fast)"},
        {"keep: a held strategy no longer offered goes", props_with("gone", {"gone"}, {}),
         props_with("", {"", "fast"}, {}), true, "", {}, nullptr},
        {"keep: a held option value no longer allowed goes",
         props_with("", {""}, {{"tolls", "avoid", {"avoid", "pay"}}}),
         props_with("", {""}, {{"tolls", "pay", {"pay", "free"}}}), true, "", {{"tolls", "pay"}}, nullptr},
        {"keep: an allowed held value stays", props_with("", {""}, {{"tolls", "free", {"free"}}}),
         props_with("", {""}, {{"tolls", "pay", {"pay", "free"}}}), true, "", {{"tolls", "free"}},
         "update_router_props(): retaining current option tolls value (free)"},
        {"keep: an empty held strategy takes the new one", props_with("", {""}, {}), props_with("fast", {"fast"}, {}),
         true, "fast", {}, nullptr},
        {"keep false: exactly what is given", props_with("fast", {"fast"}, {{"tolls", "free", {"free"}}}),
         props_with("", {"", "fast"}, {{"tolls", "pay", {"pay", "free"}}}), false, "", {{"tolls", "pay"}}, nullptr},
        {"an option only in the held props is gone", props_with("", {""}, {{"old", "x", {"x"}}}),
         props_with("", {""}, {}), true, "", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.update_router_props(c.held, false);
        // The capture starts after the first update, so only messages from the merging update are
        // searched.
        navtest::LogCapture log;
        manager.update_router_props(c.incoming, c.keep);
        Router_props now = manager.get_router_props();
        EXPECT_EQ(now.current_strategy, c.current);
        EXPECT_EQ(now.default_strategy, "d");
        std::map<std::string, std::string> values;
        for (const auto& [id, o] : now.options) values[id] = o.value;
        EXPECT_EQ(values, c.values);
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log));
        }
    }
}

// The cases run in order on one manager, so the unknown "gone" leaves the "fast" set by the case
// before it. Only current_strategy ever changes, while the strategy list, options and default stay
// as installed.
TEST(Route_manager, SelectStrategyChangesOnlyTheCurrentStrategy) {
    navtest::TempDir dir;
    Route_manager manager(dir.str(), false);
    manager.update_router_props(props_with("", {"", "fast"}, {{"tolls", "pay", {"pay", "free"}}}), false);
    struct Case {
        const char* strategy;
        bool offered;
        const char* current;
    } cases[] = {
        {"fast", true, "fast"},
        {"gone", false, "fast"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strategy);
        EXPECT_EQ(manager.select_strategy(c.strategy), c.offered);
        Router_props now = manager.get_router_props();
        EXPECT_EQ(now.current_strategy, c.current);
        EXPECT_EQ(now.strategies.size(), 2u);
        EXPECT_FALSE(now.strategies.count("gone"));
        EXPECT_EQ(now.options.at("tolls").value, "pay");
        EXPECT_EQ(now.default_strategy, "d");
    }
}

TEST(Route_manager, StrategiesAreLoadedAtConstruction) {
    navtest::TempDir dir;
    // The extension matches regardless of case, as b.ROUTES shows. One file adds the strategy
    // "fast", and the other names it as the default, which also makes it the current strategy.
    dir.write("a.routes", R"({"Usage": "Routing strategy", "Strategy id": "fast"})");
    dir.write("b.ROUTES", R"({"Usage": "Router settings", "Default strategy id": "fast"})");
    Route_manager manager(dir.str(), false);
    Router_props p = manager.get_router_props();
    EXPECT_TRUE(p.strategies.count("fast"));
    // The empty strategy is present even though no file names it.
    EXPECT_TRUE(p.strategies.count(""));
    EXPECT_EQ(p.current_strategy, "fast");
}

// The item spins inside handle until release is set. Meanwhile, running tells the test that the
// manager's thread has reached it.
struct Blocking_item : Work_item {
    int32_t prio;
    std::atomic<bool> running{false}, release{false};
    explicit Blocking_item(int32_t p) : prio(p) {}
    int32_t kind() const override { return 1; }
    int32_t priority() const override { return prio; }
    bool should_run(int32_t&, std::string&) override { return true; }
    bool handle(Work_queue&) override {
        running = true;
        while (!release) std::this_thread::yield();
        return true;
    }
};

TEST(Route_manager, AbortRaisesTheThreadAndShutdownDropsLateItems) {
    navtest::TempDir dir;
    Route_manager manager(dir.str(), true);
    ASSERT_TRUE(manager.thread());
    // The first item has priority 2, and the thread runs it at priority level 0.
    Shared_ptr<Blocking_item> first(new Blocking_item(2));
    manager.send(first);
    while (!first->running) std::this_thread::yield();
    EXPECT_EQ(platform::get_thread_priority_level(manager.thread()), 0);
    Shared_ptr<Blocking_item> second(new Blocking_item(3));
    second->release = true;
    // A queued item of higher priority (3 over 2) makes the manager request an abort of the
    // running item and raise its thread to level 1 until the work is done.
    manager.send(second);  // aborts the running one
    EXPECT_TRUE(first->abort_requested());
    EXPECT_EQ(platform::get_thread_priority_level(manager.thread()), 1);
    first->release = true;
    ASSERT_TRUE(second->wait_done(10000));
    while (manager.running()) std::this_thread::yield();
    EXPECT_EQ(platform::get_thread_priority_level(manager.thread()), 0);

    // Stopping: an item sent after the stop item, before the stopped flag.
    Shared_ptr<Blocking_item> busy(new Blocking_item(3));
    manager.send(busy);
    while (!busy->running) std::this_thread::yield();
    Shared_ptr<Blocking_item> late(new Blocking_item(2));
    // This replaces the wait that shutdown does on its stop item, which is asked for 1000 ms.
    // Inside it, late is sent after the stop item but before the thread has finished, and then
    // busy is released.
    manager.set_stop_wait([&](Work_item&, uint32_t ms) {
        EXPECT_EQ(ms, 1000u);
        manager.send(late);
        busy->release = true;
        while (manager.thread_running()) std::this_thread::yield();
        return true;
    });
    manager.shutdown();
    EXPECT_TRUE(busy->abort_requested());
    // The late item is marked done without its handle ever being run. The running item busy was
    // asked to abort by the stop.
    EXPECT_TRUE(late->done());
    EXPECT_FALSE(late->running);
    EXPECT_TRUE(manager.stopped());
}

}  // namespace

// The stop item is done while the thread is still inside its last step; the
// manager must not go before the thread has left it (AddressSanitizer sees
// the thread touch a freed queue otherwise).
TEST(Route_manager, DestroyedRightAfterStartingOutlivesItsThread) {
    navtest::TempDir dir;
    // Creating and destroying the manager at once, 200 times over, repeats the narrow race in
    // which the thread is still finishing the stop item.
    for (int i = 0; i < 200; ++i) {
        auto manager = std::make_unique<Route_manager>(dir.str(), true);
        ASSERT_TRUE(manager->thread());
        manager.reset();
    }
    // Checks that no started thread is left behind once every manager is gone.
    EXPECT_TRUE(platform::wait_for_all_threads(5000));
}
