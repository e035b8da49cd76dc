// The traffic settings screen's machine and page: the classes, entering and
// leaving under the root events and inside the settings screen, the
// 5000 ms debounce of option changes on the root's clock, the service
// button, the bar, and the status the page takes from the service.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "online/jam_page_machine.h"
#include "support/jam_file_writer.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/online/JamSettingsEvents.h"

namespace jampage {

// Registered under a zozodi.test.jampage key like the two classes below, but outside the anonymous
// namespace.
ZOZODI_REGISTER_CLASS(RootChangeRecorder, CEventHandler, "zozodi.test.jampage.rootchanges")

namespace {

using namespace std::chrono_literals;

// Counts deliveries of one event class on a queue, after the machine.
class DeliveryCounter : public CEventHandler {
    ZOZODI_CLASS(DeliveryCounter)
public:
    // Number of handle calls since construction. The debounce test reads it after each clock step
    // to count deliveries of the update event.
    int count = 0;
    // Counts without looking at the event, so the count stands for one event class only because
    // the test installs it with a filter of that single class.
    void handle(CRefPtr<CEvent>&) override { ++count; }
};

// A settings screen of the test's own: a waiting state and the page, which
// it enters on "zozodi.event.settings.jams" and leaves on
// "zozodi.event.settings.back".
class SettingsPagesFSM : public CFrameFSM {
    ZOZODI_CLASS(SettingsPagesFSM)
public:
    // Builds the page state and its drawer by their registered names and joins them with a no-op
    // waiting state. It starts in the waiting state, so the page is entered only when a
    // CJamSettingsEvent is posted.
    void getInitialState(CRefPtr<CFSMState>& state) override {
        CRefPtr<CFSMState> waiting(new CNopState());
        CRefPtr<CFrameState> jams;
        assignCast(jams, BuildByName("zozodi.frame.state.jamsettings.main"));
        CRefPtr<CDrawer> drawer;
        assignCast(drawer, BuildByName("zozodi.drawer.jamsettings.main"));
        // The test later reads the drawer back through getStateDrawer, so it must be attached
        // before the state is entered.
        jams->setDrawer(drawer);
        // The same object as jams, held as the base state type that addTransition takes.
        const CRefPtr<CFSMState> page(jams.get());
        addTransition(waiting, &CJamSettingsEvent::classInfo(), page);
        // Back leads to the no-op state, which is why currentFrameState is null in the test once
        // back has been posted.
        addTransition(page, &CSettingsBackEvent::classInfo(), waiting);
        // Self-transitions for the two update events keep the page current while it still receives
        // them.
        addTransition(page, &CJamSettingsUpdateEvent::classInfo(), page);
        addTransition(page, &CJamLightUpdateEvent::classInfo(), page);
        state = waiting;
    }
};

ZOZODI_REGISTER_CLASS(DeliveryCounter, CEventHandler, "zozodi.test.jampage.deliveries")
ZOZODI_REGISTER_CLASS(SettingsPagesFSM, CFrameFSM, "zozodi.test.jampage.settingspages")

class JamPage : public JamPageMachineTest {};

// Checks that each key builds exactly its registered class, that the built objects are usable
// through the framework base types, and that the real machine keeps the page on every event it
// lists.
TEST_F(JamPage, ClassesAndTheMachinesTransitions) {
    install(makeService(true));
    for (const char* key : {"zozodi.fsm.jam_settings", "zozodi.frame.state.jamsettings.main"}) {
        CRefPtr<CObject> made(BuildByName(key));
        ASSERT_TRUE(made) << key;
        EXPECT_EQ(made->getClass(), findClass(key));
    }
    EXPECT_TRUE(queryAs<CFrameFSM>(CRefPtr<CObject>(BuildByName("zozodi.fsm.jam_settings")).get()));
    EXPECT_TRUE(queryAs<CFrameState>(CRefPtr<CObject>(BuildByName("zozodi.frame.state.jamsettings.main")).get()));

    ASSERT_NO_FATAL_FAILURE(build());
    EXPECT_EQ(page->getStateDrawer()->getClass(), findClass("zozodi.drawer.jamsettings.main"));
    // In the real machine all four events loop back to the page, so none of them leaves it.
    for (const CClassInfo* event : {&CActivateRootEvent::classInfo(), &CJamLightUpdateEvent::classInfo(),
                                    &CJamSettingsUpdateEvent::classInfo(), &CDeactivateRootEvent::classInfo()})
        EXPECT_EQ(fsm->transitionTarget(page, event), page) << event->name;
    // No transition for back: the machine turns it into a single leave change on the root, as the
    // checks after activation show.
    EXPECT_EQ(fsm->transitionTarget(page, &CSettingsBackEvent::classInfo()), nullptr);

    activate();
    ASSERT_TRUE(page->isListening());
    // Activation by itself posts no root change.
    EXPECT_TRUE(takeRootChanges().empty());
    post(CRefPtr<CEvent>(new CSettingsBackEvent()));
    EXPECT_EQ(takeRootChanges(), (std::vector<int32_t>{CChangeRootEvent::leave}));
    EXPECT_TRUE(page->isListening()) << "the back event goes no further than the machine";
    deactivate();
    EXPECT_FALSE(page->isListening());
    // Taken off the root, the machine no longer hears the back event.
    root->setFSM(nullptr);
    post(CRefPtr<CEvent>(new CSettingsBackEvent()));
    // With the machine detached, a back event yields no leave change at all.
    EXPECT_TRUE(takeRootChanges().empty());
}

TEST_F(JamPage, EnteringAndLeavingUnderTheRootEvents) {
    // Region 33 must be one of the list's regions, because activation selects the stored region in
    // the list.
    settings->setRegion(33);
    install(makeService(true));
    ASSERT_NO_FATAL_FAILURE(build());
    const CString before = screen_caption();
    // The shared event's flag and the drawer's state are made stale on purpose, so the checks
    // after activate show that activation clears the flag and reloads the state from the service.
    CJamSettingsUpdateEvent::shared().periodChanged = 1;
    drawer->m_State = 3;  // stale copies from before
    activate();
    EXPECT_TRUE(page->isListening());
    EXPECT_NE(screen_caption(), before);
    EXPECT_NE(screen_caption().str().find(text("T_ID_JAMS").str()), std::string::npos);
    EXPECT_EQ(CJamSettingsUpdateEvent::shared().periodChanged, 0);
    EXPECT_EQ(drawer->m_State, 0) << "the status of a service that does not run";
    // The first opening: a grey light and two empty lines.
    const TrafficLightColors light = traffic_light_colors(drawer->lightView(), service->isDataStale());
    EXPECT_EQ(light.fill, (ColorF{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(drawer->statusText(), CString());
    bool error = true;
    EXPECT_EQ(drawer->trafficText(error), CString());
    EXPECT_FALSE(error);
    ASSERT_TRUE(drawer->regionsFilled());
    EXPECT_EQ(drawer->m_Region.selectedItem()->value, 33);
    // A second activate and then one deactivate must still restore the caption and stop listening,
    // so the first activation is not counted twice.
    activate();  // again without a leave: nothing doubles
    deactivate();
    EXPECT_EQ(screen_caption(), before);
    EXPECT_FALSE(page->isListening());
    // After the leave no blinking animation may remain registered.
    EXPECT_EQ(page->blinking, 0);

    // A stored region the list does not have leaves the selection alone.
    settings->setRegion(77);
    activate();
    EXPECT_EQ(drawer->m_Region.selectedItem()->value, 33);
    deactivate();
}

// Builds its own root with the test's SettingsPagesFSM instead of calling build(), so the page is
// entered and left by the settings screen's own events.
TEST_F(JamPage, InsideTheSettingsScreenOnItsOwnEvents) {
    settings->setRegion(2);
    install(makeService(true));
    root.reset(new CRootFrame(&testClock));
    root->setRect(kFrame);
    CRefPtr<CFrameFSM> pages;
    assignCast(pages, createFSM(&SettingsPagesFSM::classInfo()));
    root->setFSM(pages);
    const CString before = screen_caption();
    // Posting the jams event moves the machine from waiting to the page, which activates it.
    post(CRefPtr<CEvent>(new CJamSettingsEvent()));
    auto* jams = queryAs<CJamSettingsMainState>(pages->currentFrameState());
    ASSERT_NE(jams, nullptr);
    drawer = queryAs<CJamSettingsMainDrawer>(jams->getStateDrawer().get());
    page = jams;
    // Painted once before any tap, because the taps below aim at rectangles the drawer reports.
    paint();
    EXPECT_TRUE(jams->isListening());
    EXPECT_NE(screen_caption(), before);
    EXPECT_EQ(drawer->m_Region.selectedItem()->value, 2);
    // A change, then the page is left before it falls due: applied at once.
    tap(rightArrow(drawer->regionRect()));
    EXPECT_EQ(jams->pendingApplies, 1);
    // Back arrives long before the 5000 ms debounce runs out, so the page must apply the pending
    // change while it leaves.
    post(CRefPtr<CEvent>(new CSettingsBackEvent()));
    EXPECT_EQ(pages->currentFrameState(), nullptr);
    EXPECT_FALSE(jams->isListening());
    EXPECT_EQ(screen_caption(), before);
    EXPECT_EQ(settings->region(), 33);
    // Detaches the test's own machine and drops the page pointer that pointed into it.
    root->setFSM(nullptr);
    page = nullptr;
}

TEST_F(JamPage, ThreeQuickChangesApplyOnce5000MsAfterTheLast) {
    install(makeService(true));
    ASSERT_NO_FATAL_FAILURE(build());
    CRefPtr<DeliveryCounter> counter(new DeliveryCounter());
    const CClassInfo* update[] = {&CJamSettingsUpdateEvent::classInfo()};
    // Filtered to the update event class alone, so counter->count is the number of update
    // deliveries on the root's queue.
    root->queue().installHandler(CRefPtr<CEventHandler>(counter.get()), 1, update);
    activate();
    ASSERT_EQ(drawer->m_Period.selectedItem()->value, 60000);
    // Taps come at 0, 1000 and 2000 ms. After the loop the clock stands at 3000, which is 1000 ms
    // after the last change.
    for (int i = 0; i < 3; ++i) {
        tap(rightArrow(drawer->periodRect()));
        advance(1000);
    }
    EXPECT_EQ(page->pendingApplies, 3);
    EXPECT_EQ(drawer->m_Period.selectedItem()->value, 600000);
    // 1000 + 3999 = 4999 ms after the last tap. Nothing may be applied yet, which shows each tap
    // pushed the due time back.
    advance(3999);  // 4999 ms after the last change
    EXPECT_EQ(counter->count, 0);
    EXPECT_EQ(settings->updateTimeout(), 0);
    // At exactly 5000 ms all three pending applies fall due together. Each posts the one shared
    // update event once: count 3, pending 0, timeout 600000.
    advance(1);
    EXPECT_EQ(counter->count, 3) << "the one shared event, posted three times";
    EXPECT_EQ(page->pendingApplies, 0);
    EXPECT_EQ(settings->updateTimeout(), 600000);
    EXPECT_EQ(CJamSettingsUpdateEvent::shared().periodChanged, 0);
    // Nothing more is due, so the count stays at 3.
    advance(10000);
    EXPECT_EQ(counter->count, 3);

    // Left within 5000 ms: applied and saved at once; the late events find
    // nothing pending.
    tap(rightArrow(drawer->periodRect()));
    advance(1000);
    deactivate();
    EXPECT_EQ(settings->updateTimeout(), 1200000);
    {
        CProfile stored;
        stored.Init("settings.db");
        JamSettings reread(stored);
        EXPECT_EQ(reread.updateTimeout(), 1200000) << "saved when the page was left";
    }
    // Overwritten so that a second apply by the late event would be visible.
    settings->setUpdateTimeout(60000);
    // The timer from the last tap still fires and posts a fourth event, but with nothing pending
    // the timeout stays at 60000.
    advance(5000);
    EXPECT_EQ(counter->count, 4);
    EXPECT_EQ(page->pendingApplies, 0);
    EXPECT_EQ(settings->updateTimeout(), 60000) << "nothing applied again";
    // Removes the counter from the root's queue before the fixture tears the root down.
    root->queue().uninstallHandler(CRefPtr<CEventHandler>(counter.get()), 0, nullptr);
}

TEST_F(JamPage, FreeJamsGoToTheService) {
    install(makeService(true));
    ASSERT_NO_FATAL_FAILURE(build());
    activate();
    // Set to false first, so the URL check shows the page pushed the value to the service after
    // the debounce.
    service->setFreeJams(false);
    tap(rightArrow(drawer->freeJamsRect()));  // "No" -> "Yes"
    advance(5000);
    EXPECT_TRUE(settings->freeJams());
    EXPECT_NE(service->getRequestUrl().str().find("&free_jams=1"), std::string::npos);
    deactivate();
}

TEST_F(JamPage, BarBackAndToMap) {
    install(makeService(true));
    ASSERT_NO_FATAL_FAILURE(build());
    activate();
    const CRectF back = drawer->bar().cellRect(0), toMap = drawer->bar().cellRect(1);
    // Mouse code 1 presses and code 2 releases, as the bar's pressed index shows: 0 while held, -1
    // after.
    root->dispatchMouse(1, centre(back));
    EXPECT_EQ(drawer->bar().pressedIndex(), 0);
    root->dispatchMouse(2, centre(back));
    EXPECT_EQ(drawer->bar().pressedIndex(), -1);
    // The release only queues the bar's action, and dispatching the root's queue turns it into the
    // root change.
    root->queue().dispatch();
    EXPECT_EQ(takeRootChanges(), (std::vector<int32_t>{CChangeRootEvent::leave})) << "back leaves the root";
    tap(centre(toMap));
    root->queue().dispatch();
    EXPECT_EQ(takeRootChanges(), (std::vector<int32_t>{CChangeRootEvent::unwind}));
    // A press on the button released elsewhere shows it released again.
    root->dispatchMouse(1, centre(drawer->buttonRect()));
    EXPECT_TRUE(drawer->m_ServiceButton.isPressed());
    // Released away from the button: it shows unpressed again, and no service worker was started.
    root->dispatchMouse(2, {30, 40});
    EXPECT_FALSE(drawer->m_ServiceButton.isPressed());
    EXPECT_FALSE(service->hasWorker()) << "released off the button: not pressed";
    deactivate();
}

TEST_F(JamPage, ServiceButtonWithoutRegionsFetchesTheList) {
    navtest::LoopbackHttpServer server;
    server.script("/jam/list-of-regions", navtest::ScriptedReply::text(kRegionList, "application/json"));
    install(makeService(false, &server));
    ASSERT_NO_FATAL_FAILURE(build());
    activate();
    // With no region list yet, the service button offers to fetch the regions.
    EXPECT_EQ(drawer->buttonText(), text("T_ID_GET_REGIONS"));
    // The first opening, before anything was downloaded: the service says 10
    // (no list yet), which is no failure to show.
    EXPECT_EQ(drawer->m_Status, 10);
    EXPECT_TRUE(drawer->statusText().empty()) << drawer->statusText().str();
    bool red = true;
    EXPECT_TRUE(drawer->trafficText(red).empty());
    EXPECT_FALSE(red);
    tap(centre(drawer->buttonRect()));
    EXPECT_FALSE(drawer->m_ServiceButton.isPressed());
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    // Polls for up to 5000 × 2 ms = 10 s for the worker thread to finish its single run.
    for (int i = 0; i < 5000 && service->hasWorker(); ++i) std::this_thread::sleep_for(2ms);
    ASSERT_FALSE(service->hasWorker()) << "one run for the list, then the worker ends";
    // The result waits on the main queue, so the page stays unfilled until mainEQ() is dispatched.
    EXPECT_FALSE(drawer->regionsFilled()) << "nothing reaches the page before the main thread takes it";
    mainEQ().dispatch();
    EXPECT_TRUE(drawer->regionsFilled());
    EXPECT_EQ(drawer->m_Region.items().size(), 3u);
    EXPECT_EQ(drawer->buttonText(), text("T_ID_SERVICE_RUN"));
    EXPECT_EQ(drawer->m_State, 0);
    EXPECT_FALSE(settings->isServiceOn());
    deactivate();
    CProfile stored;
    stored.Init("settings.db");
    JamSettings reread(stored);
    // Passes whether the setting is missing from the profile or stored as off, so fetching regions
    // never turns the service on.
    EXPECT_FALSE(reread.existsInProfile() && reread.isServiceOn()) << "the service-on setting is not touched";
}

TEST_F(JamPage, AFailedDownloadOfTheRegionListShowsItsError) {
    navtest::LoopbackHttpServer server;
    // An HTML reply instead of the region list makes the fetch fail.
    server.script("/jam/list-of-regions", navtest::ScriptedReply::text("<html>error</html>", "text/html"));
    install(makeService(false, &server));
    ASSERT_NO_FATAL_FAILURE(build());
    activate();
    EXPECT_TRUE(drawer->statusText().empty()) << "nothing tried yet";
    tap(centre(drawer->buttonRect()));
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    for (int i = 0; i < 5000 && service->hasWorker(); ++i) std::this_thread::sleep_for(2ms);
    ASSERT_FALSE(service->hasWorker());
    mainEQ().dispatch();
    EXPECT_EQ(drawer->m_State, 0);
    // The status code stays 10, but after an attempt the page shows the service's own error text
    // on the upper line.
    EXPECT_EQ(drawer->m_Status, 10);
    EXPECT_FALSE(drawer->statusText().empty()) << "the list's error on the upper line";
    EXPECT_EQ(drawer->statusText().str(), service->getStatusText().str());
    deactivate();
}

TEST_F(JamPage, ServiceButtonStartsAndStopsAndTheUserStopShows) {
    navtest::LoopbackHttpServer server;
    // Held long enough for the stop to find it running.
    navtest::ScriptedReply slow = navtest::ScriptedReply::text("x", "application/octet-stream");
    // The request is never answered, so the download is still running when the second tap stops
    // it.
    slow.noReply = true;
    server.script("/jams.php", slow);
    install(makeService(true, &server));
    ASSERT_NO_FATAL_FAILURE(build());
    activate();
    tap(centre(drawer->buttonRect()));
    // The tap switches the service-on setting at once, before any worker reports back.
    EXPECT_TRUE(settings->isServiceOn());
    EXPECT_FALSE(drawer->m_StoppedByUser);
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    ASSERT_TRUE(service->isRunning());
    // The downloading state reaches the drawer only through the main queue.
    mainEQ().dispatch();
    EXPECT_EQ(drawer->m_State, CMainJamTransfer::kDownloading);
    EXPECT_EQ(drawer->buttonText(), text("T_ID_SERVICE_STOP"));

    tap(centre(drawer->buttonRect()));
    EXPECT_FALSE(settings->isServiceOn());
    EXPECT_TRUE(drawer->m_StoppedByUser);
    EXPECT_FALSE(service->isRunning());
    // Waits for the worker to end, then dispatches so the page receives the end. The user stop
    // then shows as the cancelled-by-user text.
    for (int i = 0; i < 5000 && service->hasWorker(); ++i) std::this_thread::sleep_for(2ms);
    mainEQ().dispatch();
    EXPECT_EQ(drawer->m_State, 0);
    EXPECT_EQ(drawer->statusText(), text("T_ID_CANCELED_BY_USER"));
    EXPECT_EQ(drawer->buttonText(), text("T_ID_SERVICE_RUN"));
    deactivate();
}

TEST_F(JamPage, RegionChangeWakesARunningServiceAndAPeriodChangeDoesNot) {
    navtest::LoopbackHttpServer server;
    navtest::JamFileWriter w;
    w.time = 1700000000;
    w.color = 1;
    w.points = 3;
    w.keyV6(5, true, 12, 1);
    // The server repeats its last scripted reply, so the wake-up after the region change gets the
    // same file.
    server.script("/jams.php", navtest::ScriptedReply::text(navtest::gzipBytes(w.bytes()), "application/octet-stream"));
    settings->setRegion(1);
    install(makeService(true, &server));
    ASSERT_NO_FATAL_FAILURE(build());
    activate();
    service->start();
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    // Polls for up to 10 s for the worker to reach kDataReceived, then dispatches so the drawer
    // takes the data.
    for (int i = 0; i < 5000 && service->getState() != CMainJamTransfer::kDataReceived; ++i)
        std::this_thread::sleep_for(2ms);
    mainEQ().dispatch();
    ASSERT_TRUE(drawer->m_HasData);

    // The period steps from 60000 to 120000 and is applied after 5000 ms, yet no new request is
    // made.
    tap(rightArrow(drawer->periodRect()));
    advance(5000);
    EXPECT_EQ(settings->updateTimeout(), 120000);
    tap(rightArrow(drawer->regionRect()));  // Moscow -> Saint Petersburg
    advance(5000);
    EXPECT_EQ(settings->region(), 2);
    // A region change drops the shown data at once.
    EXPECT_FALSE(drawer->m_HasData) << "the light goes grey";
    ASSERT_TRUE(server.waitForRequests(2, 10s)) << "woken at once";
    const auto requests = server.requests();
    // The second request carries the new region, so the region change is what woke the service.
    EXPECT_NE(requests[1].target.find("&region=2"), std::string::npos)
        << "the period change alone woke nothing: " << requests[1].target;
    service->stop();
    mainEQ().dispatch();
    deactivate();
}

// Traffic applied from a file while the service does not run: the map's
// panel shows its level and time, and the page, opened then, shows the
// same, not an empty light with the level of free roads at the epoch.
TEST_F(JamPage, OpenedOverDataTheServiceHoldsWithoutRunningItShowsThatData) {
    install(makeService(true));
    navtest::JamFileWriter w;
    w.time = 1700000000;  // 22:13 14-11-2023
    w.points = 5;
    w.color = 2;
    w.keyV6(5, true, 12, 1);
    const auto file = app.write("fresh.jam", navtest::gzipBytes(w.bytes()));
    // The data comes from a file while the service is not running, so nothing but activation can
    // bring it to the page.
    ASSERT_TRUE(service->updateFromFile(file.string()));
    ASSERT_FALSE(service->isRunning());
    ASSERT_NO_FATAL_FAILURE(build());
    activate();
    EXPECT_EQ(drawer->m_Points, 5);
    EXPECT_EQ(drawer->m_LightColor, 2);
    // The upper line shows the data's own time, not the epoch.
    EXPECT_EQ(drawer->statusText(), CString("22:13 14-11-2023"));
    bool error = true;
    EXPECT_EQ(drawer->trafficText(error), text("T_ID_TRAFFIC_STATUS_05"));
    EXPECT_FALSE(error);
    deactivate();
}

TEST_F(JamPage, GoneWithoutALeaveTheServiceNoLongerCallsIt) {
    install(makeService(true));
    ASSERT_NO_FATAL_FAILURE(build());
    activate();
    ASSERT_TRUE(page->isListening());
    // The root torn down without a deactivation.
    root->setFSM(nullptr);
    fsm.reset();
    root.reset();
    page = nullptr;
    drawer = nullptr;
    // The service tells its listeners: under the address sanitizer a call
    // into the gone page would fail here.
    navtest::JamFileWriter w;
    w.time = 1700000000;
    w.keyV6(5, true, 12, 1);
    const auto file = app.write("fresh.jam", navtest::gzipBytes(w.bytes()));
    // Returns true with no page listening. The dispatch then delivers whatever the service queued
    // for the main thread.
    EXPECT_TRUE(service->updateFromFile(file.string()));
    mainEQ().dispatch();
}

}  // namespace
}  // namespace jampage
