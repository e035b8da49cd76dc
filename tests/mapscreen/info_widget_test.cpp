/*
 * Tests CInfoWidget through ProbeWidget: its plate shapes per alignment, the theme colours, and
 * how paint() builds and reuses two layers. The background layer is rendered with fill, frame and
 * decorations only when needed, and the content layer is redrawn through drawContent on every
 * paint. Redraws follow a dirty flag, which invalidate(), scheme, brightness and language changes
 * set, and a scheme stamp checked at paint time. The last tests check that the language and colour
 * notification chains skip widgets destroyed before or during a notification.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "widget_contexts.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/CInfoWidget.h"

namespace {

using namespace widgettest;
using namespace zozodi;

// Compares channel by channel with EXPECT_FLOAT_EQ, so colours that went through brightness
// arithmetic still match within float rounding.
void expectColor(const ColorF& got, const ColorF& want) {
    EXPECT_FLOAT_EQ(got.r, want.r);
    EXPECT_FLOAT_EQ(got.g, want.g);
    EXPECT_FLOAT_EQ(got.b, want.b);
    EXPECT_FLOAT_EQ(got.a, want.a);
}

// A language file holding one string, under the key T_ID_KM.
std::string langFile(const std::string& locale, const std::string& text) {
    return "{ \"Usage\": \"UI language\", \"Locale id\": \"" + locale + "\", \"Language name\": \"" + locale +
           "\", \"Strings\": {\"T_ID_KM\": \"" + text + "\"} }";
}

// A widget that counts what the base asks of it.
struct ProbeWidget : CInfoWidget {
    // These count calls to the three hooks the base invokes; dirtyAtContent records whether the
    // widget was still dirty when drawContent ran.
    int contents = 0, overlays = 0, decorations = 0;
    bool dirtyAtContent = false;
    void drawContent() override {
        ++contents;
        dirtyAtContent = isDirty();
    }
    void drawOverlay(CGraphContext&) override { ++overlays; }
    void decorate(CRefPtr<CGraphContext>) override { ++decorations; }
};

// Two languages in a program folder of the test's own, the day scheme at
// neutral brightness.
class InfoWidget : public testing::Test {
protected:
    void SetUp() override {
        tmp.write("langres/en.lang", langFile("en_US", "km"));
        tmp.write("langres/ru.lang", langFile("ru_RU", "км"));
        CStrResMgr::instance().init("strres.db");
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        theme_set_brightness(ColorSettings::kNeutralBrightness);
    }
    void TearDown() override {
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
    }
    // Each background render starts with clear() on layer 0, so counting clear calls counts
    // renders of the first widget painted into gc.
    static size_t backgroundRenders(WidgetContext& gc) {
        return gc.layers.empty() ? 0 : gc.layers[0]->gc->count("clear");
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir{tmp.str()};
};

// Shorthands for the expected path operations: move, line, cubic curve and close.
PathOp M(float x, float y) { return {'M', {x, y}}; }
PathOp L(float x, float y) { return {'L', {x, y}}; }
PathOp C(float a, float b, float c, float d, float x, float y) { return {'C', {a, b, c, d, x, y}}; }
PathOp Z() { return {'Z', {}}; }

TEST(InfoWidgetShape, PathsOfEveryAlignment) {
    // H is the inset of the outline from the widget's edges, equal to the 0.15 line width the
    // background strokes with. R is the corner radius, and k = 0.3 R is the distance of each
    // curve's control points from its corner.
    const float w = 40, h = 20, H = 0.15f, R = 3, k = 0.3f * R;
    struct Case {
        int alignment;
        std::vector<PathOp> fill;
        std::vector<PathOp> frame;  // empty: the fill path is stroked
        bool noFrame = false;
    };
    // Alignment 0 is a rounded rectangle inset by H on every side. Alignments 1 to 4 are open at
    // the docked side (left, right, top and bottom in turn) and reach it at coordinate 0 or the
    // full size. Alignment 5 fills an outline closed through the top left corner but strokes only
    // its bottom and right sides. Alignment 7 has an empty fill and no frame.
    const Case cases[] = {
        {0, {{'R', {H, H, w - 2 * H, h - 2 * H, 0.15f, 0.3f}}}, {}},
        {1,
         {M(0, H), L(w - H - R, H), C(w - H - k, H, w - H, H + k, w - H, H + R), L(w - H, h - H - R),
          C(w - H, h - H - k, w - H - k, h - H, w - H - R, h - H), L(0, h - H)},
         {}},
        {2,
         {M(w, H), L(H + R, H), C(H + k, H, H, H + k, H, H + R), L(H, h - H - R),
          C(H, h - H - k, H + k, h - H, H + R, h - H), L(w, h - H)},
         {}},
        {3,
         {M(H, 0), L(H, h - H - R), C(H, h - H - k, H + k, h - H, H + R, h - H), L(w - H - R, h - H),
          C(w - H - k, h - H, w - H, h - H - k, w - H, h - H - R), L(w - H, 0)},
         {}},
        {4,
         {M(H, h), L(H, H + R), C(H, H + k, H + k, H, H + R, H), L(w - H - R, H),
          C(w - H - k, H, w - H, H + k, w - H, H + R), L(w - H, h)},
         {}},
        {5,
         {M(0, h - H), L(w - H - R, h - H), C(w - H - k, h - H, w - H, h - H - k, w - H, h - H - R), L(w - H, 0),
          L(0, 0), Z()},
         {M(0, h - H), L(w - H - R, h - H), C(w - H - k, h - H, w - H, h - H - k, w - H, h - H - R), L(w - H, 0)}},
        {7, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        WidgetContext gc;
        CInfoWidget::Shape shape = CInfoWidget::buildShape(gc, w, h, c.alignment, H);
        ASSERT_TRUE(shape.fill);
        EXPECT_TRUE(samePath(opsOf(shape.fill), c.fill));
        if (c.noFrame) {
            EXPECT_FALSE(shape.frame);
        } else if (c.frame.empty()) {
            EXPECT_EQ(shape.frame, shape.fill);
        } else {
            ASSERT_TRUE(shape.frame);
            EXPECT_NE(shape.frame, shape.fill);
            EXPECT_TRUE(samePath(opsOf(shape.frame), c.frame));
        }
        // No stroked segment runs along a docked edge.
        if (c.alignment >= 1 && c.alignment <= 5 && shape.frame) {
            const std::vector<PathOp> ops = opsOf(shape.frame);
            for (size_t i = 1; i < ops.size(); ++i) {
                if (ops[i].op != 'L') continue;
                const float* a = &ops[i - 1].args[ops[i - 1].args.size() - 2];
                const float* b = &ops[i].args[0];
                const bool onLeft = a[0] == 0 && b[0] == 0, onRight = a[0] == w && b[0] == w;
                const bool onTop = a[1] == 0 && b[1] == 0, onBottom = a[1] == h && b[1] == h;
                EXPECT_FALSE(onLeft || onRight || onTop || onBottom) << describe(ops);
            }
            for (const PathOp& o : ops) EXPECT_NE(o.op, 'Z');
        }
    }
}

// These are the day scheme's widget colours at neutral brightness: a translucent white fill, a
// black frame and text, and a separate text colour for the true variant.
TEST_F(InfoWidget, ThemeColoursOfTheWidgetsFollowTheSchemeAndTheBrightness) {
    expectColor(theme_widget_fill_color(), {1, 1, 1, 0.25f});
    expectColor(theme_widget_frame_color(), {0, 0, 0, 1});
    expectColor(theme_widget_text_color(false), {0, 0, 0, 1});
    expectColor(theme_widget_text_color(true), {1, 1, 0.6f, 1});
    EXPECT_EQ(theme_scheme_id(), 1);

    // The cached copies follow a brightness change at the next read.
    theme_set_brightness(50);
    ColorF darker{1, 1, 1, 0.25f};
    theme_adjust_color(darker);
    EXPECT_LT(darker.r, 1.0f);
    ColorSettings* day = ColorSettingsList::instance().getActive();
    expectColor(theme_widget_fill_color(), day->adjustColor({1, 1, 1, 0.25f}));
    expectColor(theme_widget_fill_color(), day->adjustColor({1, 1, 1, 0.25f}));
    expectColor(theme_widget_text_color(true), day->adjustColor({1, 1, 0.6f, 1}));
    theme_set_brightness(ColorSettings::kNeutralBrightness);
    expectColor(theme_widget_fill_color(), {1, 1, 1, 0.25f});

    // The night scheme has id 2, a translucent black fill and a white frame.
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kNightScheme);
    EXPECT_EQ(theme_scheme_id(), 2);
    expectColor(theme_widget_fill_color(), {0, 0, 0, 0.25f});
    expectColor(theme_widget_frame_color(), {1, 1, 1, 1});
}

// The clip (100, 100, 50, 50) misses the widget's rectangle (10, 10, 40, 20), so paint makes no
// call and runs no hook, and the widget stays dirty for the next paint.
TEST_F(InfoWidget, PaintOutsideTheClipDrawsNothingAndKeepsTheWidgetDirty) {
    ProbeWidget widget;
    widget.setRect({10, 10, 40, 20}, 1);
    widget.invalidate();
    WidgetContext gc;
    gc.clip = {100, 100, 50, 50};
    widget.paint(gc);
    EXPECT_TRUE(gc.calls.empty());
    EXPECT_TRUE(widget.isDirty());
    EXPECT_EQ(widget.contents + widget.overlays, 0);

    // A context that makes no layers draws nothing either.
    gc.clip = {0, 0, 200, 200};
    // With makesLayers off nothing is blended, and the dirty flag survives.
    gc.makesLayers = false;
    widget.paint(gc);
    EXPECT_EQ(gc.count("blendLayer"), 0u);
    EXPECT_TRUE(widget.isDirty());

    // The successful paint blends both layers and calls drawContent while the widget is still
    // dirty, and the flag is clear afterwards.
    gc.makesLayers = true;
    widget.paint(gc);
    EXPECT_EQ(gc.count("blendLayer"), 2u);
    EXPECT_TRUE(widget.dirtyAtContent);
    EXPECT_FALSE(widget.isDirty());
}

// Neither construction nor setRect marks the widget dirty, yet the first paint still creates and
// renders both layers.
TEST_F(InfoWidget, FirstPaintMakesLayersAtTheRectanglesSizeAndLaterOnesOnlyMoveThem) {
    ProbeWidget widget;
    EXPECT_FALSE(widget.isDirty());
    widget.setRect({10, 12, 40, 20}, 5);
    EXPECT_FALSE(widget.isDirty());
    WidgetContext gc;
    widget.paint(gc);
    // Both layers take the rectangle's 40 × 20 size and are blended at its origin (10, 12).
    EXPECT_EQ(gc.named("createLayer"), (std::vector<std::string>{"createLayer(40,20,1)", "createLayer(40,20,1)"}));
    EXPECT_EQ(gc.named("blendLayer"), (std::vector<std::string>{"blendLayer(10,12,-0,-0)", "blendLayer(10,12,-0,-0)"}));
    ASSERT_EQ(gc.layers.size(), 2u);
    EXPECT_EQ(widget.backgroundLayer().get(), gc.layers[0].get());
    EXPECT_EQ(widget.contentLayer().get(), gc.layers[1].get());
    // The background: fill closed, stroke of the second path, then the
    // decorations; the order of a render.
    WidgetContext& bg = *gc.layers[0]->gc;
    EXPECT_EQ(bg.calls, (std::vector<std::string>{"clear()", "setAntialias(1)", "setFillColor(1,1,1,0.25)",
                                                   "drawPath(1)", "setStrokeColor(0,0,0,1)", "setLineWidth(0.15)",
                                                   "drawPath(2)"}));
    ASSERT_EQ(bg.drawnPaths.size(), 2u);
    EXPECT_NE(bg.drawnPaths[0], bg.drawnPaths[1]);
    EXPECT_EQ(widget.decorations, 1);
    EXPECT_EQ(widget.contents, 1);
    EXPECT_EQ(widget.overlays, 1);

    // Each later paint: two blends and the overlay, the background kept.
    gc.calls.clear();
    // Moving and resizing to (30, 40, 60, 30) only changes where the layers are blended. They keep
    // 40 × 20, the background is not rendered again, and drawContent runs with the widget already
    // clean.
    widget.setRect({30, 40, 60, 30}, 5);
    widget.paint(gc);
    EXPECT_EQ(gc.calls, (std::vector<std::string>{"blendLayer(30,40,-0,-0)", "blendLayer(30,40,-0,-0)"}));
    EXPECT_EQ(gc.layers.size(), 2u);
    EXPECT_EQ(gc.layers[0]->size.x, 40);
    EXPECT_EQ(gc.layers[0]->size.y, 20);
    EXPECT_EQ(backgroundRenders(gc), 1u);
    EXPECT_EQ(widget.contents, 2);
    EXPECT_EQ(widget.overlays, 2);
    EXPECT_FALSE(widget.dirtyAtContent);
}

TEST_F(InfoWidget, AnAlignmentWithoutShapeRendersNoBackground) {
    ProbeWidget widget;
    // Alignment 7 has no shape. The background still renders, filling the empty path once and
    // stroking nothing, and both layers are blended.
    widget.setRect({0, 0, 40, 20}, 7);
    WidgetContext gc;
    widget.paint(gc);
    ASSERT_EQ(gc.layers.size(), 2u);
    // An empty fill, no frame.
    WidgetContext& bg = *gc.layers[0]->gc;
    EXPECT_EQ(bg.named("drawPath"), (std::vector<std::string>{"drawPath(1)"}));
    ASSERT_EQ(bg.drawnPaths.size(), 1u);
    EXPECT_TRUE(opsOf(bg.drawnPaths[0]).empty());
    EXPECT_EQ(gc.count("blendLayer"), 2u);
    EXPECT_EQ(widget.overlays, 1);
}

TEST_F(InfoWidget, SchemeSwitchReloadsThemeColoursUnlessTheOwnerSetThem) {
    ProbeWidget themed, fixed;
    themed.setRect({0, 0, 40, 20}, 1);
    fixed.setRect({0, 30, 40, 20}, 1);
    // The stamp starts at the active scheme's id, which is 1 for day.
    EXPECT_EQ(themed.schemeStamp(), 1);

    // A colour equal to the current one changes nothing.
    fixed.setFrameColor({0, 0, 0, 1});
    EXPECT_EQ(fixed.schemeStamp(), 1);
    EXPECT_FALSE(fixed.isDirty());
    // A different colour switches the stamp to kFixedColors and marks the widget dirty.
    fixed.setFrameColor({0.5f, 0, 0, 1});
    EXPECT_EQ(fixed.schemeStamp(), CInfoWidget::kFixedColors);
    EXPECT_TRUE(fixed.isDirty());

    WidgetContext gc;
    themed.paint(gc);
    fixed.paint(gc);
    ASSERT_EQ(gc.layers.size(), 4u);
    // Only themed's background is in layer 0, and it has been rendered once so far.
    EXPECT_EQ(backgroundRenders(gc), 1u);

    // The switch dirties themed. Its repaint loads the three night colours, takes stamp 2 and
    // renders layer 0 a second time with the night fill.
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kNightScheme);
    EXPECT_TRUE(themed.isDirty());
    themed.paint(gc);
    fixed.paint(gc);
    expectColor(themed.fillColor(), {0, 0, 0, 0.25f});
    expectColor(themed.frameColor(), {1, 1, 1, 1});
    expectColor(themed.textColor(), {1, 1, 1, 1});
    EXPECT_EQ(themed.schemeStamp(), 2);
    EXPECT_EQ(gc.layers[0]->gc->count("clear"), 2u);
    EXPECT_EQ(gc.layers[0]->gc->named("setFillColor").back(), "setFillColor(0,0,0,0.25)");
    // The fixed widget keeps all three colours, the one set and the two
    // it had, and is rendered again only for the notification.
    expectColor(fixed.frameColor(), {0.5f, 0, 0, 1});
    expectColor(fixed.fillColor(), {1, 1, 1, 0.25f});
    expectColor(fixed.textColor(), {0, 0, 0, 1});
    EXPECT_EQ(fixed.schemeStamp(), CInfoWidget::kFixedColors);
}

TEST_F(InfoWidget, SchemeChangedUnnoticedIsCaughtAtTheNextPaint) {
    ProbeWidget widget;
    widget.setRect({0, 0, 40, 20}, 2);
    WidgetContext gc;
    widget.paint(gc);
    // Leave the colour chain for the switch: only the stamp tells.
    ColorSettingsList::instance().removeListener(&widget);
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kNightScheme);
    // Outside the chain the switch leaves the widget clean. Yet the paint sees that its stamp (1)
    // no longer matches the scheme (2), renders the background again and takes the night fill.
    EXPECT_FALSE(widget.isDirty());
    widget.paint(gc);
    EXPECT_EQ(backgroundRenders(gc), 2u);
    expectColor(widget.fillColor(), {0, 0, 0, 0.25f});
    // The widget rejoins the colour chain before it goes out of scope.
    ColorSettingsList::instance().addListener(&widget);
}

// Decorations run only with a background render, so the second paint adds none. Switching to
// language 1 dirties the widget, and the next paint decorates again.
TEST_F(InfoWidget, LanguageChangeRendersTheBackgroundAgain) {
    ProbeWidget widget;
    widget.setRect({0, 0, 40, 20}, 0);
    WidgetContext gc;
    widget.paint(gc);
    widget.paint(gc);
    EXPECT_EQ(widget.decorations, 1);
    CStrResMgr::instance().setLanguage(1);
    EXPECT_TRUE(widget.isDirty());
    widget.paint(gc);
    EXPECT_EQ(widget.decorations, 2);
    EXPECT_EQ(backgroundRenders(gc), 2u);
}

// Widgets come and go (the trip computer's distance widgets): a destroyed
// widget is never called by either chain.
TEST_F(InfoWidget, DestroyedWidgetsAreNotToldOfLanguageOrColourChanges) {
    // Widgets are built and destroyed before and between the live ones, kept and newest. The
    // language, scheme and brightness changes must then reach only the two that still exist.
    ProbeWidget kept;
    for (int i = 0; i < 3; ++i) {
        auto gone = std::make_unique<ProbeWidget>();
        auto alsoGone = std::make_unique<ProbeWidget>();
    }
    auto middle = std::make_unique<ProbeWidget>();
    ProbeWidget newest;
    middle.reset();
    CStrResMgr::instance().setLanguage(1);
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kNightScheme);
    theme_set_brightness(60);
    EXPECT_TRUE(kept.isDirty());
    EXPECT_TRUE(newest.isDirty());
    // Brightness goes back to neutral.
    theme_set_brightness(ColorSettings::kNeutralBrightness);
}

// A widget whose owner drops it, or another widget, from inside a
// notification: the walk goes on with the listeners that remain.
struct SelfRemovingWidget : ProbeWidget {
    // Runs from invalidate() on each notification: drop destroys another widget, and owner
    // destroys this one.
    std::function<void()> drop;
    // The owner of this widget, when it drops itself.
    std::unique_ptr<SelfRemovingWidget>* owner = nullptr;
    int told = 0;
    void invalidate() override {
        ++told;
        ProbeWidget::invalidate();
        if (drop) drop();
        if (owner) owner->reset();  // last: this widget is gone
    }
    // The colour notification goes through the same invalidate() as the language one.
    void onColorsChanged() override { invalidate(); }
};

TEST_F(InfoWidget, WidgetsDestroyedDuringANotificationDoNotStopIt) {
    WidgetContext gc;
    ProbeWidget oldest;
    oldest.setRect({0, 0, 10, 10}, 1);
    auto next = std::make_unique<ProbeWidget>();  // destroyed by `dropper`
    SelfRemovingWidget dropper;
    dropper.drop = [&next] { next.reset(); };
    CStrResMgr::instance().setLanguage(1);
    // dropper was told once and destroyed next during the walk, and oldest was still made dirty.
    EXPECT_EQ(dropper.told, 1);
    EXPECT_FALSE(next);
    EXPECT_TRUE(oldest.isDirty());

    // One that goes itself.
    auto self = std::make_unique<SelfRemovingWidget>();
    self->owner = &self;
    // Painting clears oldest's dirty flag, so the check after the next change shows that this
    // notification reached it.
    oldest.paint(gc);
    CStrResMgr::instance().setLanguage(0);
    // self is gone, dropper was told a second time and oldest was again made dirty: the walk went
    // on after a widget removed itself.
    EXPECT_FALSE(self);
    EXPECT_EQ(dropper.told, 2);
    EXPECT_TRUE(oldest.isDirty());

    oldest.paint(gc);
    auto second = std::make_unique<ProbeWidget>();
    SelfRemovingWidget colourDropper;
    colourDropper.drop = [&second] { second.reset(); };
    // In the colour chain, colourDropper destroys second from inside onColorsChanged, and oldest
    // still receives the switch.
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kNightScheme);
    EXPECT_EQ(colourDropper.told, 1);
    EXPECT_FALSE(second);
    EXPECT_TRUE(oldest.isDirty());
}

}  // namespace
