// The SET and user-functions buttons of the map screen: press and release
// with the pointer capture, the screens they open (the change of root posted
// on the main queue), the hide-panels event, the star's corners, the
// re-rendering after a colour change; and reference images of the scale
// control with its list open and of both buttons, pressed and not.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/frame_fixtures.h"
#include "graphics/support/test_surfaces.h"
#include "mapscreen/widget_contexts.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CMapScalerDrawer.h"
#include "zozodi/mapscreen/CMapScalerFSM.h"
#include "zozodi/mapscreen/CMapScreenButtons.h"

namespace {

using namespace zozodi;
using widgettest::WidgetContext;

// A fixed time for the root frame, so nothing the test checks depends on a real clock.
int64_t testClock() { return 5000; }

// The screens the buttons open belong to the application; where this
// program has no class of that name, a stand-in record takes the name.
const CClassInfo* rootClass(const char* key) {
    // A class already known by that name is used as it is.
    if (const CClassInfo* found = findClass(key)) return found;
    // The records made here live in a static vector, so they outlive each test and stay valid for
    // findClass.
    static std::vector<std::unique_ptr<CClassInfo>> standIns;
    // A record derived from CRootFrame's class, made under the key name.
    standIns.push_back(std::make_unique<CClassInfo>(key, nullptr, nullptr, &CRootFrame::classInfo()));
    // The lookup is repeated, so the result is whatever the class list now holds for the key.
    return findClass(key);
}

// The root changes posted on the main queue.
struct RootChanges : CEventHandler {
    // The action and root class of each root change, in the order they were handled.
    std::vector<std::pair<int32_t, const CClassInfo*>> seen;
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* change = queryAs<CChangeRootEvent>(event.get())) seen.push_back({change->m_Action, change->m_RootClass});
    }
};

struct PanelFlags : CEventHandler {
    // The flag of each hide-panels event, in the order they were handled.
    std::vector<int32_t> flags;
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* hide = queryAs<CHideEmergingMapPanelsEvent>(event.get())) flags.push_back(hide->m_Flag);
    }
};

class MapButtons : public testing::Test {
protected:
    // The day scheme and neutral brightness are set first, so the themed widths and colours the
    // tests read are the same in every run.
    void SetUp() override {
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        theme_set_brightness(ColorSettings::kNeutralBrightness);
        settingsRoot = rootClass("zozodi.root.settings.main");
        bookmarksRoot = rootClass("zozodi.root.bookmarks");
        const CClassInfo* change[] = {&CChangeRootEvent::classInfo()};
        mainEQ().dispatch();  // nothing left over from earlier tests
        // The handler on the main queue takes only CChangeRootEvent, the one class in the list.
        installMainHandler(CRefPtr<CEventHandler>(changes.get()), 1, change);
        const CClassInfo* hide[] = {&CHideEmergingMapPanelsEvent::classInfo()};
        // Hide-panels events arrive on the root's own queue, so that handler goes there.
        root->queue().installHandler(CRefPtr<CEventHandler>(panels.get()), 1, hide);
        root->setRect({0, 0, 200, 120});
    }
    void TearDown() override {
        // The main queue outlives the fixture, so its handler must be removed; the one on the
        // root's queue goes with the root.
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(changes.get()), 0, nullptr);
        theme_set_brightness(ColorSettings::kNeutralBrightness);
    }
    // Both queues are drained, so events posted by a press or release reach the handlers before
    // the test checks them.
    void dispatch() {
        mainEQ().dispatch();
        root->queue().dispatch();
    }
    // Drawer and frame machine are made from their class names and attached to a new frame, as the
    // SET button is built.
    CRefPtr<CFrame> setButton(const CRectF& rect) {
        CRefPtr<CFrame> frame(new CFrame);
        frame->setRect(rect);
        CRefPtr<CDrawer> drawer;
        assignCast(drawer, findClass("zozodi.drawer.setbtn")->createInstance());
        CRefPtr<CFSM> fsm = createFSM(findClass("zozodi.fsm.framefsm.setbtn"));
        frame->setDrawer(drawer);
        CRefPtr<CFrameFSM> frameFsm;
        // The machine made from the class name is cast to the frame machine type setFSM needs.
        assignCast(frameFsm, fsm);
        frame->setFSM(frameFsm);
        return frame;
    }

    // Collects the rectangles given for repaint; the colour-change test expects some after the
    // brightness changes.
    frametest::RecordingSink redraws;
    CRefPtr<CRootFrame> root{new CRootFrame(&testClock)};
    CRefPtr<RootChanges> changes{new RootChanges};
    CRefPtr<PanelFlags> panels{new PanelFlags};
    const CClassInfo* settingsRoot = nullptr;
    const CClassInfo* bookmarksRoot = nullptr;
};

// Mouse code 1 is a press and 2 a release; a release after a press opens the settings even when it
// falls outside the button.
TEST_F(MapButtons, SetOpensTheSettingsWhereverTheReleaseFalls) {
    CRefPtr<CFrame> button = setButton({10, 10, 20, 10});
    root->addChild(button);
    auto* drawer = queryAs<CSetButtonDrawer>(button->getOwnDrawer().get());
    ASSERT_NE(drawer, nullptr);
    WidgetContext gc;
    drawer->draw(button->getRect(), gc);
    auto* layer = static_cast<widgettest::RecordingLayer*>(drawer->layer().get());
    ASSERT_NE(layer, nullptr);
    // The button's layer is blended at the button's origin (10, 10).
    EXPECT_EQ(gc.named("blendLayer"), std::vector<std::string>{"blendLayer(10,10,-0,-0)"});
    // The plate is inset by the pressed line width rounded to the nearest whole unit, on each
    // side.
    const float lw = std::trunc(theme_line_width(true) + 0.5f);
    EXPECT_TRUE(widgettest::samePath(widgettest::opsOf(drawer->path()), {{'R', {lw, lw, 20 - 2 * lw, 10 - 2 * lw, 0.15f, 0.3f}}}));

    // A release without a press is not taken.
    EXPECT_FALSE(root->dispatchMouse(2, {15, 15}));
    // A press inside the button captures the pointer and re-renders it with the pressed line
    // width.
    EXPECT_TRUE(root->dispatchMouse(1, {15, 15}));
    EXPECT_TRUE(button->isCapturing());
    EXPECT_EQ(layer->gc->named("setLineWidth").back(), "setLineWidth(" + frametest::RecordingGraphContext::num(theme_line_width(true)) + ")");
    EXPECT_TRUE(root->dispatchMouse(2, {150, 100}));  // slid off
    EXPECT_FALSE(button->isCapturing());
    // The root change is only posted by the release, so it shows up after dispatch.
    dispatch();
    ASSERT_EQ(changes->seen.size(), 1u);
    EXPECT_EQ(changes->seen[0].first, CChangeRootEvent::enter);
    EXPECT_EQ(changes->seen[0].second, settingsRoot);
    EXPECT_EQ(layer->gc->named("setLineWidth").back(), "setLineWidth(" + frametest::RecordingGraphContext::num(theme_line_width(false)) + ")");
    // The label, centred; 0.5 em per byte in the recording context.
    const std::vector<std::string> shown = layer->gc->named("showText:");
    ASSERT_FALSE(shown.empty());
    TextId label = nullptr;
    make_text_id(label, "SET");
    // The expected label is built through the same text id functions, and the id is released again
    // afterwards.
    EXPECT_EQ(shown.back(), "showText:" + std::string(text_id_string(label).c_str()));
    release_text_id(label);
    root->removeChild(button);
}

// The release opens the bookmarks only on some points: (190, 110) and the left edge (180, 110) do,
// the top edge (190, 100) and an outside point do not.
TEST_F(MapButtons, UserFunctionsOpensTheBookmarksOnlyFromInside) {
    CRefPtr<CFrame> button = createUserFunctionsButton({180, 100, 20, 20});
    root->addChild(button);
    // A release without a press is not taken.
    EXPECT_FALSE(root->dispatchMouse(2, {190, 110}));
    const struct Row {
        CPointF release;
        bool opens;
    } rows[] = {{{190, 110}, true}, {{180, 110}, true}, {{190, 100}, false}, {{150, 60}, false}};
    for (const Row& row : rows) {
        changes->seen.clear();
        panels->flags.clear();
        EXPECT_TRUE(root->dispatchMouse(1, {190, 110}));
        EXPECT_TRUE(root->dispatchMouse(2, row.release));
        dispatch();
        // Each release posts one hide-panels event with flag 0, whether or not the bookmarks open.
        EXPECT_EQ(panels->flags, std::vector<int32_t>{0}) << row.release.x << "," << row.release.y;
        if (row.opens) {
            ASSERT_EQ(changes->seen.size(), 1u);
            EXPECT_EQ(changes->seen[0].first, CChangeRootEvent::enter);
            EXPECT_EQ(changes->seen[0].second, bookmarksRoot);
        } else {
            EXPECT_TRUE(changes->seen.empty()) << row.release.x << "," << row.release.y;
        }
    }
    // The show-frame event of its machine class hides it.
    root->queue().post(CRefPtr<CEvent>(
        new CShowFrameEvent(findClass("zozodi.fsm.framefsm.userfuntionsbtn"), false, true)));
    // A show-frame event naming the button's machine class, with these arguments, leaves the
    // button hidden.
    root->queue().dispatch();
    EXPECT_FALSE(button->isVisible());
    root->removeChild(button);
}

// For a 16 x 14 button the star centre is (8, 7 + 0.1 * R), with R = 0.6 * (14 - t) from the
// pressed line width t.
TEST_F(MapButtons, TheStarAndARenderingAfterAColourChange) {
    CRefPtr<CFrame> button = createUserFunctionsButton({100, 50, 16, 14});
    auto* drawer = queryAs<CUserFunctionsButtonDrawer>(button->getOwnDrawer().get());
    WidgetContext gc;
    drawer->draw(button->getRect(), gc);
    const float t = theme_line_width(true), n = theme_line_width(false);
    const float R = 0.6f * (14 - t), k = (14 - t) / 4;
    const auto star = widgettest::opsOf(drawer->star());
    ASSERT_EQ(star.size(), 11u);
    EXPECT_EQ(star[0].op, 'M');
    EXPECT_EQ(star[10].op, 'Z');
    for (int i = 0; i < 10; ++i) {
        // The points start straight up and step by 36 degrees.
        const double a = M_PI / 2 + i * M_PI / 5;
        // Even points lie on the outer radius 0.55 * R and odd points on 0.476190 of it.
        const double r = i % 2 ? 0.55 * R * 0.476190 : 0.55 * R;
        EXPECT_NEAR(star[i].args[0], 8 + r * std::cos(a), 1e-4) << i;
        // The sine is subtracted because screen y grows downwards.
        EXPECT_NEAR(star[i].args[1], 7 + 0.1 * R - r * std::sin(a), 1e-4) << i;
    }
    // The body is inset by both line widths, e = t + n, and reaches the right and bottom edges;
    // its corner curve has control points 0.3 * k from the corner, with k a quarter of 14 - t.
    const float e = t + n;
    EXPECT_TRUE(widgettest::samePath(widgettest::opsOf(drawer->body()),
                                     {{'M', {e, 14}}, {'L', {e, e + k}}, {'C', {e, e + 0.3f * k, e + 0.3f * k, e, e + k, e}},
                                      {'L', {16, e}}, {'L', {16, 14}}, {'Z', {}}}));
    // The outline follows the same shape at inset t, and it is left open.
    EXPECT_TRUE(widgettest::samePath(widgettest::opsOf(drawer->outline()),
                                     {{'M', {t, 14}}, {'L', {t, t + k}}, {'C', {t, t + 0.3f * k, t + 0.3f * k, t, t + k, t}},
                                      {'L', {16, t}}}));

    // Pressed, then the scheme's brightness changes: the next paint shows
    // the button unpressed in the new colours.
    auto* layer = static_cast<widgettest::RecordingLayer*>(drawer->layer().get());
    // The layer is rendered pressed, then its log and the repaint list are cleared, so what
    // follows shows only the effect of the brightness change.
    drawer->renderButton(true);
    layer->gc->calls.clear();
    redraws.rects.clear();
    theme_set_brightness(60);
    // A brightness change asks for repaints.
    EXPECT_FALSE(redraws.rects.empty());
    drawer->draw(button->getRect(), gc);
    const ColorF fill = theme_fill_color(false);
    // After the brightness change the next paint re-renders unpressed: one line width n and the
    // unpressed fill of the new theme.
    EXPECT_EQ(layer->gc->count("setLineWidth(" + frametest::RecordingGraphContext::num(n) + ")"), 1u);
    EXPECT_EQ(layer->gc->named("setFillColor").front(),
              "setFillColor(" + frametest::RecordingGraphContext::num(fill.r) + "," + frametest::RecordingGraphContext::num(fill.g) +
                  "," + frametest::RecordingGraphContext::num(fill.b) + "," + frametest::RecordingGraphContext::num(fill.a) + ")");
    // Gone: a colour change no longer reaches it.
    button.reset();
    theme_set_brightness(ColorSettings::kNeutralBrightness);
}

// ---- images

// The texts in a language of the test's own.
class MapControlImages : public testing::Test {
protected:
    void SetUp() override {
        // The language file gives only the strings these controls show.
        tmp.write("langres/en.lang",
                  "{ \"Usage\": \"UI language\", \"Locale id\": \"en_US\", \"Language name\": \"English\", "
                  "\"Strings\": {\"T_ID_METER_SHORT\": \"m\", \"T_ID_KM_SHORT\": \"km\", "
                  "\"T_ID_AUTO_MODE\": \"Auto\", \"SET\": \"SET\"} }");
        CStrResMgr::instance().init("strres.db");
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        theme_set_brightness(ColorSettings::kNeutralBrightness);
        // 480 x 272 pixels at 96 DPI, 127 x 72 mm.
        ASSERT_TRUE(window->init(480, 272));  // 127 x 72 mm
        window->setDPI(96, 96);
        graphtest::fillBackground(*window, 0.45f, 0.55f, 0.7f);
    }
    // The 565 surface is converted to RGBA for the reference comparison.
    graphtest::RgbaImage surface() const {
        const CGraphBuffer s = window->getSurface();
        return graphtest::from565(s.pixels, s.width, s.height, s.stride);
    }
    // Members are destroyed in reverse order, so the directory guard is undone before the
    // temporary directory goes away.
    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir{tmp.str()};
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window{new CGraphContext_WinCE_GDI_AGG_565()};
};

TEST_F(MapControlImages, TheScaleColumnWithItsListAndBothButtons) {
    // One column drawn with its list open at scale 25000, and a second one, built the same way,
    // with a button and a list row pressed.
    CRefPtr<CMapScalerDrawer> scaler(new CMapScalerDrawer(true));
    CRectF r{40, 4, 12, 64};
    scaler->layout(r, 72);
    scaler->setListVisible(true, false);
    scaler->setDisplayedScale(25000, true);
    scaler->draw(r, *window);
    // The same column, its zoom-in button and a list row pressed, auto-zoom off.
    CRefPtr<CMapScalerDrawer> pressed(new CMapScalerDrawer(true));
    CRectF q{110, 4, 12, 64};
    pressed->layout(q, 72);
    pressed->setAutomaticOn(false);
    pressed->setListVisible(true, false);
    pressed->setPressedPart(CMapScalerDrawer::kZoomIn, false, false);
    const CRectF& a = pressed->partRect(CMapScalerDrawer::kList);
    // The point lies just inside the list part's left edge, 2.5 of its height below its top.
    pressed->pickListRow({a.x + 1, a.y + a.height * 2.5f}, true);
    pressed->setDisplayedScale(100000, true);
    pressed->draw(q, *window);

    // The buttons' layers are made by a first paint; the pressed ones are
    // rendered again and everything is painted over a fresh background.
    CRefPtr<CSetButtonDrawer> set(new CSetButtonDrawer), setDown(new CSetButtonDrawer);
    set->setRect({2, 4, 20, 9});
    setDown->setRect({2, 16, 20, 9});
    CRefPtr<CFrame> star = createUserFunctionsButton({2, 30, 14, 12}), starDown = createUserFunctionsButton({2, 46, 14, 12});
    auto* up = queryAs<CUserFunctionsButtonDrawer>(star->getOwnDrawer().get());
    auto* down = queryAs<CUserFunctionsButtonDrawer>(starDown->getOwnDrawer().get());
    // The first paint of each button creates its layer; only then can renderButton re-render it
    // pressed.
    setDown->draw(setDown->rect(), *window);
    down->draw(starDown->getRect(), *window);
    setDown->renderButton(true);
    down->renderButton(true);
    // The fresh background hides the earlier paints, so the image holds only the final one.
    graphtest::fillBackground(*window, 0.45f, 0.55f, 0.7f);
    scaler->setDisplayedScale(25000, true);
    scaler->draw(r, *window);
    pressed->setDisplayedScale(100000, true);
    pressed->draw(q, *window);
    set->draw(set->rect(), *window);
    setDown->draw(setDown->rect(), *window);
    up->draw(star->getRect(), *window);
    down->draw(starDown->getRect(), *window);
    // The whole window must match the stored "map_controls" reference image.
    EXPECT_TRUE(graphtest::matchesReference("map_controls", surface()));
}

}  // namespace
