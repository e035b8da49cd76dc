// The main menu page: its grid for the head range and for a longer one,
// hit testing, what a tap carries out, the submenu stack with the caption
// path, suspension by a root entered from it, relabelling on a language
// change, and the page as a picture.
#include <gtest/gtest.h>

#include <vector>

#include "framework/recording_graph_context.h"
#include "graphics/support/test_surfaces.h"
#include "settings/page_fixture.h"
#include "settings/settings_test_support.h"
#include "zozodi/framework/CSettingsSubmenuEvent.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/settings/CListDrawer.h"
#include "zozodi/settings/CMainMenuScreen.h"
#include "zozodi/settings/CMenuListState.h"

namespace settingstest {
namespace {

using frametest::RecordingGraphContext;

// Returns the midpoint of a rectangle; for kScreen {0, 0, 160, 96} that is (80, 48).
CPointF centreOf(const CRectF& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Builds the real main menu root by its registered name and attaches the main menu machine to it.
// The page and drawer are then taken from the machine's current state, so each test sees the same
// objects the root draws with.
class MainMenu : public PageTest {
protected:
    static constexpr CRectF kScreen{0, 0, 160, 96};

    void SetUp() override {
        PageTest::SetUp();
        app = std::make_unique<ScopedTestApp>(kScreen);
        assignCast(root, BuildByName("zozodi.root.mainmenu"));
        ASSERT_TRUE(root);
        root->setRect(kScreen);
        CRefPtr<CFrameFSM> machine;
        assignCast(machine, createFSM(findClass("zozodi.fsm.mainmenu")));
        ASSERT_TRUE(machine);
        root->setFSM(machine);
        // page and drawer are plain pointers taken from objects the fixture reaches through root
        // and machine. TearDown resets root before anything else, so they must not be used after
        // it.
        page = queryAs<CMenuListState>(machine->currentFrameState());
        ASSERT_NE(page, nullptr);
        drawer = queryAs<CListDrawer>(page->getStateDrawer().get());
        ASSERT_NE(drawer, nullptr);
        // The root is added to the application only after its machine is set, so open() can enter
        // a root that is already complete.
        app->app().addRoot(root);
    }
    void TearDown() override {
        // The root goes first, while the application it was added to still exists; the base
        // TearDown then clears the caption path.
        root.reset();
        app.reset();
        PageTest::TearDown();
    }
    // The application makes the menu current, and it is painted.
    void open() {
        // The root is entered with an empty event, which is how the head range 1 to 8 is reached
        // in the tests below.
        app->app().enterRoot(&CMainMenuRoot::classInfo(), CRefPtr<CEvent>());
        // Tests read button rectangles and labels right after this paint.
        paint();
    }
    void paint() {
        RecordingGraphContext gc;
        root->draw(gc, kScreen);
    }
    // Code 1 is a press and code 2 a release, and both must be taken by the root. The queue is
    // then dispatched so that whatever the tap posted has run before the test checks it.
    void tap(CPointF down, CPointF up) {
        EXPECT_TRUE(root->dispatchMouse(1, down));
        EXPECT_TRUE(root->dispatchMouse(2, up));
        root->queue().dispatch();
    }
    void tap(CPointF p) { tap(p, p); }
    // The centre of a cell of the drawer's bar, by bar index such as CListDrawer::barBack.
    CPointF barItem(int index) { return centreOf(drawer->itemBar().cellRect(index)); }
    CPointF buttonCentre(size_t index) { return centreOf(drawer->buttons().at(index).getRect()); }
    // Dispatches at once, so the event's effect is visible on the next line.
    void post(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        root->queue().dispatch();
    }

    std::unique_ptr<ScopedTestApp> app;
    CRefPtr<CRootFrame> root;
    CMenuListState* page = nullptr;
    CListDrawer* drawer = nullptr;
};

// The head range is first 1, end 8, with end exclusive, so it holds seven rows. Buttons 0 to 3
// fill the left column and 4 to 6 the right, so row index i % 4 gives the vertical slot. For
// example, i = 5 lies in the right column at y = grid.y + 1 × (bh + s).
TEST_F(MainMenu, TheHeadRangeFillsFourRowsInTwoColumns) {
    open();
    EXPECT_EQ(page->first(), 1);
    EXPECT_EQ(page->end(), 8);
    const auto& buttons = drawer->buttons();
    ASSERT_EQ(buttons.size(), 7u);
    EXPECT_EQ(drawer->rows(), 4u);
    const float bh = drawer->buttonHeight(), s = drawer->spacing();
    const CRectF grid = drawer->gridArea();
    EXPECT_NEAR(s, 1.92, 1e-5);
    EXPECT_FLOAT_EQ(drawer->gridOffset(), 0);
    const char* labels[] = {"T_ID_SEARCH", "T_ID_MAPS", "T_ID_TRIP_COMPUTER", "T_ID_BOOKMARKS",
                            "T_ID_GPS",    "T_ID_SETTINGS", "T_ID_ROUTE"};
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(labels[i]);
        const CRectF r = buttons[i].getRect();
        EXPECT_EQ(buttons[i].label(), text(labels[i]));
        EXPECT_NEAR(r.x, i < 4 ? grid.x : grid.x + drawer->buttonWidth() + s, 1e-4) << "rows 1-4 left, 5-7 right";
        EXPECT_NEAR(r.y, grid.y + double(i % 4) * (bh + s), 1e-4);
        EXPECT_FLOAT_EQ(r.height, bh);
    }
    // The caption of the top level is its single title followed by one space.
    EXPECT_EQ(screen_caption(), text("T_ID_MAIN_MENU") + " ");
}

// Row 0 of this table is the head, and its submenu event (1, 8) selects rows 1 to 7. Seven buttons
// still take four rows with no offset: the first column ends exactly at the grid's bottom, and the
// second column starts again at the grid's top.
TEST_F(MainMenu, ARangeOfSevenRowsTakesFourRowsToTheGridsBottom) {
    // A table of the test's own: its head shows rows 1 to 7.
    std::vector<CMainMenuItem> table = {{"T_ID_MAIN_MENU", CMainMenuItem::sendToRoot, nullptr,
                                         CRefPtr<CEvent>(new CSettingsSubmenuEvent(1, 8))}};
    for (int i = 0; i < 7; ++i) table.push_back({"T_ID_MAPS", CMainMenuItem::enterRoot, nullptr, CRefPtr<CEvent>()});
    drawer->setItems(&table);
    open();
    ASSERT_EQ(drawer->buttons().size(), 7u);
    EXPECT_EQ(drawer->rows(), 4u);
    EXPECT_FLOAT_EQ(drawer->gridOffset(), 0);
    const CRectF grid = drawer->gridArea();
    const CRectF last = drawer->buttons()[3].getRect();
    EXPECT_NEAR(last.y + last.height, grid.y + grid.height, 1e-4) << "the fourth row ends at the grid's bottom";
    EXPECT_NEAR(drawer->buttons()[4].getRect().y, grid.y, 1e-4);

    // Hit testing: cells, gaps and the empty place below the short column.
    const float bw = drawer->buttonWidth(), bh = drawer->buttonHeight(), s = drawer->spacing();
    const struct {
        const char* what;
        CPointF p;
        int32_t index;
    } points[] = {
        {"first cell", centreOf(drawer->buttons()[0].getRect()), 0},
        {"last of the first column", centreOf(last), 3},
        {"second column", centreOf(drawer->buttons()[5].getRect()), 5},
        {"top-left corner is in", {grid.x, grid.y}, 0},
        {"gap between the columns", {grid.x + bw + s / 2, grid.y + bh / 2}, -1},
        {"gap between the rows", {grid.x + bw / 2, grid.y + bh + s / 2}, -1},
        {"below the short column", {grid.x + bw + s + bw / 2, grid.y + 3 * (bh + s) + bh / 2}, -1},
        {"left of the grid", {grid.x - 1, grid.y + bh / 2}, -1},
        {"right of both columns", {grid.x + 2 * (bw + s) + 1, grid.y + bh / 2}, -1},
    };
    for (const auto& p : points) EXPECT_EQ(drawer->hitButton(p.p), p.index) << p.what;
}

// The button under the press is carried out, not the one under the release. Search's root is
// entered and the highlight is cleared to -1 afterwards.
TEST_F(MainMenu, APressSlidToAnotherButtonCarriesOutThePressedOne) {
    open();
    // Search (row 1) pressed, released on Bookmarks: Search's root is entered.
    tap(buttonCentre(0), buttonCentre(3));
    const auto changes = app->takeChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].action, CChangeRootEvent::enter);
    EXPECT_EQ(changes[0].root, findClass("zozodi.root.address_search"));
    EXPECT_EQ(drawer->highlighted(), -1);
    // A press in the grid released on the bar does nothing.
    tap(buttonCentre(1), barItem(1));
    EXPECT_TRUE(app->takeChanges().empty());
}

// Each bar tap yields one change of root, recorded in order: To map unwinds, while About and Quit
// enter their roots. No bar item stays pressed afterwards.
TEST_F(MainMenu, TheBarLeavesGoesToTheMapOpensAboutAndQuit) {
    open();
    tap(barItem(CListDrawer::barToMap));
    tap(barItem(CListDrawer::barAbout));
    tap(barItem(CListDrawer::barQuit));
    const auto changes = app->takeChanges();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].action, CChangeRootEvent::unwind);
    EXPECT_EQ(changes[1].action, CChangeRootEvent::enter);
    EXPECT_EQ(changes[1].root, findClass("zozodi.root.about"));
    EXPECT_EQ(changes[2].action, CChangeRootEvent::enter);
    EXPECT_EQ(changes[2].root, findClass("zozodi.root.quit"));
    EXPECT_EQ(drawer->itemBar().pressedIndex(), -1);
    // Back at the top level unwinds to the map, as To map does.
    tap(barItem(CListDrawer::barBack));
    EXPECT_EQ(app->takeActions(), (std::vector<int32_t>{CChangeRootEvent::unwind}));
}

// Row 0 is the head, whose range (1, 3) holds rows 1 and 2. Row 1 opens rows 3 and 4. Tapping
// button 0, which is row 1, moves the range to 3 to 5, makes row 1 current and pushes the previous
// current row 0 onto the row stack.
TEST_F(MainMenu, SubmenusStackTheirCaptionsAndBackClimbsThem) {
    // Row 1 opens a submenu of rows 3 and 4; rows 2 to 4 enter nothing.
    std::vector<CMainMenuItem> table = {
        {"T_ID_MAIN_MENU", CMainMenuItem::sendToRoot, nullptr, CRefPtr<CEvent>(new CSettingsSubmenuEvent(1, 3))},
        {"T_ID_SETTINGS", CMainMenuItem::sendToRoot, nullptr, CRefPtr<CEvent>(new CSettingsSubmenuEvent(3, 5))},
        {"T_ID_MAPS", CMainMenuItem::enterRoot, nullptr, CRefPtr<CEvent>()},
        {"T_ID_GPS", CMainMenuItem::enterRoot, nullptr, CRefPtr<CEvent>()},
        {"T_ID_SEARCH", CMainMenuItem::enterRoot, nullptr, CRefPtr<CEvent>()},
    };
    drawer->setItems(&table);
    open();
    ASSERT_EQ(drawer->buttons().size(), 2u);
    tap(buttonCentre(0));
    EXPECT_EQ(page->first(), 3);
    EXPECT_EQ(page->end(), 5);
    EXPECT_EQ(page->currentRow(), 1);
    EXPECT_EQ(page->rowStack(), (std::vector<int32_t>{0}));
    // After the tap the buttons show the submenu only once the page is painted again.
    paint();
    ASSERT_EQ(drawer->buttons().size(), 2u);
    EXPECT_EQ(drawer->buttons()[0].label(), text("T_ID_GPS"));
    // The caption is built once and then reused.
    const CString caption = text("T_ID_MAIN_MENU") + " / " + text("T_ID_SETTINGS") + " ";
    // The caption is not cached until it is first asked for; the second call returns the same text
    // from the cache.
    EXPECT_FALSE(screen_caption_cached());
    EXPECT_EQ(screen_caption(), caption);
    EXPECT_TRUE(screen_caption_cached());
    EXPECT_EQ(screen_caption(), caption);

    // Back pops one level, restoring range 1 to 3 and current row 0, and changes no root. A second
    // Back, now at the top, unwinds.
    tap(barItem(CListDrawer::barBack));
    EXPECT_EQ(page->first(), 1);
    EXPECT_EQ(page->end(), 3);
    EXPECT_EQ(page->currentRow(), 0);
    EXPECT_TRUE(page->rowStack().empty());
    EXPECT_EQ(screen_caption(), text("T_ID_MAIN_MENU") + " ");
    EXPECT_TRUE(app->takeChanges().empty());
    tap(barItem(CListDrawer::barBack));
    EXPECT_EQ(app->takeActions(), (std::vector<int32_t>{CChangeRootEvent::unwind}));
}

// Both suspension and deactivation empty the range to 0..0, clear the row stack and the whole
// caption path, including a deeper title pushed just before. Resume brings back the head range and
// its caption.
TEST_F(MainMenu, SuspendAndDeactivationResetThePageAndResumeShowsTheHeadAgain) {
    open();
    // A look that buttons built anew would not have.
    drawer->setHighlighted(2);
    for (const CRefPtr<CEvent>& away : {suspend_root_activity_event(), deactivate_root_event()}) {
        SCOPED_TRACE(away->getClass()->name);
        push_screen_title("T_ID_BACK");  // a deeper title, cleared too
        post(away);
        EXPECT_EQ(screen_title_depth(), 0u) << "the caption path is cleared";
        EXPECT_EQ(page->first(), 0);
        EXPECT_EQ(page->end(), 0);
        EXPECT_TRUE(page->rowStack().empty());
        post(resume_root_activity_event());
        EXPECT_EQ(page->first(), 1);
        EXPECT_EQ(page->end(), 8);
        EXPECT_EQ(screen_caption(), text("T_ID_MAIN_MENU") + " ");
        paint();
        ASSERT_EQ(drawer->buttons().size(), 7u);
        EXPECT_TRUE(drawer->buttons()[2].isPressed()) << "the same buttons, not rebuilt";
    }
}

// Switching language relabels the existing buttons with no repaint. The label matches the Russian
// text and no longer the English word.
TEST_F(MainMenu, ALanguageChangeRelabelsTheButtonsAtOnce) {
    open();
    EXPECT_EQ(drawer->buttons()[5].label(), text("T_ID_SETTINGS"));
    useLanguage("ru_RU");
    EXPECT_EQ(drawer->buttons()[5].label(), text("T_ID_SETTINGS"));
    EXPECT_NE(drawer->buttons()[5].label().str(), "Settings");
}

TEST_F(MainMenu, ReferenceImage) {
    // The font is set before open(), so the layout and the painted text both use it.
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    open();
    // 320 x 192 pixels at 50.8 dpi: two pixels a millimetre.
    graphtest::Surface565 s(320, 192, 50.8f);
    graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
    // Drawing is clipped to the screen rectangle on top of the filled background.
    s.gc->setClipRect(kScreen);
    root->draw(*s.gc, kScreen);
    EXPECT_TRUE(graphtest::matchesReference("main_menu", s.image(), 32, 0.01));
}

}  // namespace
}  // namespace settingstest
