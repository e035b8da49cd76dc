// The main settings page in a machine of the test's own: the level
// controls' taps and drags, the switches, the buttons and the bar, what is
// stored when, and what leaving asks of the map.
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/support/test_surfaces.h"
#include "navcore/store2/map_host.h"
#include "settings/page_machine.h"
#include "zozodi/framework/CSettingsSubmenuEvent.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/mapscreen/CHazeDrawer.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/NavViewSettings.h"
#include "zozodi/online/JamSettingsEvents.h"
#include "zozodi/settings/CSettingsMainPage.h"
#include "zozodi/settings/SettingsEvents.h"

namespace settingstest {
namespace {

// Fixture with one main-settings page and its drawer, built into the base class's machine. It adds
// a recorder for the jams and open-list events the page posts on the root's queue. The map under
// the haze exists only where putMapUnderHaze is called.
class MainPage : public PageMachineTest {
protected:
    void SetUp() override {
        PageMachineTest::SetUp();
        // The page and drawer are created here and handed to build(), which places them in
        // PageMachineTest's machine.
        page = new CSettingsMainState();
        drawer = new CSettingsMainDrawer();
        build(page, drawer);
        // Only these two event classes are recorded, so the bar test can read back the jams and
        // open-list posts by name.
        events->listenTo(root->queue(), {&CJamSettingsEvent::classInfo(), &CSettingsOpenListEvent::classInfo()});
    }
    void TearDown() override {
        PageMachineTest::TearDown();
        // The map is released after the base teardown. The opened-map flag goes back to 0 only if
        // this test was the one that raised it.
        map.reset();
        if (mapFlagSet) navcore::exchange_map_opened(0);
    }
    // The page open with these settings, painted once.
    void open() {
        activate();
        paint();
    }
    // A map under the page's haze whose render requests are counted.
    void putMapUnderHaze() {
        // The exchange gives the flag's previous value; 0 means this call raised it, so TearDown
        // must lower it again.
        mapFlagSet = navcore::exchange_map_opened(1) == 0;
        map.reset(new CNavcoreDrawer());
        map->view().mapOpen = [] { return false; };  // wake-ups counted, nothing rendered
        // The drawer gets the map-opened dataset event before it goes under the haze, so it is set
        // up as for an opened map when the leaving test reads its wake count.
        map->onMapDatasetEvent(CNavcoreDrawer::MapOpened);
        CRefPtr<CHazeDrawer> haze(new CHazeDrawer());
        // The haze takes the map as its background and becomes the root's drawer. The fixture's
        // map pointer keeps the map reachable for reading the wake count.
        haze->setBackground(CRefPtr<CDrawer>(map.get()));
        root->setDrawer(CRefPtr<CDrawer>(haze.get()));
    }
    // A point 5 in from the left edge of area 0, the column these tests press and drag as the
    // volume control, at height y.
    CPointF onVolumeAt(float y) const { return {drawer->area(0).x + 5, y}; }

    CSettingsMainState* page = nullptr;
    CSettingsMainDrawer* drawer = nullptr;
    CRefPtr<EventRecorder> events{new EventRecorder()};
    CRefPtr<CNavcoreDrawer> map;
    bool mapFlagSet = false;
};

TEST_F(MainPage, VolumeStrokesAsATable) {
    // The volume control's ladder: from 24.06 for 45 mm (the page is 96 high).
    const float mid = 50;
    const struct {
        const char* what;
        int before;
        bool soundOff;
        std::vector<float> moves;  // y of each move
        float release;
        int shown, stored;
    } strokes[] = {
        {"a drag of 30 up from 100", 100, false, {40, 20}, 20, 130, 130},
        {"the top clamps", 250, false, {mid - 30}, mid - 30, 255, 255},
        {"the bottom clamps", 10, false, {mid + 15}, mid + 15, 0, 0},
        {"short of the threshold: the level under the release", 100, false, {mid - 5}, 24.06f, 255, 255},
        {"a tap at the ladder's bottom", 100, false, {}, 69.06f, 0, 0},
    };
    // Each row opens the page afresh, presses at y = 50, moves through the listed y values and
    // releases. For example, the first row goes 50 → 40 → 20, which is 30 up, so 100 becomes 130,
    // both shown and stored. The clamping rows take 250 + 30 to 255 and 10 − 15 to 0. A move of 5
    // stays under the drag threshold, so the release acts as a tap and sets the level under it:
    // 24.06 is the ladder's top (255) and 69.06, 45 below it, is its bottom (0).
    for (const auto& s : strokes) {
        SCOPED_TRACE(s.what);
        settings->setVolume(s.before);
        settings->setSoundOff(s.soundOff);
        open();
        std::vector<CPointF> moves;
        for (float y : s.moves) moves.push_back(onVolumeAt(y));
        root->dispatchMouse(1, onVolumeAt(mid));
        for (CPointF p : moves) root->dispatchMouse(3, p);
        // Before the release, the stored volume must still be the starting one. The tap row has no
        // moves and is not checked here.
        if (!moves.empty() && s.moves.back() != 24.06f && s.shown != 0) {
            EXPECT_EQ(settings->getVolume(), s.before) << "nothing stored while dragging";
        }
        root->dispatchMouse(2, onVolumeAt(s.release));
        EXPECT_EQ(drawer->m_Volume.m_Level, s.shown);
        EXPECT_EQ(settings->getVolume(), s.stored);
        // Deactivating after each row closes the page, so the next row's open() starts from that
        // row's own settings.
        deactivate();
    }
}

// With the sound off the volume button is disabled. Pressing the level switches the sound on at
// the press itself, and the button is then enabled and relabelled.
TEST_F(MainPage, APressWithTheSoundOffSwitchesItOnAtOnce) {
    settings->setVolume(100);
    settings->setSoundOff(1);
    open();
    EXPECT_FALSE(drawer->m_Volume.m_bButtonEnabled);
    root->dispatchMouse(1, onVolumeAt(50));
    EXPECT_EQ(settings->getSoundOff(), 0) << "on at the press, before any level";
    EXPECT_TRUE(drawer->m_Volume.m_bButtonEnabled);
    EXPECT_EQ(drawer->m_Volume.m_ButtonText, text("T_ID_SOUND_ON"));
    root->dispatchMouse(2, onVolumeAt(50));
    // The sound button switches it off again.
    tap(centreOf(drawer->m_Volume.m_ButtonRect));
    EXPECT_EQ(settings->getSoundOff(), 1);
    EXPECT_EQ(drawer->m_Volume.m_ButtonText, text("T_ID_SOUND_OFF"));
}

// A stored mode of 7 is outside 0–2, yet it shows the automatic label. From there the first tap
// goes to day (0), then night and auto, and wraps back to day; the label follows after each
// repaint.
TEST_F(MainPage, DayNightCyclesAndAnUnknownModeShowsAutomatic) {
    settings->setDayNightMode(7);
    open();
    EXPECT_EQ(drawer->m_DayNight.label(), text("T_ID_AUTO_MODE"));
    const struct {
        int mode;
        const char* label;
    } cycle[] = {{0, "T_ID_DAY_MODE"}, {1, "T_ID_NIGHT_MODE"}, {2, "T_ID_AUTO_MODE"}, {0, "T_ID_DAY_MODE"}};
    for (const auto& step : cycle) {
        tap(centreOf(drawer->area(CSettingsMainDrawer::dayNightArea)));
        EXPECT_EQ(settings->getDayNightMode(), step.mode);
        paint();
        EXPECT_EQ(drawer->m_DayNight.label(), text(step.label));
    }
}

TEST_F(MainPage, TheViewSwitchAndThePerspectiveLevel) {
    settings->setView3D(2);
    open();
    tap(centreOf(drawer->m_Perspective.m_ButtonRect));
    EXPECT_EQ(settings->getView3D(), 0) << "2 is past the last mode: back to 2D";
    EXPECT_EQ(drawer->m_Perspective.m_ButtonText, text("T_ID_2D"));
    EXPECT_FALSE(drawer->m_Perspective.m_bButtonEnabled);
    // A press on the level in 2D goes to 3D at once.
    const CRectF level = drawer->area(CSettingsMainDrawer::perspectiveArea);
    // 0.1875 of the level area's height down from its top is the ladder's top, where the release
    // stores 255. A further 0.625 down is its bottom, where a tap stores 0.
    root->dispatchMouse(1, {level.x + 3, level.y + 0.1875f * level.height});
    EXPECT_EQ(settings->getView3D(), 1);
    root->dispatchMouse(2, {level.x + 3, level.y + 0.1875f * level.height});
    EXPECT_EQ(settings->getPerspectiveAngle(), 255);
    // perspective_angle maps the stored 0–255 level onto an angle: 0 gives 0.15707963 and 255
    // gives 1.2566371. The result is the same whether read through the settings or from the raw
    // level.
    EXPECT_NEAR(perspective_angle(*settings), 1.2566371, 1e-6);
    tap({level.x + 3, level.y + (0.1875f + 0.625f) * level.height});
    EXPECT_EQ(settings->getPerspectiveAngle(), 0);
    EXPECT_NEAR(perspective_angle(*settings), 0.15707963, 1e-6);
    EXPECT_NEAR(perspective_angle_of(0), 0.15707963, 1e-6);
    EXPECT_NEAR(perspective_angle_of(255), 1.2566371, 1e-6);
    // Switching the view and moving the angle both leave the page reporting a map change.
    EXPECT_TRUE(page->mapChanged());
}

TEST_F(MainPage, ButtonsAndBarPostWhereTheyLead) {
    open();
    // The jams area and the bar's extra cell post events instead of acting directly. take()
    // returns the events' class names in order and empties the recorder.
    tap(centreOf(drawer->area(CSettingsMainDrawer::jamsArea)));
    tap(centreOf(drawer->m_ItemBar.cellRect(CSettingsMainDrawer::barExtra)));
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.settings.jams", "zozodi.event.settings.openlist"}));
    ASSERT_EQ(events->events.size(), 0u);
    // Help, Back and To-map act through the app instead. Help does nothing, Back asks to leave the
    // root and To-map asks to unwind, and none of them posts a recorded event.
    tap(centreOf(drawer->m_ItemBar.cellRect(CSettingsMainDrawer::barHelp)));
    tap(centreOf(drawer->m_ItemBar.cellRect(CSettingsMainDrawer::barBack)));
    tap(centreOf(drawer->m_ItemBar.cellRect(CSettingsMainDrawer::barToMap)));
    EXPECT_EQ(app->takeActions(), (std::vector<int32_t>{CChangeRootEvent::leave, CChangeRootEvent::unwind}))
        << "Help is disabled";
    EXPECT_TRUE(events->take().empty());
    // After the taps, no bar cell is left pressed.
    EXPECT_EQ(drawer->m_ItemBar.pressedIndex(), -1);
}

TEST_F(MainPage, LeavingAfterAChangeAsksTheMapForOneRenderAndWithoutOneWritesNothing) {
    putMapUnderHaze();
    // Saving first gives the file content to compare against, so an unchanged visit can be shown
    // to write nothing.
    ASSERT_TRUE(profile->saveAll()) << "the profile row, as a program that ran once has it";
    const std::string stored = navtest::read_text(folder.path() / "settings.db");
    open();
    // The wake count is read after opening, so only what leaving does is counted.
    const uint64_t before = map->view().wakeCount();
    deactivate();
    EXPECT_EQ(map->view().wakeCount(), before) << "nothing changed: no render";
    EXPECT_EQ(navtest::read_text(folder.path() / "settings.db"), stored) << "nothing changed: nothing written";
    EXPECT_EQ(screen_title_depth(), 0u) << "the caption popped";

    // On the second visit, toggling the view is a change. Leaving then wakes the map once and
    // stores the view, which a fresh MainSettings read from the profile sees.
    open();
    EXPECT_EQ(screen_caption(), text("T_ID_SETTINGS") + " ");
    tap(centreOf(drawer->m_Perspective.m_ButtonRect));
    deactivate();
    EXPECT_EQ(map->view().wakeCount(), before + 1);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "settings.db"));
    MainSettings reread(*profile);
    EXPECT_EQ(reread.getView3D(), settings->getView3D());
}

TEST_F(MainPage, LeavingDuringADragEndsItFirstAndKeepsTheLevelShown) {
    settings->setVolume(100);
    open();
    // Press at 50 and move to 30, which is 20 up: the shown level goes 100 → 120 while the stored
    // one stays 100.
    root->dispatchMouse(1, onVolumeAt(50));
    root->dispatchMouse(3, onVolumeAt(30));
    EXPECT_EQ(drawer->m_Volume.m_Level, 120);
    // Leaving mid-drag ends the drag first: the pointer capture and the active control are
    // released without committing the dragged level.
    deactivate();
    EXPECT_FALSE(root->captureFrame()) << "the pointer is free";
    EXPECT_EQ(drawer->activeControl(), -1);
    EXPECT_EQ(drawer->m_Volume.m_Level, 120) << "shown as dragged";
    EXPECT_EQ(settings->getVolume(), 100) << "but not stored";
    // The release that comes late finds no capture.
    EXPECT_FALSE(root->dispatchMouse(2, onVolumeAt(30)));
    EXPECT_EQ(settings->getVolume(), 100);
}

// The default font is set before painting so the text is drawn the same way as in the reference.
// Volume, brightness and angle are fixed before opening so the painted levels do not vary.
TEST_F(MainPage, ReferenceImage) {
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    settings->setVolume(180);
    settings->setBrightness(150);
    settings->setPerspectiveAngle(198);
    open();
    graphtest::Surface565 s(320, 192, 50.8f);
    // The background fill and the clip to the whole screen are set before the root draws, so the
    // comparison sees the page over a fixed backdrop.
    graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
    s.gc->setClipRect(kScreen);
    root->draw(*s.gc, kScreen);
    EXPECT_TRUE(graphtest::matchesReference("settings_main", s.image(), 32, 0.01));
}

}  // namespace
}  // namespace settingstest
