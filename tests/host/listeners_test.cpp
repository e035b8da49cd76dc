#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/host_fixture.h"

namespace hosttest {
namespace {

struct ListenerCase {
    const char* what;
    std::vector<std::pair<std::string, int>> added;  // name, priority, in order
    std::vector<std::string> expected;               // names in call order
};

TEST_F(HostTest, ListenersAreCalledByDescendingPriority) {
    const ListenerCase cases[] = {
        {"priorities", {{"low", 1}, {"high", 5}, {"mid", 3}}, {"high", "mid", "low"}},
        {"equal, not below the head: later first", {{"a", 2}, {"b", 2}}, {"b", "a"}},
        {"equal behind a higher head: in the order added", {{"head", 9}, {"a", 2}, {"b", 2}}, {"head", "a", "b"}},
        {"lower one goes behind the head", {{"head", 4}, {"low", 1}, {"mid", 2}}, {"head", "mid", "low"}},
    };
    for (const ListenerCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = makeHost();
        std::vector<std::string> log;
        std::vector<std::unique_ptr<RecordingListener>> listeners;
        for (const auto& [name, priority] : c.added) {
            listeners.push_back(std::make_unique<RecordingListener>(name, priority, &log));
            host->addListener(listeners.back().get());
        }
        host->notifyListeners(IMapDatasetListener::MapOpened);
        std::vector<std::string> expected;
        for (const std::string& name : c.expected) expected.push_back(name + ":1");
        EXPECT_EQ(log, expected);
        for (auto& l : listeners) host->removeListener(l.get());
    }
}

TEST_F(HostTest, AListenerAddedTwiceIsCalledOnceAndOneRemovalTakesItOut) {
    // At the head (nothing of higher priority) and behind a higher head.
    for (const int headPriority : {0, 9}) {
        SCOPED_TRACE(headPriority);
        auto host = makeHost();
        std::vector<std::string> log;
        RecordingListener head("head", headPriority, &log), twice("twice", 2, &log);
        if (headPriority) host->addListener(&head);
        host->addListener(&twice);
        host->addListener(&twice);
        host->notifyListeners(IMapDatasetListener::MapOpened);
        EXPECT_EQ(std::count(log.begin(), log.end(), "twice:1"), 1);
        host->removeListener(&twice);
        log.clear();
        host->notifyListeners(IMapDatasetListener::MapOpened);
        EXPECT_EQ(std::count(log.begin(), log.end(), "twice:1"), 0);
        host->removeListener(&head);
    }
}

TEST_F(HostTest, DisabledListenerIsRegisteredButNotCalledAndRemovalOfAbsentChangesNothing) {
    auto host = makeHost();
    std::vector<std::string> log;
    RecordingListener off("off", 3, &log, false), on("on", 1, &log), absent("absent", 2, &log);
    host->addListener(&off);
    host->addListener(&on);
    host->notifyListeners(IMapDatasetListener::MapWillBeDestroyed);
    EXPECT_EQ(log, (std::vector<std::string>{"on:0"}));

    host->removeListener(&absent);
    off.m_Enabled = 1;
    host->notifyListeners(IMapDatasetListener::MapOpened);
    EXPECT_EQ(log, (std::vector<std::string>{"on:0", "off:1", "on:1"}));

    host->removeListener(&off);
    host->removeListener(&off);
    host->notifyListeners(IMapDatasetListener::PositionChanged);
    EXPECT_EQ(log.back(), "on:2");
    EXPECT_EQ(log.size(), 4u);
    host->removeListener(&on);
}

// A listener that runs an action of the test's inside its call.
struct ActingListener : IMapDatasetListener {
    ActingListener(std::string name, int priority, std::vector<std::string>* log) : name(std::move(name)), log(log) {
        m_Priority = priority;
        m_Enabled = 1;
    }
    void onMapDatasetEvent(int32_t event) override {
        log->push_back(name + ":" + std::to_string(event));
        if (action) std::exchange(action, nullptr)();
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> action;  // once
};

// Listeners are called outside the list's lock: one may remove itself or
// another, or add one, inside its call; a listener removed is not called
// afterwards, even in the notification under way, and one added is called
// from the next notification on.
TEST_F(HostTest, AListenerMayChangeTheListInsideItsCall) {
    struct Case {
        const char* what;
        // What the first listener ("a", priority 3) does in its first call,
        // given the host, "b" (priority 2) and a spare "new" (priority 1).
        std::function<void(CMapDataset&, ActingListener& b, ActingListener& fresh, ActingListener& a)> action;
        std::vector<std::string> expected;  // over two notifications, 1 then 2
    } cases[] = {
        {"removes itself", [](CMapDataset& h, ActingListener&, ActingListener&, ActingListener& a) { h.removeListener(&a); },
         {"a:1", "b:1", "b:2"}},
        {"removes the next", [](CMapDataset& h, ActingListener& b, ActingListener&, ActingListener&) { h.removeListener(&b); },
         {"a:1", "a:2"}},
        {"adds one", [](CMapDataset& h, ActingListener&, ActingListener& fresh, ActingListener&) { h.addListener(&fresh); },
         {"a:1", "b:1", "a:2", "b:2", "new:2"}},
        {"notifies again", [](CMapDataset& h, ActingListener&, ActingListener&, ActingListener&) {
             h.notifyListeners(IMapDatasetListener::PositionChanged);
         },
         {"a:1", "a:2", "b:2", "b:1", "a:2", "b:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = makeHost();
        std::vector<std::string> log;
        ActingListener a("a", 3, &log), b("b", 2, &log), fresh("new", 1, &log);
        a.action = [&] { c.action(*host, b, fresh, a); };
        host->addListener(&a);
        host->addListener(&b);
        host->notifyListeners(IMapDatasetListener::MapOpened);
        host->notifyListeners(IMapDatasetListener::PositionChanged);
        EXPECT_EQ(log, c.expected);
        for (ActingListener* l : {&a, &b, &fresh}) host->removeListener(l);
    }
}

// A listener counts the calls it is inside and those that came after its
// removal returned.
struct CountingListener : IMapDatasetListener {
    CountingListener() { m_Enabled = 1; }
    void onMapDatasetEvent(int32_t) override {
        if (removed.load()) lateCalls.fetch_add(1);
        inside.fetch_add(1);
        std::this_thread::yield();
        inside.fetch_sub(1);
    }
    std::atomic<bool> removed{false};
    std::atomic<int> inside{0};
    static inline std::atomic<int> lateCalls{0};
};

// Removal from one thread while another notifies: once removeListener has
// returned the listener is neither called nor inside a call, so it may be
// destroyed at once (ASan and TSan see a late call as a use after free or
// a race).
TEST_F(HostTest, AListenerRemovedWhileAnotherThreadNotifiesIsNotCalledAfterwards) {
    auto host = makeHost();
    CountingListener steady;
    host->addListener(&steady);
    std::atomic<bool> stop{false};
    std::thread notifier([&] {
        while (!stop.load()) host->notifyListeners(IMapDatasetListener::PositionChanged);
    });
    CountingListener::lateCalls = 0;
    for (int i = 0; i < 300; ++i) {
        auto listener = std::make_unique<CountingListener>();
        host->addListener(listener.get());
        // Removed while the other thread is inside its call.
        while (listener->inside.load() == 0) std::this_thread::yield();
        host->removeListener(listener.get());
        listener->removed = true;
        EXPECT_EQ(listener->inside.load(), 0);
    }
    stop = true;
    notifier.join();
    host->removeListener(&steady);
    EXPECT_EQ(CountingListener::lateCalls.load(), 0);
}

}  // namespace
}  // namespace hosttest
