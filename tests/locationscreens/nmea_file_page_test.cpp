// The NMEA replay provider's settings page: its layout for tall and short
// frames, the speed and connect buttons, what a press released elsewhere
// does, what it tells the location manager and the provider frame, and the
// file it asks the file-open dialog for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "location_screens_fixture.h"
#include "support/temp_dir.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/FileOpenEvents.h"
#include "zozodi/location/CNMEAfileProvider.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"
#include "zozodi/locationscreens/NMEAfileSettingsPage.h"

namespace locationtest {

// Keeps every event it is handed, in arrival order, so a test can read back what was posted;
// postedKeys empties it after each read.
class PageEvents : public CEventHandler {
    ZOZODI_CLASS(PageEvents)
public:
    std::vector<CRefPtr<CEvent>> events;
    void handle(CRefPtr<CEvent>& event) override { events.push_back(event); }
};

ZOZODI_REGISTER_CLASS(PageEvents, CEventHandler, "zozodi.test.locationscreens.pageevents")

namespace {

// The two event classes the page posts on connect and disconnect; the count 2 passed with this
// array to installHandler and uninstallHandler must match its length.
const CClassInfo* const kLpEvents[] = {&CLPStartEvent::classInfo(), &CLPStopEvent::classInfo()};
const CClassInfo* const kRootChanges[] = {&CChangeRootEvent::classInfo()};

// The root frame's clock always reads 1000, so time-based behaviour in the frame never advances
// during a test.
int64_t testClock() { return 1000; }

class NmeaFilePageTest : public testing::Test {
public:
    // The page sits below a 6.48 strip inside the 127 by 72 root and ends at 63.36, which leaves
    // room under it for presses that miss the page.
    const CRectF kPage{0, 6.48f, 127, 56.88f};

    // The order matters: the provider setting is disabled before init so no provider is current at
    // the start, the source is set before init so the manager builds its list from the real replay
    // provider and a fake one, and the page is painted once so its hit rects exist before any test
    // calls centre.
    void SetUp() override {
        neutralTheme();
        LocationManagerSettings::instance().providerName.set(CString(LocationManagerSettings::disabled));
        replay = CRefPtr<CNMEAfileProvider>(new CNMEAfileProvider());
        other = CRefPtr<navtest::FakeLocationProvider>(new navtest::FakeLocationProvider("zozodi.locationprovider.GPSAPI"));
        manager().setProviderSource([this](std::vector<CLocationProvider*>& out) {
            out.push_back(replay.get());
            out.push_back(other.get());
        });
        manager().init(Json::Value());
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        root->setRect({0, 0, 127, 72});
        frame = CRefPtr<CFrame>(new CFrame());
        frame->setRect(kPage);
        root->addChild(frame);
        frame->setDrawer(replay->getSettingsDrawer());
        frame->setFSM(replay->getSettingsFSM());
        // Fails the setup if the replay's drawer is not the NMEA file drawer, since every test
        // reads its fields.
        assignCast(drawer, replay->getSettingsDrawer());
        ASSERT_TRUE(drawer);
        root->queue().installHandler(CRefPtr<CEventHandler>(posted), 2, kLpEvents);
        paint();
    }
    // Undoes SetUp in reverse, with the same handler count and class array, and re-inits with no
    // source so the manager holds no providers afterwards.
    void TearDown() override {
        root->queue().uninstallHandler(CRefPtr<CEventHandler>(posted), 2, kLpEvents);
        manager().deactivate();
        manager().setProviderSource(nullptr);
        manager().init(Json::Value());
        LocationManagerSettings::instance().providerName.set(CString(LocationManagerSettings::none));
    }
    static CLocationManager& manager() { return CLocationManager::instance(); }

    // Draws into a recording context and keeps only the shown texts, in drawing order; drawing
    // also lays out the hit rects that hitRect and hitTest read.
    std::vector<std::string> paint(const CRectF& rect) {
        frametest::RecordingGraphContext gc;
        drawer->draw(rect, gc);
        return shownTexts(parseCalls(gc.calls));
    }
    std::vector<std::string> paint() { return paint(kPage); }
    // Midpoint of an element's hit rect; a rect {10, 20, 30, 8} gives (25, 24).
    CPointF centre(int32_t element) {
        const CRectF r = drawer->hitRect(element);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // Mouse code 1 presses on one element and 2 releases on another, then the root queue is
    // dispatched so posted events reach the handler.
    void tap(int32_t from, int32_t to) {
        root->dispatchMouse(1, centre(from));
        root->dispatchMouse(2, centre(to));
        root->queue().dispatch();
    }
    // Hands the page's FSM the activate event directly, as happens when the page is shown; after
    // it the drawer holds the provider's file and a speed.
    void activate() {
        CRefPtr<CEvent> e(new CLocationProviderActivateEvent());
        frame->getFSM()->handle(e);
    }
    // One entry per posted event; a stop event also carries its restartOnExit flag, as in
    // "zozodi.event.LPStop 0".
    std::vector<std::string> postedKeys() {
        std::vector<std::string> out;
        for (const CRefPtr<CEvent>& e : posted->events) {
            out.push_back(e->getClass()->name);
            if (auto* stop = queryAs<CLPStopEvent>(e.get())) out.back() += " " + std::to_string(stop->restartOnExit);
        }
        posted->events.clear();
        return out;
    }

    // Holds the track files the tests write, so a connect has a real file to open.
    navtest::TempDir tmp;
    CRefPtr<CNMEAfileProvider> replay;
    CRefPtr<navtest::FakeLocationProvider> other;
    CRefPtr<CRootFrame> root;
    CRefPtr<CFrame> frame;
    CRefPtr<CNMEAfileSettingsDrawer> drawer;
    CRefPtr<PageEvents> posted{new PageEvents()};
};

TEST_F(NmeaFilePageTest, TheProviderKeepsOnePage) {
    EXPECT_EQ(replay->getSettingsFSM(), replay->getSettingsFSM());
    EXPECT_EQ(replay->getSettingsDrawer(), replay->getSettingsDrawer());
    EXPECT_STREQ(replay->getSettingsFSM()->getClass()->name, "zozodi.fsm.frame.NMEAfileSettingsFSM");
    EXPECT_STREQ(drawer->getClass()->name, "zozodi.framedrawer.NMEAfileSettingsDrawer");
}

// Elements: 0 is browse, 1 connect, 2 to 7 the speed buttons and 8 nothing. For the tall case, m
// is 2.5 and w is 95, so browse starts at 2.5 + 95 - 84 = 13.5 and the speed row at 2.5 + 28 + 10
// = 40.5; the 40 high case has 40 - 5 - 16.8 = 18.2 to spare, giving gaps of 9.1.
TEST_F(NmeaFilePageTest, LayoutForTallAndShortFrames) {
    const struct {
        const char* name;
        CRectF frame;
        float row, gap;
    } cases[] = {
        {"tall: gaps of 10", {0, 0, 100, 200}, 28.0f, 10.0f},
        {"less than 20 to spare: half of it", {0, 0, 100, 40}, 5.6f, (40 - 5 - 3 * 5.6f) / 2},
        {"too short: three equal rows, gaps of 2", {0, 0, 200, 15}, (15 - 10 - 4.0f) / 3, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        paint(c.frame);
        const float m = 0.025f * c.frame.width, w = c.frame.width - 2 * m;
        EXPECT_NEAR(drawer->hitRect(0).x, m + w - 3 * c.row, 1e-4);
        EXPECT_NEAR(drawer->hitRect(0).height, c.row, 1e-4);
        EXPECT_NEAR(drawer->hitRect(2).y, m + c.row + c.gap, 1e-4);
        EXPECT_NEAR(drawer->hitRect(2).x, m + 0.5f, 1e-4);
        EXPECT_NEAR(drawer->hitRect(7).x, m + 0.5f + 5 * w / 6, 1e-4);
        EXPECT_NEAR(drawer->hitRect(7).width, w / 6 - 1, 1e-4);
        EXPECT_NEAR(drawer->hitRect(1).y, m + 2 * (c.row + c.gap), 1e-4);
        EXPECT_NEAR(drawer->hitRect(1).x, m + 0.25f * w, 1e-4);
        EXPECT_NEAR(drawer->hitRect(1).width, 0.5f * w, 1e-4);
    }
    // Edges: left in, top out.
    paint();
    const CRectF b = drawer->hitRect(0);
    EXPECT_EQ(drawer->hitTest({b.x, b.y + 1}), 0);
    EXPECT_EQ(drawer->hitTest({b.x + 1, b.y}), 8);
    EXPECT_EQ(drawer->hitTest({b.x + b.width, b.y + 1}), 8);
}

// The provider's 0.25 is not taken over: the page starts at index 7, the fastest, labelled "8".
TEST_F(NmeaFilePageTest, ShownItTakesTheProvidersFileAndTheFastestSpeed) {
    replay->setFileAndSpeed(CPath("tracks\\drive.nmea"), 0.25f);
    manager().selectProvider(CRefPtr<CLocationProvider>(replay));
    activate();
    EXPECT_EQ(drawer->speedIndex, 7);
    EXPECT_EQ(drawer->fileName.str(), "tracks\\drive.nmea");
    const std::vector<std::string> texts = paint();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "drive.nmea") << "the name after the last backslash";
    // Text 1 is skipped; texts 2 to 7 are the speed labels of elements 2 to 7.
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 2, texts.begin() + 8),
              (std::vector<std::string>{"1/4", "1/2", "1", "2", "4", "8"}));
}

TEST_F(NmeaFilePageTest, PressesActOnlyWhereReleased) {
    // Browse pressed, released on connect: nothing, no pressed look, no capture.
    root->dispatchMouse(1, centre(0));
    EXPECT_EQ(drawer->pressedIndex, 0);
    root->dispatchMouse(2, centre(1));
    EXPECT_EQ(drawer->pressedIndex, 8);
    EXPECT_EQ(root->captureFrame(), nullptr);
    EXPECT_TRUE(postedKeys().empty());
    // A speed button never looks pressed and selects on its own release only.
    root->dispatchMouse(1, centre(2));
    EXPECT_EQ(drawer->pressedIndex, 8);
    root->dispatchMouse(2, centre(3));
    EXPECT_EQ(drawer->speedIndex, 4);
    tap(5, 5);
    EXPECT_EQ(drawer->speedIndex, 5);
    // Outside every element: not taken.
    EXPECT_FALSE(root->dispatchMouse(1, {1, 70}));
}

TEST_F(NmeaFilePageTest, ConnectStartsTheReplayAndDisconnectStopsIt) {
    // A one-line track file, so the provider has a readable file at the given path when connect
    // starts it.
    const std::filesystem::path track = tmp.write("drive.nmea", "$GPGGA,120000.00,5530.3237,N,03730.5716,E,1,06,0.9,152.0,M,14.0,M,,*67\n");
    manager().selectProvider(CRefPtr<CLocationProvider>(replay));
    activate();
    drawer->fileName = CPath(track.string().c_str());
    tap(5, 5);  // speed "2"
    // Element 1's caption is the last text drawn.
    EXPECT_EQ(paint().back(), "T_ID_GPS_CONNECT");
    tap(1, 1);
    EXPECT_EQ(replay->file().str(), CPath(track.string().c_str()).str()) << "the whole path";
    EXPECT_EQ(replay->speedFactor(), 2.0f);
    EXPECT_EQ(postedKeys(), (std::vector<std::string>{"zozodi.event.LPStart"}));
    ASSERT_TRUE(manager().isRunning());
    EXPECT_EQ(paint().back(), "T_ID_GPS_DISCONNECT") << "the caption follows the manager";
    tap(1, 1);
    EXPECT_FALSE(manager().isRunning());
    // A disconnect from the page posts a stop with restartOnExit 0.
    EXPECT_EQ(postedKeys(), (std::vector<std::string>{"zozodi.event.LPStop 0"}));
    EXPECT_EQ(paint().back(), "T_ID_GPS_CONNECT");
}

// The filter and attributes set first stand for an earlier request that browse must replace in the
// shared event.
TEST_F(NmeaFilePageTest, BrowseAsksTheDialogForReplayFilesAndTheAnswerIsConnected) {
    CRefPtr<PageEvents> changes(new PageEvents());
    mainEQ().installHandler(CRefPtr<CEventHandler>(changes), 1, kRootChanges);
    // Another caller's request left in the shared event is overwritten.
    init_file_open_event().setFilter(CString("txt"));
    init_file_open_event().setAttributes(CInitFileOpenEvent::attrFiles);
    manager().selectProvider(CRefPtr<CLocationProvider>(replay));
    activate();
    const std::string before = replay->file().str();
    tap(0, 0);
    // The root change goes to the main queue, not the page's root queue, so only dispatching that
    // queue delivers it.
    mainEQ().dispatch();
    mainEQ().uninstallHandler(CRefPtr<CEventHandler>(changes), 1, kRootChanges);
    ASSERT_EQ(changes->events.size(), 1u);
    auto* change = queryAs<CChangeRootEvent>(changes->events[0].get());
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->m_Action, CChangeRootEvent::enter);
    ASSERT_NE(change->m_RootClass, nullptr);
    EXPECT_STREQ(change->m_RootClass->name, "zozodi.file_open.root");
    EXPECT_EQ(change->m_Argument.get(), static_cast<CEvent*>(&init_file_open_event())) << "the shared request";
    EXPECT_EQ(init_file_open_event().m_Filter.str(), "nm|nmea");
    EXPECT_EQ(int(init_file_open_event().m_Attributes), 3);
    EXPECT_EQ(drawer->pressedIndex, 8);
    EXPECT_EQ(root->captureFrame(), nullptr);

    // The dialog answers into the page's root queue: shown by its name,
    // handed whole to the provider on connect.
    const std::filesystem::path track = tmp.write("drive.nmea", "$GPGGA,120000.00,5530.3237,N,03730.5716,E,1,06,0.9,152.0,M,14.0,M,,*67\n");
    CGetFileNameEvent& answer = get_file_name_event();
    answer.setFileName(CPath("tracks\\drive.nmea"));
    // The dialog's answer is the shared file-name event, posted to the page's own root queue; it
    // changes the drawer's file only.
    root->queue().post(CRefPtr<CEvent>(&answer));
    root->queue().dispatch();
    EXPECT_EQ(drawer->fileName.str(), "tracks\\drive.nmea");
    EXPECT_EQ(paint()[0], "drive.nmea");
    EXPECT_EQ(replay->file().str(), before) << "nothing reaches the provider before connect";
    answer.setFileName(CPath(track.string().c_str()));
    root->queue().post(CRefPtr<CEvent>(&answer));
    root->queue().dispatch();
    tap(1, 1);
    EXPECT_EQ(replay->file().str(), CPath(track.string().c_str()).str());
    // Activation chose index 7 and no speed button was pressed since, so the factor is 8.
    EXPECT_EQ(replay->speedFactor(), 8.0f);
    EXPECT_EQ(postedKeys(), (std::vector<std::string>{"zozodi.event.LPStart"}));

    // Taken off its frame, the page no longer hears answers.
    tap(1, 1);
    // The second tap disconnected; reading the keys discards its stop event so later checks start
    // empty.
    postedKeys();
    const CPath kept = drawer->fileName;
    // With its FSM removed from the frame, the page gets no further answers, so the drawer keeps
    // its last file.
    frame->setFSM(CRefPtr<CFrameFSM>());
    answer.setFileName(CPath("other.nm"));
    root->queue().post(CRefPtr<CEvent>(&answer));
    root->queue().dispatch();
    EXPECT_EQ(drawer->fileName.str(), kept.str());
}

// Connect acts only when the replay provider is current: with the fake current, nothing starts and
// nothing is posted, and after deactivate it still does nothing.
TEST_F(NmeaFilePageTest, ConnectWithAnotherProviderCurrentDoesNothing) {
    manager().selectProvider(CRefPtr<CLocationProvider>(other));
    tap(1, 1);
    EXPECT_FALSE(manager().isRunning());
    EXPECT_EQ(other->starts, 0);
    EXPECT_TRUE(postedKeys().empty());
    manager().deactivate();
    tap(1, 1);
    EXPECT_TRUE(postedKeys().empty());
}

}  // namespace
}  // namespace locationtest
