// The screen size page over a screen of the test's own: the steps and their
// limits, what its bar buttons store in the wizard and in the settings, the
// value text and the ruler.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/recording_graph_context.h"
#include "graphics/support/test_surfaces.h"
#include "settings/page_machine.h"
#include "zozodi/framework/CDeviceInfo.h"
#include "zozodi/settings/CLoaderFSM.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/settings/CScreenSizePage.h"
#include "zozodi/settings/SettingsEvents.h"

namespace settingstest {
namespace {

// The screen: a diagonal and a density the page sees and sets.
struct TestScreen {
    // Static members, so that the capture-free lambdas below can read and record them; SetUp
    // resets them because every test shares them.
    static inline float diagonal = 4.3f;
    static inline float dpi = 100.0f;
    // Every density pair the page sets on the screen, in order.
    static inline std::vector<std::pair<float, float>> set;
};
// The screen the page sees: its diagonal, two density readers that both return dpi, and a setter
// that records the pair it is given.
const ScreenDensityAccess kTestScreen{[] { return TestScreen::diagonal; }, [] { return TestScreen::dpi; },
                                      [] { return TestScreen::dpi; },
                                      [](float x, float y) { TestScreen::set.emplace_back(x, y); }};

class ScreenSizePage : public PageMachineTest {
protected:
    void SetUp() override {
        PageMachineTest::SetUp();
        CProfile::instance().Init(CPath("device.db"));
        // In these tests −1 stands for no stored density; the wizard test checks that quitting
        // puts it back.
        CDeviceInfo::instance().setDpi(-1.0f, -1.0f);
        TestScreen::diagonal = 4.3f;
        TestScreen::dpi = 100.0f;
        TestScreen::set.clear();
        // From here on the page reads and sets this test screen.
        set_settings_page_screen(&kTestScreen);
    }
    void TearDown() override {
        PageMachineTest::TearDown();
        set_settings_page_screen(nullptr);
    }
    // The page as the settings screen (value 0) or the wizard (1) opens it.
    void open(int32_t firstRun) {
        page = new CScreenSizeState();
        drawer = new CScreenSizeDrawer();
        build(page, drawer, {&CScreenSizeOpenEvent::classInfo()});
        // The recorder listens before the activation and the opening event, so anything posted
        // while opening would be recorded; the wizard test expects nothing.
        events->listenTo(root->queue(), {&CSettingsBackEvent::classInfo(), &CSettingsApplyEvent::classInfo(),
                                         &CNextDlgEvent::classInfo()});
        activate();
        CRefPtr<CScreenSizeOpenEvent> opening(new CScreenSizeOpenEvent());
        // m_Value carries firstRun: 0 for the settings screen, 1 for the wizard.
        opening->m_Value = firstRun;
        post(CRefPtr<CEvent>(opening.get()));
        paint();
    }
    void press(int32_t rect) { tap(centreOf(drawer->rect(rect))); }
    // Returns the diagonals the page handed to the application since the last call and empties
    // that list by swapping; the pending root changes are taken and dropped as well.
    std::vector<float> posted() {
        app->takeChanges();
        std::vector<float> out;
        out.swap(app->app().diagonals);
        return out;
    }

    CScreenSizeState* page = nullptr;
    CScreenSizeDrawer* drawer = nullptr;
    CRefPtr<EventRecorder> events{new EventRecorder()};
};

// Each row gives a starting diagonal, the arrow pressed and the diagonals posted. By the rows,
// small steps of 0.1 run while the start is inside 1.8 to 52.0 (1.85 gives 1.75, 51.95 gives
// 52.05) and stop at 1.8 or 52.0 themselves. Big steps of 1.0 run only when the result stays
// within the range: 2.8 gives 1.8, 2.7 gives nothing.
TEST_F(ScreenSizePage, StepsAndTheirLimitsAsATable) {
    open(0);
    const struct {
        float diagonal;
        int32_t arrow;
        std::vector<float> posted;
    } rows[] = {
        {1.85f, CScreenSizeDrawer::stepDown, {1.75f}}, {1.8f, CScreenSizeDrawer::stepDown, {}},
        {2.7f, CScreenSizeDrawer::bigDown, {}},        {2.8f, CScreenSizeDrawer::bigDown, {1.8f}},
        {51.95f, CScreenSizeDrawer::stepUp, {52.05f}}, {51.0f, CScreenSizeDrawer::bigUp, {52.0f}},
        {51.1f, CScreenSizeDrawer::bigUp, {}},         {52.0f, CScreenSizeDrawer::stepUp, {}},
    };
    for (const auto& row : rows) {
        TestScreen::diagonal = row.diagonal;
        // Each row sets the diagonal the page reads before its press.
        press(row.arrow);
        const std::vector<float> got = posted();
        ASSERT_EQ(got.size(), row.posted.size()) << row.diagonal << " arrow " << row.arrow;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], row.posted[i], 1e-4) << row.diagonal;
    }
    // A release away from where the stylus went down does nothing.
    TestScreen::diagonal = 4.0f;
    // Pressed on step up and released on step down: nothing is posted, and the pressed mark goes
    // back to −1.
    stroke(centreOf(drawer->rect(CScreenSizeDrawer::stepUp)), {}, centreOf(drawer->rect(CScreenSizeDrawer::stepDown)));
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(drawer->pressed(), -1);
}

TEST_F(ScreenSizePage, ApplyInTheSettingsAsksOnlyAfterAChangeAndDecliningRestores) {
    open(0);
    // The stored densities are 120 and 121, unlike the screen's 100, so a restore can be told
    // apart from the current values.
    CDeviceInfo::instance().setDpi(120.0f, 121.0f);
    TestScreen::diagonal = 4.31f;  // within 0.01 of the entry
    tap(centreOf(drawer->rightButtonRect()));
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.settings.back"}));

    TestScreen::diagonal = 5.0f;
    // After a real change to 5.0, Apply asks for confirmation through an apply event that carries
    // a callback.
    tap(centreOf(drawer->rightButtonRect()));
    ASSERT_EQ(events->events.size(), 1u);
    const CRefPtr<CEvent> asked = events->events[0];
    auto* apply = queryAs<CSettingsApplyEvent>(asked.get());
    ASSERT_TRUE(apply && apply->m_Callback);
    events->take();
    // Declined: the stored 120 and 121 are set on the screen again.
    apply->m_Callback(0);
    ASSERT_EQ(TestScreen::set.size(), 1u) << "declined: the stored densities again";
    EXPECT_EQ(TestScreen::set[0], (std::pair<float, float>{120.0f, 121.0f}));
    // Confirmed: the current density, 100, is stored in the device info.
    apply->m_Callback(1);
    EXPECT_EQ(CDeviceInfo::instance().m_DpiX.get(), 100.0) << "confirmed: the current ones stored";

    // Cancel goes back to the diagonal of the entry.
    tap(centreOf(drawer->leftButtonRect()));
    // Cancel posts the entry diagonal, 4.3, and goes back.
    const std::vector<float> got = posted();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0], 4.3f, 1e-4);
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.settings.back"}));
}

TEST_F(ScreenSizePage, TheWizardStoresOnNextAndForgetsOnQuit) {
    open(1);
    EXPECT_EQ(events->take(), std::vector<std::string>()) << "no stored densities: the page waits";
    // In the wizard, Next stores the current density and moves to the next dialog without asking.
    tap(centreOf(drawer->rightButtonRect()));
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.next_dlg"}));
    EXPECT_EQ(CDeviceInfo::instance().m_DpiX.get(), 100.0);
    // The wizard's left button closes the program, and the stored densities go back to −1.
    tap(centreOf(drawer->leftButtonRect()));
    app->takeChanges();
    EXPECT_EQ(app->app().closes, 1);
    EXPECT_EQ(CDeviceInfo::instance().m_DpiX.get(), -1.0);
    EXPECT_EQ(CDeviceInfo::instance().m_DpiY.get(), -1.0);
}

TEST_F(ScreenSizePage, TheValueTextAndTheRuler) {
    // Inches with one decimal, right aligned to width 6, then centimetres: 3.5 × 2.54 = 8.89,
    // shown as 8.9.
    EXPECT_EQ(screen_size_value_text(3.5f), CString("   3.5\" /   8.9 ") + text("T_ID_CM"));
    open(0);
    // The ruler's 31 strokes: 30 mm at any density (the surface is in mm).
    for (float dpi : {100.0f, 200.0f}) {
        TestScreen::dpi = dpi;
        frametest::RecordingGraphContext gc;
        root->draw(gc, kScreen);
        const CRectF c = drawer->rect(CScreenSizeDrawer::content);
        // The ruler's baseline lies at 0.95 of the content height; only moveTo calls on it count
        // as ruler strokes.
        const float base = c.y + 0.95f * c.height;
        float left = 1e9f, right = -1e9f;
        int ticks = 0;
        for (const std::string& call : gc.named("moveTo(")) {
            float x = 0, y = 0;
            // Calls that do not parse, or whose y is off the baseline, are skipped.
            if (std::sscanf(call.c_str(), "moveTo(%f,%f)", &x, &y) != 2 || std::fabs(y - base) > 1e-3f) continue;
            ++ticks;
            left = std::min(left, x);
            right = std::max(right, x);
        }
        EXPECT_EQ(ticks, 31) << dpi;
        // A 30 mm span at both densities, so the strokes sit 1 mm apart whatever the dpi: 31
        // strokes for 30 gaps.
        EXPECT_NEAR(right - left, 30.0f, 1e-3) << dpi;
    }
}

TEST_F(ScreenSizePage, ReferenceImage) {
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    TestScreen::diagonal = 3.5f;
    open(0);
    graphtest::Surface565 s(320, 192, 50.8f);
    graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
    s.gc->setClipRect(kScreen);
    root->draw(*s.gc, kScreen);
    EXPECT_TRUE(graphtest::matchesReference("screen_size", s.image(), 32, 0.01));
}

}  // namespace
}  // namespace settingstest
