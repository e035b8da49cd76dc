#include <string>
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

}  // namespace
}  // namespace hosttest
