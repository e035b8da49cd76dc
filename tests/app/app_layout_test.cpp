#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_shapes.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/app/AppRoots.h"

namespace {

using zozodi::AppLayout;
using zozodi::CRectF;

void expectRect(const CRectF& got, const CRectF& want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.width, want.width) << what;
    EXPECT_FLOAT_EQ(got.height, want.height) << what;
}

TEST(AppLayout, ValuesOfA96By72Screen) {
    const AppLayout l(96, 72);
    EXPECT_FLOAT_EQ(l.hB, 7.92f);
    EXPECT_FLOAT_EQ(l.yB, 64.08f);
    EXPECT_FLOAT_EQ(l.wB, 13.44f);
    EXPECT_FLOAT_EQ(l.g, 0.72f);
    EXPECT_FLOAT_EQ(l.wC, 13.44f);
    EXPECT_EQ(l.hC, 7.0f);  // 0.667 * 13.44 = 8.96 is above 7
    EXPECT_EQ(l.hJ, 12.0f);  // 0.17 * 72 = 12.24
    EXPECT_FLOAT_EQ(l.wJ, 33.6f);
    EXPECT_FLOAT_EQ(l.m, 1.44f);
    EXPECT_EQ(l.wE, 19.0f);  // 0.19 * 96 = 18.24
    EXPECT_EQ(l.hE, 27.599998f);  // 1.125 * 19 = 21.375; exactly the float below 27.6
    EXPECT_LT(l.hE, 27.6f);
    EXPECT_FLOAT_EQ(l.jamPanel().x, 47.52f);
}

TEST(AppLayout, BoundsOfTheCornerWidthsAndTheMargin) {
    struct Row {
        float W, H;
        float wB, wC, wJ, m, hE;
    };
    const std::vector<Row> rows = {
        {60, 40, 12, 12, 30, 0.8f, 27.599998f},                // narrow: every lower bound
        {100, 60, 14, 14, 35, 1.2f, 27.599998f},               // between the bounds
        {200, 120, 28, 15, 70, 1.5f, 1.125f * (0.19f * 200)},  // wide: wC and m at their upper bounds
    };
    for (const Row& r : rows) {
        const AppLayout l(r.W, r.H);
        const std::string what = std::to_string(int(r.W)) + "x" + std::to_string(int(r.H));
        EXPECT_FLOAT_EQ(l.wB, r.wB) << what;
        EXPECT_FLOAT_EQ(l.wC, r.wC) << what;
        EXPECT_FLOAT_EQ(l.wJ, r.wJ) << what;
        EXPECT_FLOAT_EQ(l.m, r.m) << what;
        EXPECT_FLOAT_EQ(l.hE, r.hE) << what;
    }
}

TEST(AppLayout, TheScalerBoundsComeFromDoublePrecisionRoundedOnce) {
    for (float H : {72.0f, 48.3f, 101.7f}) {
        const AppLayout l(96, H);
        EXPECT_EQ(l.a, float(0.275 * double(H))) << H;
        EXPECT_EQ(l.b, float(0.875 * double(H))) << H;
        const CRectF scaler = l.hiddenMapScaler();
        EXPECT_EQ(scaler.y, l.a);
        EXPECT_EQ(scaler.height, l.b - l.a);
    }
}

TEST(AppLayout, FramesOfA96By72Screen) {
    const AppLayout l(96, 72);
    struct Row {
        const char* frame;
        CRectF got, want;
    };
    const float W = 96, H = 72;
    const std::vector<Row> rows = {
        {"MENU button", l.menuButton(), {0, 64.08f, 13.44f, 7.92f}},
        {"clock panel", l.clockPanel(), {W - 13.44f, 0, 13.44f, 7}},
        {"user-functions button", l.userFunctionsButton(), {W - 13.44f, 64.08f, 13.74f, 8.22f}},
        {"traffic panel", l.jamPanel(), {47.52f, 0, 33.6f, 12}},
        // Down to the user-functions button's right edge, 0.3 beyond the screen.
        {"map scaler", l.mapScaler(), {W - 13.44f, 7, 13.74f, 64.08f - 7}},
        {"route progress strip", l.routeProgressStrip(), {0, 71, W, 1}},
        {"context menu", l.contextMenu(), {0, 10.8f, 18.24f, 50.4f}},
        {"route restore banner", l.routeRestoreBanner(), {0, 0, W - 13.44f - 1.44f, 10.8f}},
        {"custom button bar", l.customButtonBar(), {14.16f, 64.08f, W - 13.44f - 14.16f - 0.72f, 7.92f}},
        {"emerging menu", l.emergingMenu(), {W - 13.44f - 19 - 1.44f, 12.72f, 19, 27.599998f}},
        {"keyboard", l.keyboard(), {0, 17.28f, W, 64.08f - 17.28f}},
        {"hidden map scaler", l.hiddenMapScaler(), {W - 13.44f, 19.8f, 13.44f, 63 - 19.8f}},
        {"routing context menu", l.routingContextMenu(), {0, 10.8f, 18.24f, 50.4f}},
        {"route tab", l.routeTab(), {57.6f, 6.48f, 38.4f, 63.36f - 6.48f}},
        {"route progress", l.routeProgress(), {0.72f, H - 1.5f - 8.64f - 0.72f, W - 1.44f, 1.5f}},
        // {0, 0.09 H, W, 0.79 H} grown by -0.03 H on every side.
        {"curve editor", l.curveEditor(), {0.03f * H, 0.12f * H, W - 0.06f * H, 0.73f * H}},
    };
    for (const Row& r : rows) expectRect(r.got, r.want, r.frame);
}

// Every frame the program lays out at start, on every screen shape it
// accepts: each has a size and lies on the screen (the user-functions
// button and the scaler above it reach 0.3 beyond the screen's edges).
TEST(AppLayout, EveryFrameHasASizeAndStaysOnTheScreenAtEveryAcceptedShape) {
    for (const navtest::ScreenShape& s : navtest::accepted_screen_shapes()) {
        const AppLayout l(s.width, s.height);
        for (const zozodi::AppRootRow& root : zozodi::app_root_table())
            for (const zozodi::AppChildRow& child : root.children)
                EXPECT_EQ(navtest::misfit((l.*child.rect)(), s.width, s.height, 0.3f), "")
                    << s.name << " " << root.rootKey << " " << child.name;
        // The traffic panel, the emerging menu and the route restore banner
        // sit left of the clock.
        EXPECT_LE(l.jamPanel().x + l.jamPanel().width, l.clockPanel().x) << s.name;
        EXPECT_LT(l.routeRestoreBanner().x + l.routeRestoreBanner().width, l.clockPanel().x) << s.name;
        EXPECT_LE(l.emergingMenu().x + l.emergingMenu().width, l.clockPanel().x) << s.name;
    }
}

}  // namespace
