// The serial receiver's settings page: the stored choices it starts from,
// what its selectors make the button do, presses released elsewhere, the
// search over fake ports with what its panel shows and the receiver it
// connects, and the page hidden or taken off its screen while it rests or
// searches.
#include <future>

#include "serial_page_fixture.h"

namespace locationtest {

ZOZODI_REGISTER_CLASS(SerialPageEvents, CEventHandler, "zozodi.test.locationscreens.serialpageevents")

namespace {

// A clock that always reads 1000, so anything the root frame times sees no time pass during a
// test.
int64_t testClock() { return 1000; }

// The six event classes the recorder is installed for; the count 6 passed to installHandler and
// uninstallHandler must match this array's length.
const CClassInfo* const kWatched[] = {&CStartFindPortEvent::classInfo(), &CPortTryEvent::classInfo(),
                                      &CPortFoundEvent::classInfo(),     &CPortNotFoundEvent::classInfo(),
                                      &CLPStartEvent::classInfo(),       &CPortScanProgressEvent::classInfo()};

// Turns a watched event into the short line the tests compare, such as "StartFindPort * 0" for a
// search with no port name at rate 0; events of other classes fall back to their class name.
std::string describe(CEvent& e) {
    if (auto* s = queryAs<CStartFindPortEvent>(&e))
        return "StartFindPort " + std::string(s->hasPortName ? s->portName.c_str() : "*") + " " +
               std::to_string(s->baud);
    if (auto* t = queryAs<CPortTryEvent>(&e)) return "PortTry " + std::string(t->portName.c_str()) + " " + std::to_string(t->baud);
    if (auto* f = queryAs<CPortFoundEvent>(&e)) return "PortFound " + std::string(f->portName) + " " + std::to_string(f->baud);
    if (queryAs<CPortNotFoundEvent>(&e)) return "PortNotFound";
    if (queryAs<CLPStartEvent>(&e)) return "LPStart";
    return e.getClass()->name;
}

// A port spec left at its defaults, which the tests use as a port with no receiver behind it.
navtest::PortSpec silent() { return {}; }
// A port spec that sets only receiverSpeed, which the tests use as a receiver answering at that
// rate.
navtest::PortSpec talksAt(int baud) {
    navtest::PortSpec spec;
    spec.receiverSpeed = baud;
    return spec;
}

}  // namespace

// A progress event is not recorded as an event: it takes a snapshot of the search panel's text
// into shown, if a panel callback is set. So shown holds one line per probe, and events holds only
// the other watched events.
void SerialPageEvents::handle(CRefPtr<CEvent>& event) {
    if (queryAs<CPortScanProgressEvent>(event.get())) {
        if (panel) shown.push_back(panel());
        return;
    }
    events.push_back(describe(*event));
}

void SerialPageTest::SetUp() {
    // The provider name is set to disabled before any page is built, and TearDown sets it back to
    // none.
    neutralTheme();
    LocationManagerSettings::instance().providerName.set(CString(LocationManagerSettings::disabled));
    fakePorts({{"COM1:", silent()}, {"COM2:", silent()}});
    // The lambda reads world and portNames through this when each scanner is set up, so a later
    // fakePorts call changes the ports that later searches see.
    set_gps_scanner_setup([this](CGPSPortScanner& scanner) { navtest::use_fake_ports(scanner, world, portNames); });
    root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
    root->setRect({0, 0, 127, 72});
    frame = CRefPtr<CFrame>(new CFrame());
    frame->setRect(kPage);
    root->addChild(frame);
    // The second provider, which the provider source lists after the serial one.
    other = CRefPtr<navtest::FakeLocationProvider>(new navtest::FakeLocationProvider(kGpsApi));
    makePage("", 0);
}

void SerialPageTest::TearDown() {
    // The recorder is removed first, so nothing the teardown steps post is recorded.
    root->queue().uninstallHandler(CRefPtr<CEventHandler>(recorder), 6, kWatched);
    frame->setFSM(CRefPtr<CFrameFSM>());
    manager().deactivate();
    manager().setProviderSource(nullptr);
    manager().init(Json::Value());
    LocationManagerSettings::instance().providerName.set(CString(LocationManagerSettings::none));
    // Every search thread must end before world is checked below. Otherwise a port a search still
    // holds would count in alive.
    ASSERT_TRUE(platform::wait_for_all_threads(platform::infinite));
    set_gps_scanner_setup(nullptr);
    // The stored port and rate are cleared so the next test starts with nothing stored.
    GPSsettings::instance().port.set(CString());
    GPSsettings::instance().baud.set(0);
    EXPECT_EQ(world.violations.load(), 0);
    EXPECT_EQ(world.alive.load(), 0) << "every port the searches opened is gone";
}

// std::map iterates in key order, so portNames lists "COM1:" before "COM2:" whatever order the
// caller wrote.
void SerialPageTest::fakePorts(std::map<std::string, navtest::PortSpec> specs) {
    portNames.clear();
    for (const auto& entry : specs) portNames.push_back(entry.first);
    world.specs = std::move(specs);
}

void SerialPageTest::makePage(const char* storedPort, int32_t storedBaud) {
    // When a page already exists, its handler, machine and activation are removed first, so the
    // recorder is never installed twice.
    if (fsm) {
        root->queue().uninstallHandler(CRefPtr<CEventHandler>(recorder), 6, kWatched);
        frame->setFSM(CRefPtr<CFrameFSM>());
        manager().deactivate();
    }
    // The stored choices are written before the provider and its page are made, so the new page
    // starts from them.
    GPSsettings::instance().port.set(CString(storedPort));
    GPSsettings::instance().baud.set(storedBaud);
    serial = CRefPtr<QuietSerialProvider>(new QuietSerialProvider());
    manager().setProviderSource([this](std::vector<CLocationProvider*>& out) {
        out.push_back(serial.get());
        out.push_back(other.get());
    });
    manager().init(Json::Value());
    manager().selectProvider(CRefPtr<CLocationProvider>(serial));
    assignCast(fsm, serial->getSettingsFSM());
    ASSERT_TRUE(fsm);
    settingsState = queryAs<CGPSSettingsState>(fsm->currentState());
    ASSERT_TRUE(settingsState);
    // The search state is found as the one the settings state moves to on a CStartFindPortEvent.
    searchState = queryAs<CFindGPSPortState>(fsm->transitionTarget(settingsState, &CStartFindPortEvent::classInfo()));
    ASSERT_TRUE(searchState);
    frame->setDrawer(serial->getSettingsDrawer());
    frame->setFSM(CRefPtr<CFrameFSM>(fsm));
    root->queue().installHandler(CRefPtr<CEventHandler>(recorder), 6, kWatched);
    recorder->panel = [this] { return panelLine(); };
    // What building the page posted is discarded, and the page is painted once, so each test
    // starts from an empty event list and a painted page.
    posted();
    paint();
}

// Valid only after makePage has asserted that the state exists; the same holds for search().
CGPSSettingsState& SerialPageTest::settings() const { return *settingsState; }

CFindGPSPortState& SerialPageTest::search() const { return *searchState; }

// The settings state's own drawer, seen as the port info drawer.
CGPSPortInfoDrawer& SerialPageTest::drawer() const {
    return *queryAs<CGPSPortInfoDrawer>(settings().getStateDrawer().get());
}

CGPSScanDrawer& SerialPageTest::scanDrawer() const {
    return *queryAs<CGPSScanDrawer>(search().getStateDrawer().get());
}

bool SerialPageTest::searching() const { return fsm->currentState() == &search(); }

// Draws d over kPage into a recording context and returns its texts in the order they were drawn.
std::vector<std::string> SerialPageTest::paint(CDrawer& d) {
    frametest::RecordingGraphContext gc;
    d.draw(kPage, gc);
    return shownTexts(parseCalls(gc.calls));
}

// Joins the panel's changing texts and skips the fixed T_ID_GPS_ lines, because rfind at position
// 0 is a prefix test. For example, texts "T_ID_GPS_IN_SEARCH", "T_ID_PORT", "COM2:", "T_ID_BAUD",
// "4800" give "T_ID_PORT COM2: T_ID_BAUD 4800".
std::string SerialPageTest::panelLine() {
    std::string line;
    for (const std::string& text : paint(scanDrawer())) {
        if (text.rfind("T_ID_GPS_", 0) == 0) continue;  // the fixed lines
        line += (line.empty() ? "" : " ") + text;
    }
    return line;
}

// Dispatches the root queue repeatedly until the page leaves its search state, and returns what
// wait_for reports.
bool SerialPageTest::settle() {
    return navtest::wait_for([this] {
        root->queue().dispatch();
        return !searching();
    });
}

// Waits for every search thread to end, then dispatches once so the events they posted reach the
// recorder.
void SerialPageTest::drainSearches() {
    ASSERT_TRUE(platform::wait_for_all_threads(platform::infinite));
    root->queue().dispatch();
}

TEST_F(SerialPageTest, TheProviderKeepsOnePageThatPaintsWithItsStatesDrawers) {
    // Repeated calls give the same machine, so the provider keeps one page.
    EXPECT_EQ(serial->getSettingsFSM(), serial->getSettingsFSM());
    // The provider gives no drawer of its own; the page paints through its states' drawers.
    EXPECT_FALSE(serial->getSettingsDrawer());
    EXPECT_STREQ(fsm->getClass()->name, "zozodi.fsm.frame.NMEAcommSettingsFSM");
    EXPECT_STREQ(settings().getClass()->name, "zozodi.state.frame.gpssettings");
    EXPECT_STREQ(search().getClass()->name, "zozodi.state.frame.findgpsport");
    EXPECT_STREQ(drawer().getClass()->name, "zozodi.drawer.gpsportinfo");
    EXPECT_STREQ(scanDrawer().getClass()->name, "zozodi.drawer.gpsscan");
    EXPECT_EQ(fsm->stateDrawer().get(), &drawer());

    std::vector<std::string> ports, rates;
    for (const auto& item : drawer().portSelector.items()) ports.push_back(item.label.c_str());
    for (const auto& item : drawer().baudSelector.items()) rates.push_back(item.label.c_str());
    EXPECT_EQ(ports, (std::vector<std::string>{"T_ID_GPS_AUTO", "COM1:", "COM2:"}));
    EXPECT_EQ(rates, (std::vector<std::string>{"T_ID_GPS_AUTO", "57600", "38400", "19200", "9600", "4800"}));
    EXPECT_EQ(paint(), (std::vector<std::string>{"T_ID_GPS_DISCONNECTED", "T_ID_PORT", "T_ID_GPS_AUTO", "T_ID_BAUD",
                                                 "T_ID_GPS_AUTO", "T_ID_GPS_AUTODETECT"}));
}

// portItem and baudItem are selector indices, manual is the expected manual mode, and button is
// the one event a tap posts. For example, "COM9:" is not among the ports, so the port item falls
// back to 0 while manual mode stays 1.
TEST_F(SerialPageTest, TheStoredChoicesItStartsFrom) {
    const struct {
        const char* name;
        const char* port;
        int32_t baud;
        int32_t portItem, baudItem, manual;
        const char* storedPortAfter;
        const char* button;
    } cases[] = {
        {"nothing stored: automatic, and \"Auto\" written back", "", 0, 0, 0, 0, "Auto", "StartFindPort * 0"},
        {"a port and rate present", "COM2:", 9600, 2, 4, 1, "COM2:", "PortTry COM2: 9600"},
        {"a port no longer present keeps manual mode on its name", "COM9:", 4800, 0, 5, 1, "COM9:",
         "PortTry COM9: 4800"},
        {"a rate outside the table is kept", "COM1:", 1234, 1, 0, 1, "COM1:", "PortTry COM1: 1234"},
        {"a port without a rate: that port at every rate", "COM1:", 0, 1, 0, 1, "COM1:", "StartFindPort COM1: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makePage(c.port, c.baud);
        EXPECT_EQ(drawer().portSelector.selection(), c.portItem);
        EXPECT_EQ(drawer().baudSelector.selection(), c.baudItem);
        EXPECT_EQ(settings().manualMode(), c.manual);
        EXPECT_EQ(drawer().manualMode, c.manual);
        EXPECT_STREQ(GPSsettings::instance().port.get().c_str(), c.storedPortAfter);
        EXPECT_EQ(paint().back(), c.manual ? "T_ID_GPS_CONNECT" : "T_ID_GPS_AUTODETECT");
        tap(button());
        EXPECT_EQ(posted(), (std::vector<std::string>{c.button}));
        ASSERT_TRUE(settle());
        // The events the search posted while settling are discarded, so the next case starts from
        // an empty list.
        posted();
    }
}

// The rate items run Auto, 57600, 38400, 19200, 9600, 4800. So four forward steps from Auto reach
// item 4, which is 9600.
TEST_F(SerialPageTest, TheSelectorsDecideWhatTheButtonDoes) {
    enum Step { portForward, portBack, baudForward };
    const struct {
        const char* name;
        std::vector<Step> steps;
        int32_t baudItem;
        const char* caption;
        const char* button;
        const char* storedPort;
    } cases[] = {
        {"both automatic", {}, 0, "T_ID_GPS_AUTODETECT", "StartFindPort * 0", "Auto"},
        {"a port, the automatic rate", {portForward}, 0, "T_ID_GPS_AUTODETECT", "StartFindPort COM1: 0", "COM1:"},
        {"a port and 9600",
         {portForward, baudForward, baudForward, baudForward, baudForward},
         4,
         "T_ID_GPS_CONNECT",
         "PortTry COM1: 9600",
         "COM1:"},
        {"back to the automatic port resets the rate",
         {portForward, baudForward, baudForward, baudForward, baudForward, portBack},
         0,
         "T_ID_GPS_AUTODETECT",
         "StartFindPort * 0",
         "Auto"},
        {"the automatic port, 9600",
         {baudForward, baudForward, baudForward, baudForward},
         4,
         "T_ID_GPS_AUTODETECT",
         "StartFindPort * 9600",
         "Auto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makePage("", 0);
        for (Step step : c.steps) {
            if (step == baudForward)
                tap(arrow(drawer().baudRect, true));
            else
                tap(arrow(drawer().portRect, step == portForward));
        }
        EXPECT_EQ(drawer().baudSelector.selection(), c.baudItem);
        EXPECT_EQ(paint().back(), c.caption);
        EXPECT_STREQ(GPSsettings::instance().port.get().c_str(), c.storedPort) << "a port is stored at once";
        EXPECT_EQ(GPSsettings::instance().baud.get(), 0) << "a rate only once a receiver answered";
        EXPECT_TRUE(posted().empty());
        tap(button());
        EXPECT_EQ(posted(), (std::vector<std::string>{c.button}));
        ASSERT_TRUE(settle());
        posted();
    }
}

// pressedArea reads 1 for the port arrow and 4 for the button; a release acts only on the area
// under it.
TEST_F(SerialPageTest, AReleaseActsOnTheAreaUnderIt) {
    // Pressed on the port arrow, released on the button: the button acts,
    // the port stays.
    root->dispatchMouse(1, arrow(drawer().portRect, true));
    EXPECT_EQ(drawer().pressedArea, 1);
    root->dispatchMouse(2, button());
    root->queue().dispatch();
    EXPECT_EQ(drawer().portSelector.selection(), 0);
    EXPECT_EQ(posted(), (std::vector<std::string>{"StartFindPort * 0"}));
    EXPECT_EQ(root->captureFrame(), nullptr);
    EXPECT_EQ(drawer().pressedArea, 0);
    ASSERT_TRUE(settle());
    posted();
    // Pressed on the button, released on an arrow: no step, no action, and
    // the button no longer looks pressed.
    root->dispatchMouse(1, button());
    EXPECT_EQ(drawer().pressedArea, 4);
    root->dispatchMouse(2, arrow(drawer().portRect, true));
    root->queue().dispatch();
    EXPECT_EQ(drawer().portSelector.selection(), 0);
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(drawer().pressedArea, 0);
    EXPECT_EQ(root->captureFrame(), nullptr);
    // Nothing there: not taken.
    EXPECT_FALSE(root->dispatchMouse(1, {kPage.x + 1, kPage.y + kPage.height - 1}));
}

// With the manager running, presses on the arrows are not taken and both selectors stay at item 0;
// the button still posts.
TEST_F(SerialPageTest, WhileTheManagerRunsOnlyTheButtonActs) {
    ASSERT_TRUE(manager().start());
    EXPECT_FALSE(root->dispatchMouse(1, arrow(drawer().portRect, true)));
    EXPECT_FALSE(root->dispatchMouse(2, arrow(drawer().portRect, true)));
    EXPECT_FALSE(root->dispatchMouse(1, arrow(drawer().baudRect, true)));
    EXPECT_EQ(drawer().portSelector.selection(), 0);
    EXPECT_EQ(drawer().baudSelector.selection(), 0);
    tap(button());
    EXPECT_EQ(posted(), (std::vector<std::string>{"StartFindPort * 0"}));
    ASSERT_TRUE(settle());
}

TEST_F(SerialPageTest, ASearchShowsEachProbeAndConnectsTheReceiverFound) {
    // COM1 is silent and COM2 answers at 4800, so an automatic search probes COM1 before finding
    // COM2.
    fakePorts({{"COM1:", silent()}, {"COM2:", talksAt(4800)}});
    makePage("", 0);
    tap(button());
    ASSERT_TRUE(searching());
    EXPECT_EQ(scanDrawer().scanning, 1);
    EXPECT_EQ(paint(scanDrawer()), (std::vector<std::string>{"T_ID_GPS_IN_SEARCH", "T_ID_GPS_SCANNING", "T_ID_GPS_WAIT"}))
        << "no port or rate line before the first probe";
    ASSERT_TRUE(settle());
    // The extra dispatch delivers what was still queued when settle saw the search state left.
    root->queue().dispatch();

    std::vector<std::string> expected;
    // Each port shows one line before its first rate, then one line per rate tried. With five
    // rates and two ports that makes 12 lines.
    for (const char* port : {"COM1:", "COM2:"}) {
        expected.push_back(std::string("T_ID_PORT ") + port + " T_ID_BAUD");
        for (int rate : CGPSPortScanner::speeds) expected.push_back(std::string("T_ID_PORT ") + port + " T_ID_BAUD " + std::to_string(rate));
    }
    EXPECT_EQ(recorder->shown, expected);
    EXPECT_EQ(posted(), (std::vector<std::string>{"StartFindPort * 0", "PortFound COM2: 4800", "LPStart"}));
    EXPECT_STREQ(GPSsettings::instance().port.get().c_str(), "COM2:");
    EXPECT_EQ(GPSsettings::instance().baud.get(), 4800);
    EXPECT_STREQ(serial->port().c_str(), "COM2:");
    EXPECT_EQ(serial->baudRate(), 4800);
    EXPECT_TRUE(manager().isRunning());
    EXPECT_EQ(serial->readers.load(), 1);
}

TEST_F(SerialPageTest, ATryShowsItsPortAndRateWithoutTheScanningLines) {
    fakePorts({{"COM1:", silent()}, {"COM2:", talksAt(4800)}});
    // With a stored port and rate the button makes a single try, so the panel shows no scanning
    // lines.
    makePage("COM2:", 4800);
    tap(button());
    ASSERT_TRUE(searching());
    EXPECT_EQ(scanDrawer().scanning, 0);
    ASSERT_TRUE(settle());
    root->queue().dispatch();
    EXPECT_EQ(recorder->shown, (std::vector<std::string>{"T_ID_PORT COM2: T_ID_BAUD", "T_ID_PORT COM2: T_ID_BAUD 4800"}));
    EXPECT_EQ(posted(), (std::vector<std::string>{"PortTry COM2: 4800", "PortFound COM2: 4800", "LPStart"}));
    EXPECT_TRUE(manager().isRunning());
}

// Both default ports are silent, so the search ends in PortNotFound and the page returns to its
// selectors.
TEST_F(SerialPageTest, NoReceiverBringsBackTheSelectors) {
    tap(button());
    ASSERT_TRUE(settle());
    EXPECT_EQ(posted(), (std::vector<std::string>{"StartFindPort * 0", "PortNotFound"}));
    EXPECT_EQ(recorder->shown.size(), 12u) << "two ports at five rates";
    EXPECT_FALSE(manager().isRunning());
    EXPECT_EQ(drawer().pageActive, 1);
    EXPECT_EQ(paint().back(), "T_ID_GPS_AUTODETECT");
}

// A deactivate at rest starts nothing and opens no port; the page then draws nothing until it is
// activated again.
TEST_F(SerialPageTest, HiddenWhileAtRestItProbesNothing) {
    CRefPtr<CEvent> hide(new CLocationProviderDeactivateEvent());
    fsm->handle(hide);
    root->queue().dispatch();
    EXPECT_FALSE(searching());
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(world.made.load(), 0) << "no port was opened";
    EXPECT_EQ(drawer().pageActive, 0);
    EXPECT_TRUE(paint().empty());
    CRefPtr<CEvent> show(new CLocationProviderActivateEvent());
    fsm->handle(show);
    EXPECT_EQ(drawer().pageActive, 1);
    EXPECT_FALSE(paint().empty());
}

// The first search's wait for its first attempt is held until the test
// lets it go.
class HeldSearchTest : public SerialPageTest {
public:
    // Only COM2 answers, at 4800. The first done-wait, from any scanner thread, signals held and
    // then blocks until release; later waits pass straight through. makePage stores COM2 at 4800
    // so the button makes a single try.
    void SetUp() override {
        SerialPageTest::SetUp();
        fakePorts({{"COM2:", talksAt(4800)}});
        set_gps_scanner_setup([this](CGPSPortScanner& scanner) {
            navtest::use_fake_ports(scanner, world, portNames);
            scanner.setDoneWait([this](platform::Handle done, uint32_t) {
                if (++waits == 1) {
                    held.set_value();
                    release.wait();
                }
                return platform::wait_for(done, platform::infinite);
            });
        });
        makePage("COM2:", 4800);
    }
    // The release comes first. A search still blocked in its done-wait would otherwise keep the
    // base TearDown waiting forever for all threads.
    void TearDown() override {
        releaseNow();
        SerialPageTest::TearDown();
    }
    // The flag guards against a second set_value on gate, which std::promise rejects with
    // std::future_error.
    void releaseNow() {
        if (!released) gate.set_value();
        released = true;
    }

    // Counted from the scanner threads, hence atomic.
    std::atomic<int> waits{0};
    std::promise<void> held;
    std::promise<void> gate;
    // Must stay declared after gate, since its initializer reads gate's future; a shared future
    // lets the scanner thread wait on it.
    std::shared_future<void> release{gate.get_future().share()};
    bool released = false;
};

// The first try is held after finding its port. Hiding the page cancels it, and a second tap
// starts a new try that connects. When released, the first try posts nothing, and only one reader
// runs.
TEST_F(HeldSearchTest, ACancelledSearchNeverReachesTheNextOne) {
    tap(button());
    held.get_future().wait();  // the first try has found its port and waits
    CRefPtr<CEvent> hide(new CLocationProviderDeactivateEvent());
    fsm->handle(hide);
    EXPECT_FALSE(searching());
    CRefPtr<CEvent> show(new CLocationProviderActivateEvent());
    fsm->handle(show);
    tap(button());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(manager().isRunning());
    root->queue().dispatch();
    manager().stop(false);  // its reader thread would outlast the searches
    releaseNow();
    drainSearches();
    EXPECT_EQ(posted(), (std::vector<std::string>{"PortTry COM2: 4800", "PortTry COM2: 4800", "PortFound COM2: 4800",
                                                  "LPStart"}))
        << "the first try found the port too, and posted nothing";
    EXPECT_EQ(serial->readers.load(), 1);
}

// Removing the machine mid-search leaves the search state. The try released afterwards posts
// nothing more, starts no reader and closes the port it found.
TEST_F(HeldSearchTest, TakenOffItsScreenMidSearchItClosesAPortFoundMeanwhile) {
    tap(button());
    held.get_future().wait();
    frame->setFSM(CRefPtr<CFrameFSM>());
    EXPECT_FALSE(searching());
    releaseNow();
    drainSearches();
    EXPECT_EQ(posted(), (std::vector<std::string>{"PortTry COM2: 4800"}));
    EXPECT_FALSE(manager().isRunning());
    EXPECT_EQ(serial->readers.load(), 0);
    EXPECT_EQ(world.alive.load(), 0) << "the port found was closed and let go";
    frame->setFSM(CRefPtr<CFrameFSM>(fsm));
}

}  // namespace locationtest
