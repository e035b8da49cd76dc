// The quit dialog: the button under the release decides, Yes closes the
// program once through the closing state, No leaves the dialog; the
// question and the closing message as pictures; and screenshots taken
// within one second never replace one another.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "framework/recording_graph_context.h"
#include "graphics/support/test_surfaces.h"
#include "platform/window.h"
#include "settings/page_fixture.h"
#include "settings/settings_test_support.h"
#include "zozodi/base/CDateTime.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/ScreenRoots.h"
#include "zozodi/framework/ShellState.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/settings/CLoaderDrawer.h"
#include "zozodi/settings/CQuitDialog.h"
#include "zozodi/settings/SettingsEvents.h"

namespace settingstest {
namespace {

using frametest::RecordingGraphContext;

// Centre of a rectangle, so that a tap lands inside a button or cell whatever its size; for
// example (40, 24, 80, 48) gives (80, 48).
CPointF centreOf(const CRectF& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Each test starts here on the quit question. The fixture builds the quit root by its registered
// name, gives it the quit machine, adds and enters it, and paints once, so the button rectangles
// exist before any tap.
class QuitDialog : public PageTest {
protected:
    // The logical screen that every draw and hit test uses; the reference images render this same
    // 160 by 96 area onto a 320 by 192 surface.
    static constexpr CRectF kScreen{0, 0, 160, 96};

    void SetUp() override {
        PageTest::SetUp();
        app = std::make_unique<ScopedTestApp>(kScreen);
        assignCast(root, BuildByName("zozodi.root.quit"));
        ASSERT_TRUE(root);
        root->setRect(kScreen);
        assignCast(machine, createFSM(findClass("zozodi.fsm.quit")));
        ASSERT_TRUE(machine);
        // The fixture keeps its own reference to the machine so that state() and the drawer
        // lookups can reach it; the root gets another.
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        app->app().addRoot(root);
        app->app().enterRoot(&CQuitRoot::classInfo(), CRefPtr<CEvent>());
        // Only quit events on the root's queue are recorded; the root changes the dialog causes
        // are read from the application instead.
        quits->listenTo(root->queue(), {&CQuitEvent::classInfo()});
        // The drawer is reached through the machine's current state, so this assert also proves
        // that the machine starts on the question; the fixture does not own the pointer.
        question = queryAs<CQuitQuestionDrawer>(machine->currentFrameState()->getStateDrawer().get());
        ASSERT_NE(question, nullptr);
        // Without this paint yesButton() and noButton() would have no layout for the first taps.
        paint();
    }
    void TearDown() override {
        // The root and the machine are released before the application that holds the root, and
        // all three before the base fixture ends.
        root.reset();
        machine.reset();
        app.reset();
        PageTest::TearDown();
    }
    void paint() {
        RecordingGraphContext gc;
        root->draw(gc, kScreen);
    }
    // A whole tap: a press (code 1) at down and a release (code 2) at up, each expected to be
    // taken, then a dispatch so that whatever the release posted is handled before the test checks
    // it.
    void tap(CPointF down, CPointF up) {
        EXPECT_TRUE(root->dispatchMouse(1, down));
        EXPECT_TRUE(root->dispatchMouse(2, up));
        root->queue().dispatch();
    }
    // The current state's registered class name, which the tests compare as text.
    const char* state() const { return machine->currentState()->getClass()->name; }

    std::unique_ptr<ScopedTestApp> app;
    CRefPtr<CRootFrame> root;
    CRefPtr<CQuitFSM> machine;
    CQuitQuestionDrawer* question = nullptr;
    // Made with the fixture so that SetUp can subscribe it; take() hands back what was recorded so
    // far, and later checks rely on it starting empty.
    CRefPtr<EventRecorder> quits{new EventRecorder()};
};

TEST_F(QuitDialog, TheButtonUnderTheReleaseDecides) {
    const CPointF yes = centreOf(question->yesButton()), no = centreOf(question->noButton());
    // Yes pressed, released on No: No wins and the dialog is left.
    ASSERT_TRUE(root->dispatchMouse(1, yes));
    // While the stylus is down only the pressed mark moves; the release on No clears it to none,
    // and the dialog acts on No.
    EXPECT_EQ(question->pressed(), CQuitQuestionDrawer::yes);
    ASSERT_TRUE(root->dispatchMouse(2, no));
    EXPECT_EQ(question->pressed(), CQuitQuestionDrawer::none);
    root->queue().dispatch();
    EXPECT_TRUE(quits->take().empty());
    // No posts no quit event; it asks the application to leave the root.
    EXPECT_EQ(app->takeActions(), (std::vector<int32_t>{CChangeRootEvent::leave}));
    // A press outside both, released outside: nothing but a repaint.
    tap({2, 2}, {3, 3});
    EXPECT_TRUE(quits->take().empty());
    EXPECT_TRUE(app->takeChanges().empty());
    EXPECT_STREQ(state(), "zozodi.frame.state.quite.question");
}

TEST_F(QuitDialog, YesClosesOnceThroughTheClosingState) {
    // Pressed outside, released on Yes: quits.
    tap({2, 2}, centreOf(question->yesButton()));
    ASSERT_EQ(quits->events.size(), 1u);
    // The posted event is compared by pointer with the instance that quit_event() returns.
    EXPECT_EQ(quits->events[0].get(), quit_event().get()) << "the shared instance";
    quits->take();
    // After Yes the machine is in the closing state, whose drawer is the loader drawer, and the
    // application has closed once with no root change.
    EXPECT_STREQ(state(), "zozodi.frame.state.quite.main");
    EXPECT_TRUE(queryAs<CLoaderDrawer>(machine->currentFrameState()->getStateDrawer().get()));
    EXPECT_TRUE(app->takeChanges().empty());
    EXPECT_EQ(app->app().closes, 1);
    // Taps in the closing state post nothing.
    for (CPointF p : {centreOf(question->yesButton()), centreOf(question->noButton()), CPointF{2, 2}}) {
        root->dispatchMouse(1, p);
        root->dispatchMouse(2, p);
    }
    root->queue().dispatch();
    EXPECT_TRUE(quits->take().empty());
    // The main event queue is dispatched as well, so a second close waiting there would show up in
    // closes.
    mainEQ().dispatch();
    EXPECT_EQ(app->app().closes, 1);
    EXPECT_TRUE(app->takeChanges().empty());
    // Taken away while closing, the dialog asks again.
    root->queue().post(deactivate_root_event());
    root->queue().dispatch();
    EXPECT_STREQ(state(), "zozodi.frame.state.quite.question");
}

// Layout on the full screen: the box is half the screen, 80 by 48, centred at (40, 24), and the
// font is 6. The buttons are 2 × 6 = 12 high and sit at 24 + 36 − 6 = 54.
TEST_F(QuitDialog, TheQuestionShrinksToItsBoxAndLaysOutItsButtons) {
    RecordingGraphContext gc;
    question->draw({0, 0, 160, 96}, gc);
    // Box (40, 24, 80, 48); font 6; the buttons at y 24 + 36 - 6, 12 high.
    const CRectF yes = question->yesButton(), no = question->noButton();
    // Yes starts 80 / 14 ≈ 5.71 into the box and is 40 − 80 / 7 ≈ 28.57 wide, so one button with
    // its two margins, 28.57 + 11.43, fills exactly half the box.
    EXPECT_NEAR(yes.x, 40 + 80 / 14.0, 1e-4);
    EXPECT_NEAR(yes.y, 54, 1e-4);
    EXPECT_NEAR(yes.width, 40 - 80 / 7.0, 1e-4);
    EXPECT_NEAR(yes.height, 12, 1e-4);
    // No is placed half the box width, 40, to the right of Yes, at about 85.71.
    EXPECT_NEAR(no.x, yes.x + 40, 1e-4);
    // The question is drawn by one showText call: the translated T_ID_QUIT text followed by a
    // question mark.
    EXPECT_EQ(gc.named("showText").front(), "showText:" + text("T_ID_QUIT").str() + "?");
    // A narrow box: the font shrinks so that the question fits 0.7 of it.
    RecordingGraphContext narrow;
    question->draw({0, 0, 40, 96}, narrow);
    // The last font size set during the narrow draw is taken as the question's reduced size; the
    // buttons keep their height of twice the font, as 12 = 2 × 6 does above.
    const float fs = narrow.fontSizes.back();
    EXPECT_LT(fs, 6.0f);
    EXPECT_NEAR(question->yesButton().height, 2 * fs, 1e-4) << "the buttons follow the reduced size";
}

TEST_F(QuitDialog, ReferenceImages) {
    // The default font file is set so that the text renders as it does in the stored references.
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    graphtest::Surface565 s(320, 192, 50.8f);
    graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
    s.gc->setClipRect(kScreen);
    root->draw(*s.gc, kScreen);
    EXPECT_TRUE(graphtest::matchesReference("quit_question", s.image(), 32, 0.01));

    // The closing picture comes from a fresh progress drawer drawn on its own, without the machine
    // and without a background fill.
    graphtest::Surface565 closing(320, 192, 50.8f);
    closing.gc->setClipRect(kScreen);
    CQuitProgressDrawer progress;
    progress.draw(kScreen, *closing.gc);
    EXPECT_TRUE(graphtest::matchesReference("quit_progress", closing.image(), 32, 0.01));
}

// The screenshot's names of one second at one place.
std::string screenshotName(const CDateTime& t, CPointF p) {
    // The name MakeScreenshot is expected to write for time t and point p: the date, the time to
    // the second, then the point with six decimals, so x 37.5 becomes 37.500000.
    char name[160];
    std::snprintf(name, sizeof name, "wayfindorix_%04d-%02d-%02d_%02d%02d%02d_%.6f_%.6f.bmp", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, double(p.x), double(p.y));
    return name;
}

// Runs on the plain page fixture. A headless 64 by 48 window is set as the shell's main window so
// that MakeScreenshot has something to capture.
TEST_F(PageTest, ScreenshotsWithinOneSecondNeverReplaceOneAnother) {
    platform::Window_config config;
    config.width = 64;
    config.height = 48;
    config.kind = platform::Window_kind::headless;
    std::unique_ptr<platform::Window> window = platform::create_window(config, [](auto&, const auto&) {});
    shell_set_main_window(window.get());
    // The point is part of every name, so the files made in advance and the new shots can only
    // clash through the time.
    const CPointF at{37.5f, 55.25f};
    // Whatever second the pictures are taken in, its name is taken already.
    const std::filesystem::path shots = folder.path() / "screenshots";
    CDateTime now;
    now.setLocalNow();
    std::set<std::string> taken;
    // Names are made for one second before now up to three seconds after, with placeholder text.
    // The two shots therefore fall in a second whose name is already taken, even if the clock
    // ticks during the test.
    for (int ds = -1; ds <= 3; ++ds) {
        CDateTime t = now;
        t.addSeconds(ds);
        taken.insert(screenshotName(t, at));
        folder.write("screenshots/" + screenshotName(t, at), "earlier picture");
    }
    EXPECT_TRUE(CBaseApp::MakeScreenshot(at));
    EXPECT_TRUE(CBaseApp::MakeScreenshot(at));
    // The main window is cleared here, before the unique_ptr destroys the window at the end of the
    // test.
    shell_set_main_window(nullptr);
    size_t pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(shots)) {
        const std::string name = entry.path().filename().string();
        // A file made in advance must still hold the placeholder; any other file counts as a new
        // picture.
        if (taken.count(name)) {
            EXPECT_EQ(navtest::read_text(entry.path()), "earlier picture") << name << " was written over";
        } else {
            ++pictures;
            EXPECT_GT(std::filesystem::file_size(entry.path()), 54u) << name;
        }
    }
    // Exactly two new files: neither shot wrote over a file made in advance, and the second did
    // not write over the first.
    EXPECT_EQ(pictures, 2u);
}

}  // namespace
}  // namespace settingstest
