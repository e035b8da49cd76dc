// What every settings page stands on: the main settings' listener chain
// when listeners come and go during a notification, the settings events made
// by name, their shared instances, and the drag tracker.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/settings_fixture.h"
#include "zozodi/framework/CDragTracker.h"
#include "zozodi/framework/CObject.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/settings/SettingsEvents.h"

namespace settingstest {
namespace {

// Writes each call into a shared log and then does what the test asks.
struct ChainListener : MainSettingsListener {
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::function<void()> onCall;
    // The log line is written before onCall runs, so a listener that removes others still appears
    // for its own call.
    void view3DChanged(int v) override {
        log->push_back(name + " " + std::to_string(v));
        if (onCall) onCall();
    }
    // Routes day/night changes into the same logging and callback, so both setters yield identical
    // log lines.
    void dayNightModeChanged(int v) override { view3DChanged(v); }
};

class ListenerChain : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // MainSettings is built from the profile, so the profile is initialised first.
        profile.Init("settings.db");
        settings = std::make_unique<MainSettings>(profile);
    }
    // Added in order, so the last one is the head of the chain.
    ChainListener* add(const std::string& name) {
        auto* l = new ChainListener();
        l->name = name;
        l->log = &log;
        // The fixture's vector owns the listener, so tests must not delete one created here; the
        // self-deleting listener in the second test is made by hand for that reason.
        owned.emplace_back(l);
        settings->addListener(l);
        return l;
    }
    CProfile profile;
    std::unique_ptr<MainSettings> settings;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<ChainListener>> owned;
};

TEST_F(ListenerChain, ListenersLeavingDuringANotificationAreNotCalledAgainAndTheOthersAreTold) {
    ChainListener* c = add("c");
    ChainListener* b = add("b");
    ChainListener* a = add("a");  // the head: told first
    (void)c;
    // a removes itself, b removes c (the listener after it).
    a->onCall = [&] { settings->removeListener(a); };
    // With a at the head the chain runs a, b, c; b removes c before c's turn, so the first
    // notification logs only a and b.
    b->onCall = [&] { settings->removeListener(c); };
    settings->setView3D(0);
    EXPECT_EQ(log, (std::vector<std::string>{"a 0", "b 0"})) << "c was removed before its turn";
    log.clear();
    settings->setView3D(1);
    // On the second notification a and c are gone, leaving b alone.
    EXPECT_EQ(log, (std::vector<std::string>{"b 1"})) << "removed listeners are never called again";
    // The stored value is updated even though listeners were removed mid-notification.
    EXPECT_EQ(settings->getView3D(), 1);
}

TEST_F(ListenerChain, AListenerDeletedInItsCallbackIsNotReadAfterwards) {
    add("last");
    auto* doomed = new ChainListener();  // owned by itself: it deletes itself
    doomed->name = "doomed";
    doomed->log = &log;
    settings->addListener(doomed);
    // Added last, "first" heads the chain, so the order is first, doomed, last.
    add("first");
    // The callback removes and deletes its own listener; "last" still being logged shows the walk
    // continued past it without reading it.
    doomed->onCall = [&, doomed] {
        settings->removeListener(doomed);
        delete doomed;  // AddressSanitizer reports any later read of it
    };
    settings->setDayNightMode(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first 1", "doomed 1", "last 1"}));
    log.clear();
    settings->setDayNightMode(1);  // an unchanged value still notifies
    // The deleted listener is no longer in the chain, so only the other two are told.
    EXPECT_EQ(log, (std::vector<std::string>{"first 1", "last 1"}));
}

// Adding null and removing a never-added listener must leave the chain as it was: "only" gets
// exactly one call.
TEST_F(ListenerChain, NullAndStrangersChangeNothing) {
    add("only");
    settings->addListener(nullptr);
    ChainListener stranger;
    settings->removeListener(&stranger);
    settings->setView3D(0);
    EXPECT_EQ(log, (std::vector<std::string>{"only 0"}));
}

// Made by name: the class, the state-machine bit and the factory's values.
TEST(SettingsEvents, EachKeyMakesItsClassWithTheStateMachineBit) {
    // Each key is paired with the class record the registry must return for it.
    const struct {
        const char* key;
        const CClassInfo* record;
    } table[] = {
        {"zozodi.event.quite_wf", &CQuitEvent::classInfo()},
        {"zozodi.event.settings.openlist", &CSettingsOpenListEvent::classInfo()},
        {"zozodi.event.settings.apply", &CSettingsApplyEvent::classInfo()},
        {"zozodi.event.autoscale", &CAutoScaleEvent::classInfo()},
        {"zozodi.event.resetsettings", &CResetSettingsEvent::classInfo()},
        {"zozodi.event.settings.routecolor", &CRouteColorEvent::classInfo()},
        {"zozodi.event.inetconnopen", &CInetConnOpenEvent::classInfo()},
        {"zozodi.event.settings.mapiconset", &CMapIconSetEvent::classInfo()},
        {"zozodi.event.settings.voiceguidanceset", &CVoiceGuidanceSetEvent::classInfo()},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.key);
        // Lookup by key must return the very record object, compared by pointer.
        EXPECT_EQ(findClass(row.key), row.record);
        CRefPtr<CObject> object(BuildByName(row.key));
        ASSERT_TRUE(object);
        EXPECT_EQ(object->getClass(), row.record);
        // queryAs yields null when the object is not an event, and the ASSERT then stops this row.
        auto* event = queryAs<CEvent>(object.get());
        ASSERT_NE(event, nullptr);
        EXPECT_TRUE(event->isStateMachineEvent());
        // A freshly built event starts unhandled.
        EXPECT_FALSE(event->isHandled());
    }
    CRefPtr<CObject> autoscale(BuildByName("zozodi.event.autoscale"));
    // A factory-built autoscale event carries a flag value of 1.
    EXPECT_EQ(queryAs<CAutoScaleEvent>(autoscale.get())->m_Flag, 1);
    CRefPtr<CObject> apply(BuildByName("zozodi.event.settings.apply"));
    EXPECT_FALSE(queryAs<CSettingsApplyEvent>(apply.get())->m_Callback) << "no callback from the factory";
}

// Each accessor must return the same object on every call, compared by raw pointer.
TEST(SettingsEvents, TheQuitAndOpenListEventsAreOneSharedInstanceEach) {
    ASSERT_TRUE(quit_event());
    ASSERT_TRUE(settings_open_list_event());
    EXPECT_EQ(quit_event().get(), quit_event().get());
    EXPECT_EQ(settings_open_list_event().get(), settings_open_list_event().get());
    EXPECT_EQ(quit_event()->getClass(), &CQuitEvent::classInfo());
    EXPECT_EQ(settings_open_list_event()->getClass(), &CSettingsOpenListEvent::classInfo());
    EXPECT_TRUE(quit_event()->isStateMachineEvent());
}

// Start (10, 10), threshold 10: (20, 10) gives offset (10, 0), which only equals the threshold, so
// no direction; (21, 15) gives (11, 5), horizontal; (25, 25) gives (15, 15), and the tie goes
// vertical. After a horizontal move to (30, 10), a move back to (12, 11) gives (2, 1) and keeps
// horizontal.
TEST(DragTracker, StrokesAsATable) {
    struct Stroke {
        const char* what;
        bool down;
        std::vector<CPointF> moves;  // from the start (10, 10)
        int32_t direction;
        CPointF offset;
    };
    const Stroke strokes[] = {
        {"without the pressed bit nothing", false, {{40, 10}}, CDragTracker::none, {0, 0}},
        {"below the threshold no direction", true, {{19, 19}}, CDragTracker::none, {9, 9}},
        {"at the threshold still none", true, {{20, 10}}, CDragTracker::none, {10, 0}},
        {"beyond it horizontal", true, {{21, 15}}, CDragTracker::horizontal, {11, 5}},
        {"beyond it vertical", true, {{15, -1}}, CDragTracker::vertical, {5, -11}},
        {"a diagonal goes vertical", true, {{25, 25}}, CDragTracker::vertical, {15, 15}},
        {"a later turn changes it", true, {{25, 12}, {14, 40}}, CDragTracker::vertical, {4, 30}},
        {"back below keeps the last one", true, {{30, 10}, {12, 11}}, CDragTracker::horizontal, {2, 1}},
    };
    for (const Stroke& s : strokes) {
        SCOPED_TRACE(s.what);
        CDragTracker drag;
        drag.threshold = 10;
        if (s.down) drag.press({10, 10});
        // The offset always comes from the press point to the latest move, not from the move
        // before it.
        for (CPointF p : s.moves) drag.update(p);
        EXPECT_EQ(drag.direction, s.direction);
        EXPECT_FLOAT_EQ(drag.offset.x, s.offset.x);
        EXPECT_FLOAT_EQ(drag.offset.y, s.offset.y);
        // moved() matches the press in every row, even below the threshold, so it does not depend
        // on crossing it.
        EXPECT_EQ(drag.moved(), s.down);
        // clear resets direction and flags but keeps the threshold the test set.
        drag.clear();
        EXPECT_EQ(drag.direction, CDragTracker::none);
        EXPECT_EQ(drag.flags, 0);
        EXPECT_FLOAT_EQ(drag.threshold, 10) << "the user's threshold stays";
    }
}

}  // namespace
}  // namespace settingstest
