// The GPS time-sync page hosted in a machine of the test's own (opened by
// its event, left by "zozodi.event.settings.back"), over a settings.db and
// a time-zone list in a temporary program folder; and its two selectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "location_screens_fixture.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CTextIdSelector.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/locationscreens/GpsTimeSyncPage.h"

namespace locationtest {

// Idle until the page's event opens it; the page's back event idles again.
class TimeSyncHostFSM : public CFrameFSM {
    ZOZODI_CLASS(TimeSyncHostFSM)
public:
    CRefPtr<CGpsTimeSyncState> page;
    // Two events open the page: CGpsTimeSyncEvent as from the settings menu and CNextDlgEvent as
    // from the wizard. Only the back event returns to idle; any other event the page posts is left
    // to the handler on the root queue.
    void getInitialState(CRefPtr<CFSMState>& state) override {
        CRefPtr<CFSMState> idle(new CNopState());
        // The page is kept in a member, so the tests can reach its drawer and its wizard flag.
        page = CRefPtr<CGpsTimeSyncState>(new CGpsTimeSyncState());
        page->setDrawer(CRefPtr<CDrawer>(new CGpsTimeSyncDrawer()));
        addTransition(idle, &CGpsTimeSyncEvent::classInfo(), CRefPtr<CFSMState>(page));
        addTransition(CRefPtr<CFSMState>(page), &CSettingsBackEvent::classInfo(), idle);
        addTransition(idle, &CNextDlgEvent::classInfo(), CRefPtr<CFSMState>(page));
        state = idle;
    }
};

// Records the class name of each event delivered to it, in order; the tests compare those names
// with the event keys they expect.
class Recorded : public CEventHandler {
    ZOZODI_CLASS(Recorded)
public:
    std::vector<std::string> keys;
    void handle(CRefPtr<CEvent>& event) override { keys.push_back(event->getClass()->name); }
};

ZOZODI_REGISTER_CLASS(TimeSyncHostFSM, CFrameFSM, "zozodi.test.locationscreens.fsm.timesynchost")
ZOZODI_REGISTER_CLASS(Recorded, CEventHandler, "zozodi.test.locationscreens.recorded")

namespace {

// The page's way out is recorded on the root queue, while the main queue records root changes and
// closing the app.
const CClassInfo* const kPageOut[] = {&CSettingsBackEvent::classInfo(), &CNextDlgEvent::classInfo()};
const CClassInfo* const kMainOut[] = {&CChangeRootEvent::classInfo(), &CCloseAppEvent::classInfo()};

class GpsTimeSyncPageTest : public testing::Test {
public:
    const CRectF kScreen{0, 0, 127, 72};

    // Each test gets a fresh temporary program folder, settings store and root frame. The zone
    // list offsets are in hours, and the settings store seconds: −3.5 h = −12600, 4 h = 14400, 9 h
    // = 32400.
    void SetUp() override {
        neutralTheme();
        platform::set_app_directory(tmp.str());
        tmp.write("default.tzinfo", R"({"Usage": "Timezone list", "Time zones": {
            "west": {"UTC offset": -3.5}, "home": {"UTC offset": 4}, "east": {"UTC offset": 9}}})");
        CProfile::instance().Init(CPath("settings.db"));
        // The settings as a first start has them, whatever a test before stored.
        MainSettings& m = MainSettings::instance();
        m.setTimeSyncEnabled(0);
        // 14400 seconds is 4 hours, which is the offset of "home", so a page with no stored name
        // can find home by its offset.
        m.setTimeZoneOffset(14400);
        m.setTimeZoneName(CString());
        root = CRefPtr<CRootFrame>(new CRootFrame());
        root->setRect(kScreen);
        assignCast(host, createFSM(&TimeSyncHostFSM::classInfo()));
        root->setFSM(CRefPtr<CFrameFSM>(host));
        // The count passed with each array is its length, 2.
        root->queue().installHandler(CRefPtr<CEventHandler>(pageOut), 2, kPageOut);
        mainEQ().installHandler(CRefPtr<CEventHandler>(mainOut), 2, kMainOut);
        // The title depth is saved so that TearDown can pop every title the page pushed.
        depth = screen_title_depth();
    }
    // The handlers come off before the main queue is drained, so anything left over is dropped
    // rather than recorded, and the title stack goes back to the depth it had before the test.
    void TearDown() override {
        root->queue().uninstallHandler(CRefPtr<CEventHandler>(pageOut), 2, kPageOut);
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(mainOut), 2, kMainOut);
        mainEQ().dispatch();
        while (screen_title_depth() > depth) pop_screen_title();
    }

    // Opened from the settings menu, or by the wizard's own event.
    void open(bool wizard) {
        // Dispatching at once puts the page in place. The keys it posted on the way in are
        // cleared, so a test sees only what its own taps cause; one paint is then done, and later
        // taps rely on the layout it made.
        root->queue().post(wizard ? CRefPtr<CEvent>(new CNextDlgEvent()) : CRefPtr<CEvent>(new CGpsTimeSyncEvent()));
        root->queue().dispatch();
        pageOut->keys.clear();
        paint();
    }
    std::vector<std::string> paint() {
        frametest::RecordingGraphContext gc;
        gc.setClipRect(kScreen);
        drawer().draw(kScreen, gc);
        return shownTexts(parseCalls(gc.calls));
    }
    CGpsTimeSyncDrawer& drawer() { return *queryAs<CGpsTimeSyncDrawer>(host->page->getStateDrawer().get()); }
    // A point one unit inside the area's left or right edge, at half its height. For an area at x
    // = 0 with width 127, the right arrow is at x = 126.
    CPointF arrow(int32_t area, bool right) {
        const CRectF r = drawer().area(area);
        return {right ? r.x + r.width - 1 : r.x + 1, r.y + r.height / 2};
    }
    CPointF button(int index) {
        const CRectF c = drawer().buttons().cellRect(index);
        return {c.x + c.width / 2, c.y + c.height / 2};
    }
    void tap(CPointF down, CPointF up) {
        root->dispatchMouse(1, down);
        root->dispatchMouse(2, up);
        root->queue().dispatch();
    }
    // std::exchange hands back the recorded keys and leaves the list empty for the next call.
    std::vector<std::string> mainEvents() {
        mainEQ().dispatch();
        return std::exchange(mainOut->keys, {});
    }
    struct Stored {
        int enabled, offset;
        std::string name;
        bool operator==(const Stored&) const = default;
    };
    // Reads the three stored values at once, so a whole stored state can be compared in one line.
    static Stored stored() {
        MainSettings& m = MainSettings::instance();
        return {m.getTimeSyncEnabled(), m.getTimeZoneOffset(), m.getTimeZoneName().str()};
    }

    // tmp is declared before appDir, so appDir is destroyed first and tmp's folder is removed
    // last.
    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;
    CRefPtr<CRootFrame> root;
    CRefPtr<TimeSyncHostFSM> host;
    CRefPtr<Recorded> pageOut{new Recorded()};
    CRefPtr<Recorded> mainOut{new Recorded()};
    size_t depth = 0;
};

// Lets gtest print a Stored value as {enabled, offset, "name"} when a comparison fails.
void PrintTo(const GpsTimeSyncPageTest::Stored& s, std::ostream* os) {
    *os << "{" << s.enabled << ", " << s.offset << ", \"" << s.name << "\"}";
}

// With no stored name, the stored offset of 14400 picks "home", and the page stores that name
// right away.
TEST_F(GpsTimeSyncPageTest, ShownWithNothingStoredItStoresTheStoredOffsetsZone) {
    EXPECT_FALSE(MainSettings::instance().hasTimeZoneName());
    open(false);
    EXPECT_EQ(screen_caption(), CString("T_ID_GPS_TIME_SYNC") + " ") << "the title pushed";
    const std::vector<std::string> texts = paint();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "T_ID_NO"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "home"), texts.end());
    EXPECT_TRUE(MainSettings::instance().hasTimeZoneName());
    EXPECT_EQ(stored(), (Stored{0, 14400, "home"}));
}

// "gone" is not in the list, so the page looks up 32400 (9 h) instead, selects "east" and stores
// that name in place of "gone".
TEST_F(GpsTimeSyncPageTest, AStoredNameNoLongerListedFallsBackToTheStoredOffset) {
    MainSettings::instance().setTimeZoneOffset(32400);
    MainSettings::instance().setTimeZoneName(CString("gone"));
    open(false);
    EXPECT_EQ(drawer().zoneSelector().selectedItem()->label.str(), "east");
    EXPECT_EQ(stored(), (Stored{0, 32400, "east"}));
}

// The zone list is west, home, east. Starting on home, a right step gives east and the next one
// wraps round to west; each step is stored as soon as it is made.
TEST_F(GpsTimeSyncPageTest, SelectorRowsStoreAtOnceAndWrap) {
    open(false);
    // Right to the last entry, then on to the first: each stored at once.
    tap(arrow(CGpsTimeSyncDrawer::zoneArea, true), arrow(CGpsTimeSyncDrawer::zoneArea, true));
    EXPECT_EQ(stored(), (Stored{0, 32400, "east"}));
    tap(arrow(CGpsTimeSyncDrawer::zoneArea, true), arrow(CGpsTimeSyncDrawer::zoneArea, true));
    EXPECT_EQ(stored(), (Stored{0, -12600, "west"}));
    tap(arrow(CGpsTimeSyncDrawer::enableArea, false), arrow(CGpsTimeSyncDrawer::enableArea, false));
    // A left step on the enable row turns the stored 0 into 1.
    EXPECT_EQ(stored(), (Stored{1, -12600, "west"}));
    // Pressed on one arrow, released on the other: nothing steps, all three
    // are stored again.
    MainSettings::instance().setTimeZoneName(CString("changed behind the page"));
    // Press and release on different arrows: the selection stays on west, but the release still
    // writes all three values, and that write overwrites the name stored behind the page's back.
    tap(arrow(CGpsTimeSyncDrawer::zoneArea, false), arrow(CGpsTimeSyncDrawer::zoneArea, true));
    EXPECT_EQ(stored(), (Stored{1, -12600, "west"}));
    // No arrow is left pressed and no frame keeps the capture once the release is handled.
    EXPECT_EQ(drawer().zoneSelector().pressedArrow(), 0);
    EXPECT_EQ(root->captureFrame(), nullptr);
}

// Each mode has four buttons. Outside the wizard, Back and To map are on; in the wizard, Quit and
// Next are on. Help is off in both modes.
TEST_F(GpsTimeSyncPageTest, TheButtonsInBothModes) {
    struct Row {
        bool wizard;
        std::vector<std::string> labels;
        std::vector<bool> enabled;
    };
    for (const Row& row : {Row{false, {"T_ID_BACK", "T_ID_TO_MAP", "T_ID_HELP", "T_ID_APPLY"}, {true, true, false, false}},
                           Row{true, {"T_ID_QUIT", "T_ID_TO_MAP", "T_ID_HELP", "T_ID_NEXT"}, {true, false, false, true}}}) {
        SCOPED_TRACE(row.wizard ? "wizard" : "settings");
        // Each row is checked on a fresh fixture. gtest's own TearDown after the test then undoes
        // the last SetUp.
        TearDown();
        SetUp();
        open(row.wizard);
        EXPECT_EQ(host->page->wizard(), row.wizard);
        frametest::RecordingGraphContext gc;
        drawer().buttons().draw(gc);
        // A switched-off button leaves its cell empty: only the others are painted.
        std::vector<std::string> painted;
        for (size_t i = 0; i < row.labels.size(); ++i)
            if (row.enabled[i]) painted.push_back(row.labels[i]);
        EXPECT_EQ(shownTexts(parseCalls(gc.calls)), painted);
        // Label and enabled state are checked for all four cells, whether or not the cell was
        // painted.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(drawer().buttons().itemText(i).str(), row.labels[size_t(i)]) << i;
            EXPECT_EQ(drawer().buttons().isItemEnabled(i), row.enabled[size_t(i)]) << i;
        }
    }
}

TEST_F(GpsTimeSyncPageTest, OutsideTheWizardBackLeavesAndApplyAndHelpDoNothing) {
    open(false);
    // One step left first, so the stored state differs from the starting one and the test can show
    // that Back does not revert it.
    tap(arrow(CGpsTimeSyncDrawer::zoneArea, false), arrow(CGpsTimeSyncDrawer::zoneArea, false));
    const Stored before = stored();
    for (int inert : {CGpsTimeSyncDrawer::helpButton, CGpsTimeSyncDrawer::applyButton}) {
        tap(button(inert), button(inert));
        EXPECT_TRUE(pageOut->keys.empty()) << inert;
    }
    // A press on Back released on To map does nothing either.
    tap(button(0), button(1));
    EXPECT_TRUE(pageOut->keys.empty());
    EXPECT_TRUE(mainEvents().empty());
    tap(button(0), button(0));
    // Back posts only the settings back event and stores nothing more; the title is popped back to
    // where it was.
    EXPECT_EQ(pageOut->keys, (std::vector<std::string>{"zozodi.event.settings.back"}));
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(screen_title_depth(), depth);
    EXPECT_TRUE(mainEvents().empty());
}

TEST_F(GpsTimeSyncPageTest, InTheWizardQuitClosesAndNextStoresAndMovesOn) {
    open(true);
    // The page's own values, not yet stored.
    drawer().enabled = 1;
    // Quit posts the close-app event on the main queue and stores nothing, so enabled stays 0.
    tap(button(0), button(0));
    EXPECT_EQ(mainEvents(), (std::vector<std::string>{"zozodi.event.closeapp"}));
    EXPECT_EQ(stored().enabled, 0);
    // The page is opened again, since Quit has left it.
    open(true);
    drawer().enabled = 1;
    // Next stores the page's values, including the 1 written straight into the drawer, and posts
    // next_dlg on the root queue.
    tap(button(3), button(3));
    EXPECT_EQ(pageOut->keys, (std::vector<std::string>{"zozodi.event.next_dlg"}));
    EXPECT_EQ(stored(), (Stored{1, 14400, "home"}));
}

TEST_F(GpsTimeSyncPageTest, LayoutAndHitTest) {
    open(false);
    // The margin m is 2% of the height, 1.44 units. The caption is 6.48 high and the bar 8.64 high
    // at the bottom. The enable row takes the right 45%: x = 127 − 57.15 = 69.85, y = 6.48 + 1.44
    // = 7.92, height 10.8. The zone row starts at 7.92 + 10.8 + 1.44 = 20.16.
    const float w = 127, h = 72, m = 0.02f * h;
    const CRectF enable{w - 0.45f * w, 0.09f * h + m, 0.45f * w, 0.15f * h};
    EXPECT_EQ(drawer().area(0), (CRectF{0, 0, w, 0.09f * h}));
    EXPECT_EQ(drawer().area(1), (CRectF{0, h - 0.12f * h, w, 0.12f * h}));
    EXPECT_EQ(drawer().area(2), enable);
    EXPECT_EQ(drawer().area(3), (CRectF{0, enable.y + enable.height + m, w, 0.15f * h}));
    const CRectF zone = drawer().area(3);
    const struct {
        const char* what;
        CPointF p;
        int32_t area;
    } cases[] = {
        {"enable row's left edge", {enable.x, enable.y + 1}, 2},
        {"enable row's top edge", {enable.x + 1, enable.y}, -1},
        {"left of the enable row", {enable.x - 0.01f, enable.y + 1}, -1},
        {"enable row's right edge", {enable.x + enable.width, enable.y + 1}, -1},
        {"time-zone row's left edge", {0, zone.y + 1}, 3},
        {"time-zone row's top edge", {1, zone.y}, -1},
        {"caption", {1, 1}, 0},
        {"caption's top edge", {1, 0}, -1},
        {"bar", {1, h - 1}, 1},
        {"between the rows and the bar", {1, zone.y + zone.height + 1}, -1},
    };
    // The hit test counts a left edge as inside, and a top or right edge as outside. A point in no
    // area gives −1.
    for (const auto& c : cases) EXPECT_EQ(drawer().hitTest(c.p), c.area) << c.what;
}

// Values are compared by their low byte, a value with no match leaves the selection as it was, and
// setSelection wraps with three items (3 gives 0, −1 gives 2).
TEST(TextIdSelector, ValuesByTheLowByteWrapAndLabelsInTheCurrentLanguage) {
    CTextIdSelector s;
    // With no items at all, −1 is returned.
    EXPECT_EQ(s.selectValue(1), -1) << "no items";
    s.addItem("T_ID_YES", 1);
    s.addItem("T_ID_NO", 0);
    s.addItem("T_ID_MAYBE", 255);
    EXPECT_EQ(s.selection(), 0);
    // 0x100 & 0xFF is 0, which is the value of T_ID_NO at index 1.
    EXPECT_EQ(s.selectValue(0x100), 1) << "0x100's low byte is 0";
    EXPECT_EQ(s.selectValue(-1), 2) << "-1's low byte is 255";
    EXPECT_EQ(s.selectValue(7), 2) << "unknown: unchanged";
    EXPECT_EQ(s.setSelection(3), 0);
    EXPECT_EQ(s.setSelection(-1), 2);
    // Labels in the language current at each paint.
    auto shown = [&] {
        frametest::RecordingGraphContext gc;
        s.setSelection(0);
        s.draw({0, 0, 60, 10}, gc, false);
        return shownTexts(parseCalls(gc.calls));
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"T_ID_YES"}));
    navtest::TempDir tmp;
    navtest::AppDirectoryGuard folder(tmp.str());
    tmp.write("langres/en.lang", R"({"Usage": "UI language", "Locale id": "en_US", "Language name": "English",
        "Strings": {"T_ID_YES": "Yes"}})");
    // Re-initialising the string manager after the language file is written makes the next paint
    // look the id up and draw "Yes" instead of the raw id.
    CStrResMgr::instance().init(CPath("strres.db"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Yes"}));
    // The language folder is removed and the strings loaded again, so the tests that follow draw
    // raw ids once more.
    std::filesystem::remove_all(tmp.path() / "langres");
    CStrResMgr::instance().init(CPath("strres.db"));
}

// Matching is on exact bytes, so case, a trailing space and a non-ASCII letter all count. An
// unmatched or empty text returns the current index, 2.
TEST(SpinSelector, SelectTextByteForByte) {
    CSpinSelector s;
    for (const char* label : {"UTC+1", "utc+1", "UTC+1 ", "Zürich"}) s.addItem(CString(label), 0);
    s.setSelection(2);
    EXPECT_EQ(s.selectText(CString("utc+1")), 1);
    EXPECT_EQ(s.selectText(CString("Zürich")), 3);
    EXPECT_EQ(s.selectText(CString("UTC+1 ")), 2);
    EXPECT_EQ(s.selectText(CString("UTC+2")), 2) << "no match: unchanged";
    EXPECT_EQ(s.selectText(CString("")), 2);
}

// The state's class carries the same name as the voice-guidance set, yet lookup by that name gives
// another class. The state can only be made through its own classInfo, and is then destroyed
// through the same class.
TEST(GpsTimeSyncRegistry, TheVoiceSetNameNeverFindsTheTimeSyncState) {
    const CClassInfo* byName = findClass("zozodi.state.settings.voiceguidanceset");
    EXPECT_NE(byName, &CGpsTimeSyncState::classInfo());
    EXPECT_STREQ(CGpsTimeSyncState::classInfo().name, "zozodi.state.settings.voiceguidanceset");
    CObject* made = CGpsTimeSyncState::classInfo().createInstance();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getClass(), &CGpsTimeSyncState::classInfo());
    EXPECT_TRUE(queryAs<CFrameState>(made));
    destroyInstance(made->getClass(), made);
    EXPECT_STREQ(findClass("zozodi.drawer.settings.gpstimesync")->name, "zozodi.drawer.settings.gpstimesync");
    EXPECT_STREQ(findClass("zozodi.event.settings.gpstimesync")->name, "zozodi.event.settings.gpstimesync");
}

}  // namespace
}  // namespace locationtest
