// The navigation view's drawer: its layout on a wide and a small screen,
// what it paints with and without a running location provider, the
// manoeuvre list guidance fills, and the hit test.
#include <gtest/gtest.h>

#include <cmath>

#include "guidance_fixture.h"
#include "zozodi/mapscreen/CNavMode2DDrawer.h"

namespace {

using namespace zozodi;
using guidancetest::argsOf;
using widgettest::WidgetContext;

// Each drawer query is a lambda reading a fixture field, so a test sets running, fix, current or
// points before painting, and the drawer sees the new value at the next call.
class NavModeDrawer : public guidancetest::GuidanceWidgets {
protected:
    void SetUp() override {
        GuidanceWidgets::SetUp();
        drawer.reset(new CNavMode2DDrawer(values));
        drawer->providerRunning = [this] { return running; };
        drawer->hasFix = [this] { return fix; };
        drawer->fixCurrent = [this] { return current; };
        drawer->routePointCount = [this] { return points; };
        // File transfer and the 3D view are always off here, so every paint is of the plain 2D
        // view.
        drawer->transferRunning = [] { return false; };
        drawer->view3D = [] { return false; };
        values.fix.horizontalAccuracy = 5.0;
    }

    // One paint of the 800 x 480 screen at 217 dpi.
    WidgetContext& paint() {
        // A fresh context for each paint, so named() only sees calls from the latest paint.
        gc.reset(new WidgetContext);
        drawer->draw(kWide, *gc);
        return *gc;
    }
    // Whether a widget's layers were blended at the rectangle's corner.
    bool blendedAt(const CRectF& r) const {
        // The first two arguments of a blend are read as the layer's x and y and matched to within
        // 1e-3.
        for (const std::string& call : gc->named("blendLayer(")) {
            std::vector<float> a = argsOf(call);
            if (std::fabs(a[0] - r.x) < 1e-3f && std::fabs(a[1] - r.y) < 1e-3f) return true;
        }
        return false;
    }

    // Sizes in millimetres: 800 × 25.4 / 217 = 93.64 and 480 × 25.4 / 217 = 56.18; the small frame
    // is 480 × 272 pixels at the same dpi.
    static constexpr CRectF kWide{0, 0, 93.64055f, 56.18433f};
    static constexpr CRectF kSmall{0, 0, 56.18433f, 31.83779f};
    // By default a provider is running and the fix is present and current, so widgets are drawn
    // unless a test turns one off.
    bool running = true, fix = true, current = true;
    size_t points = 0;
    CRefPtr<CNavMode2DDrawer> drawer;
    CRefPtr<WidgetContext> gc;
};

TEST_F(NavModeDrawer, LaysItsItemsOutByTheFrameSize) {
    using L = NavModeLayout;
    struct Case {
        CRectF frame;
        int item;
        CRectF want;
    };
    const Case cases[] = {
        {kWide, L::kMarker, {43.070, 24.342, 7.5, 7.5}},
        {kWide, L::kFrame, kWide},
        {kWide, L::kNextManeuver, {0, 0, 13.110, 17.698}},
        {kWide, L::kSecondManeuver, {3.933, -0.944, 5.244, 5.244}},
        {kWide, L::kTrip, {0, 40.053, 13.110, 9.551}},
        {kWide, L::kSpeed, {0, 29.242, 13.110, 10.411}},
        {kWide, L::kRouteRemain, {0, 19.290, 17.698, 9.551}},
        {kWide, L::kCompass, {63.114, 32.749, 16.855, 16.855}},
        {kWide, L::kTopBanner, {13.514, 0, 66.612, 6.208}},
        {kWide, L::kBottomLine, {13.514, 49.976, 66.612, 6.208}},
        {kWide, 9, {0, 0, 0, 0}},
        {kSmall, L::kMarker, {24.342, 12.169, 7.5, 7.5}},
        {kSmall, L::kNextManeuver, {0, 0, 12, 16.2}},
        {kSmall, L::kSecondManeuver, {3.6, -0.864, 4.8, 4.8}},
        {kSmall, L::kTrip, {0, 24.429, 12, 3.588}},
        {kSmall, L::kSpeed, {0, 20.2, 12, 3.911}},
        {kSmall, L::kRouteRemain, {0, 16.293, 16.2, 3.588}},
        {kSmall, L::kCompass, {34.315, 18.466, 9.551, 9.551}},
        {kSmall, L::kTopBanner, {12.318, 0, 31.548, 2.332}},
        {kSmall, L::kBottomLine, {12.318, 29.505, 31.548, 2.332}},
    };
    for (const Case& c : cases) {
        // The second argument is one per cent of the frame height, so the wide frame passes
        // 0.5618.
        const NavModeLayout l = NavModeLayout::compute(c.frame, c.frame.height * 0.01f);
        // The layout marker is centred on the frame: 93.64 / 2 − 3.75 = 43.07 and 56.18 / 2 − 3.75
        // = 24.34.
        const CRectF& got = l.items[c.item];
        EXPECT_NEAR(got.x, c.want.x, 2e-3) << c.frame.width << " item " << c.item;
        EXPECT_NEAR(got.y, c.want.y, 2e-3) << c.frame.width << " item " << c.item;
        EXPECT_NEAR(got.width, c.want.width, 2e-3) << c.frame.width << " item " << c.item;
        EXPECT_NEAR(got.height, c.want.height, 2e-3) << c.frame.width << " item " << c.item;
    }
    // The right limit for the banner is checked on its own with each frame's one-per-cent unit.
    EXPECT_NEAR(NavModeLayout::compute(kWide, 0.5618433f).bannerRightLimit, 72.569, 2e-3);
    EXPECT_NEAR(NavModeLayout::compute(kSmall, 0.3183779f).bannerRightLimit, 36.548, 2e-3);
}

// With no provider running, only a red circle with a two-stroke cross and the remaining-route
// widget appear; no other widget, text or image does, even when they are enabled.
TEST_F(NavModeDrawer, WithoutProviderDrawsTheRedCrossedCircleAndNoWidget) {
    running = false;
    points = 2;
    drawer->setManeuversVisible(true);
    drawer->addManeuver({"IDB_LEFT", 0, 120, 0, 0, 0});
    drawer->setTopBanner("Main street", true);
    drawer->setBottomLine("Fix lost", true);
    WidgetContext& g = paint();
    // The marker sits at the initial anchor (0.5, 0.75) of the frame.
    const float cx = kWide.width * 0.5f, cy = kWide.height * 0.75f;
    ASSERT_EQ(g.named("addEllipse(").size(), 1u);
    const std::vector<float> ellipse = argsOf(g.named("addEllipse(")[0]);
    // The circle's corner is half the 7.5 marker size off its centre: 46.82 − 3.75 = 43.07 and
    // 42.14 − 3.75 = 38.39.
    EXPECT_NEAR(ellipse[0], cx - 3.75f, 1e-3);
    EXPECT_NEAR(ellipse[1], cy - 3.75f, 1e-3);
    EXPECT_EQ(ellipse[2], 7.5f);
    EXPECT_EQ(g.named("setStrokeColor(1,0,0,1)").size(), 1u);
    EXPECT_EQ(g.named("lineTo(").size(), 2u);
    EXPECT_EQ(g.named("drawCurrentPath(2)").size(), 1u);
    // Only the remaining route (two route points) is shown.
    EXPECT_TRUE(blendedAt(drawer->itemRect(NavModeLayout::kRouteRemain)));
    for (int item : {NavModeLayout::kSpeed, NavModeLayout::kTrip, NavModeLayout::kNextManeuver})
        EXPECT_FALSE(blendedAt(drawer->itemRect(item))) << item;
    // The banner and bottom texts were set as visible, yet a paint without a provider must not
    // show them.
    EXPECT_TRUE(g.named("showText:Main street").empty());
    EXPECT_TRUE(g.named("showText:Fix lost").empty());
    EXPECT_TRUE(g.named("drawImage").empty());
    // No compass layer may exist at all, not just stay unblended.
    EXPECT_FALSE(drawer->compassWidget().layer());
}

TEST_F(NavModeDrawer, WithAFixPaintsMarkerWidgetsCompassAndTexts) {
    struct Case {
        double accuracy;
        size_t points;
        const char* fill;
        bool remain;
    };
    // The fill turns half transparent from an accuracy of 15 upward (14.9 stays opaque), and the
    // remaining route shows only from two route points on.
    const Case cases[] = {
        {5.0, 2, "setFillColor(0,0,0,1)", true},
        {14.9, 1, "setFillColor(0,0,0,1)", false},
        {15.0, 0, "setFillColor(0,0,0,0.5)", false},
        {40.0, 3, "setFillColor(0,0,0,0.5)", true},
    };
    for (const Case& c : cases) {
        // SetUp() is run again for each case, so every case paints with a new drawer and the
        // default accuracy before its own value is set.
        SetUp();
        values.fix.horizontalAccuracy = c.accuracy;
        points = c.points;
        drawer->setTopBanner("Main street", true);
        drawer->setBottomLine("Fix lost", true);
        WidgetContext& g = paint();
        EXPECT_FALSE(g.named(c.fill).empty()) << c.accuracy;
        EXPECT_TRUE(g.named("setStrokeColor(1,0,0,1)").empty()) << c.accuracy;
        EXPECT_TRUE(blendedAt(drawer->itemRect(NavModeLayout::kSpeed))) << c.accuracy;
        EXPECT_TRUE(blendedAt(drawer->itemRect(NavModeLayout::kTrip))) << c.accuracy;
        EXPECT_EQ(blendedAt(drawer->itemRect(NavModeLayout::kRouteRemain)), c.remain) << c.points;
        EXPECT_TRUE(blendedAt(drawer->itemRect(NavModeLayout::kCompass))) << c.accuracy;
        EXPECT_FALSE(g.named("showText:Main street").empty());
        EXPECT_FALSE(g.named("showText:Fix lost").empty());
    }
}

// A drive that ended (no fix for a while, after arrival say) shows no
// speed: not the last one it had. The trip and the compass stay.
TEST_F(NavModeDrawer, NoSpeedWithoutACurrentFix) {
    for (bool now : {true, false}) {
        current = now;
        paint();
        // Without a current fix the speed widget is skipped, while trip and compass are still
        // blended.
        EXPECT_EQ(blendedAt(drawer->itemRect(NavModeLayout::kSpeed)), now);
        EXPECT_TRUE(blendedAt(drawer->itemRect(NavModeLayout::kTrip))) << now;
        EXPECT_TRUE(blendedAt(drawer->itemRect(NavModeLayout::kCompass))) << now;
    }
}

// Two manoeuvres are kept: the newest takes the large slot and the older moves to the second, and
// a third one is refused until the list is cleared.
TEST_F(NavModeDrawer, KeepsTwoManeuversTheNewerLarge) {
    drawer->setManeuversVisible(true);
    const RouteRecord first{"IDB_LEFT", 0, 300, 0, 0, 0}, second{"IDB_RIGHT", 0, 800, 0, 0, 0},
        third{"IDB_UTURN", 0, 900, 0, 0, 0};
    EXPECT_TRUE(drawer->addManeuver(first));
    paint();
    EXPECT_EQ(drawer->nextManeuverWidget().bannerId(), CString("IDB_LEFT"));
    EXPECT_TRUE(blendedAt(drawer->itemRect(NavModeLayout::kNextManeuver)));
    EXPECT_FALSE(blendedAt(drawer->itemRect(NavModeLayout::kSecondManeuver)));
    // A paint clears the changed flag that the added manoeuvre set.
    EXPECT_FALSE(drawer->maneuversChanged());

    EXPECT_TRUE(drawer->addManeuver(second));
    // The third add fails while two are held, and the count stays at two.
    EXPECT_FALSE(drawer->addManeuver(third));
    EXPECT_EQ(drawer->maneuverCount(), 2);
    paint();
    EXPECT_EQ(drawer->nextManeuverWidget().bannerId(), CString("IDB_RIGHT"));
    EXPECT_DOUBLE_EQ(drawer->nextManeuverWidget().distance(), 800);
    EXPECT_EQ(drawer->secondManeuverWidget().bannerId(), CString("IDB_LEFT"));
    EXPECT_TRUE(blendedAt(drawer->itemRect(NavModeLayout::kSecondManeuver)));

    // Clearing frees both slots, so a single new manoeuvre paints alone and the second slot stays
    // empty.
    drawer->clearManeuvers();
    EXPECT_TRUE(drawer->addManeuver(third));
    paint();
    EXPECT_EQ(drawer->nextManeuverWidget().bannerId(), CString("IDB_UTURN"));
    EXPECT_FALSE(blendedAt(drawer->itemRect(NavModeLayout::kSecondManeuver)));

    // Hiding the manoeuvres stops the large widget from being blended too.
    drawer->setManeuversVisible(false);
    paint();
    EXPECT_FALSE(blendedAt(drawer->itemRect(NavModeLayout::kNextManeuver)));
}

TEST_F(NavModeDrawer, HitsMarkerThenCompassOutsideAnOpenPanel) {
    paint();
    const CRectF marker = drawer->marker().rect;
    const CRectF compass = drawer->itemRect(NavModeLayout::kCompass);
    const CPointF inMarker{marker.x + 1, marker.y + 1}, inCompass{compass.x + 1, compass.y + 1};
    // The marker is tested first, then the compass; any other point counts as the map.
    EXPECT_EQ(drawer->hitTest(inMarker), CNavMode2DDrawer::kTargetMarker);
    EXPECT_EQ(drawer->hitTest(inCompass), CNavMode2DDrawer::kTargetCompass);
    EXPECT_EQ(drawer->hitTest({1, 1}), CNavMode2DDrawer::kTargetMap);

    // An open panel over the compass hides it from the pointer and the paint.
    drawer->setPanel(false, {compass.x + 2, compass.y + 2, 5, 5});
    EXPECT_EQ(drawer->hitTest(inCompass), CNavMode2DDrawer::kTargetMap);
    paint();
    EXPECT_FALSE(blendedAt(compass));
    drawer->setPanel(true, {compass.x + 2, compass.y + 2, 5, 5});
    EXPECT_EQ(drawer->hitTest(inCompass), CNavMode2DDrawer::kTargetCompass);

    running = false;
    // Without a running provider the compass cannot be hit at all, and the point falls through to
    // the map.
    EXPECT_EQ(drawer->hitTest(inCompass), CNavMode2DDrawer::kTargetMap);
}

TEST_F(NavModeDrawer, AQuickUpdateMovesTheMarkerUntilItSnapsBack) {
    paint();
    drawer->setAnchor({0.5f, 0.64f});
    const CRectF atAnchor = drawer->marker().rect;
    // The marker is centred on the given point, and the returned rectangle spans from the moved
    // marker to the anchored one, so one redraw covers both.
    const CRectF redraw = drawer->moveMarker({20, 10}, 1.0f);
    const CNavMode2DDrawer::Marker moved = drawer->marker();
    EXPECT_FALSE(moved.atAnchor);
    EXPECT_FLOAT_EQ(moved.rect.x, 20 - 3.75f);
    EXPECT_FLOAT_EQ(moved.rect.y, 10 - 3.75f);
    EXPECT_FLOAT_EQ(redraw.x, moved.rect.x);
    EXPECT_FLOAT_EQ(redraw.y, moved.rect.y);
    // Worked: the moved corner is (16.25, 6.25), and the anchored bottom-right is (46.82 + 3.75,
    // 35.96 + 3.75) = (50.57, 39.71).
    EXPECT_FLOAT_EQ(redraw.x + redraw.width, atAnchor.x + atAnchor.width);
    EXPECT_FLOAT_EQ(redraw.y + redraw.height, atAnchor.y + atAnchor.height);
    paint();
    EXPECT_FLOAT_EQ(drawer->marker().rect.x, 20 - 3.75f);

    // Snapping returns the marker to the anchor, at 0.5 and 0.64 of the frame, and stores the
    // given heading.
    drawer->snapMarkerToAnchor(0.5f);
    paint();
    EXPECT_NEAR(drawer->marker().rect.x, kWide.width * 0.5f - 3.75f, 1e-4);
    EXPECT_NEAR(drawer->marker().rect.y, kWide.height * 0.64f - 3.75f, 1e-4);
    EXPECT_FLOAT_EQ(drawer->marker().heading, 0.5f);
}

}  // namespace
