// The map screen's views and panels at every screen shape the program
// accepts: whatever they draw has a size and stays on the screen, from a
// strip of 4096 x 320 pixels to a column of 320 x 4096.
#include <gtest/gtest.h>

#include "support/screen_shapes.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/mapscreen/CJamPanel.h"
#include "zozodi/mapscreen/CMapMode2DDrawer.h"
#include "zozodi/mapscreen/CMapScalerDrawer.h"
#include "zozodi/mapscreen/NavModeLayout.h"

namespace {

using namespace zozodi;
using navtest::misfit;

TEST(ScreenShapes, TheNavigationViewsItemsHaveASizeAndStayOnTheScreen) {
    using L = NavModeLayout;
    const struct {
        L::Item item;
        const char* name;
        float slack;
    } items[] = {
        {L::kMarker, "marker", 0},
        {L::kCompass, "compass", 0},
        {L::kBottomLine, "bottom line", 0},
        {L::kTopBanner, "top banner", 0},
        {L::kNextManeuver, "next manoeuvre", 0},
        // Its top edge rises over the screen's by 0.18 of its size.
        {L::kSecondManeuver, "second manoeuvre", 0.18f * 0.4f * 15.0f},
        {L::kSpeed, "speed", 0},
        {L::kRouteRemain, "remaining route", 0},
        {L::kTrip, "trip", 0},
    };
    for (const navtest::ScreenShape& s : navtest::accepted_screen_shapes()) {
        const L l = L::compute({0, 0, s.width, s.height}, 0.01f * s.height);
        for (const auto& i : items)
            EXPECT_EQ(misfit(l.items[i.item], s.width, s.height, i.slack), "") << s.name << " " << i.name;
        // The text lines come out of the left column's way...
        EXPECT_LE(l.items[L::kNextManeuver].y + l.items[L::kNextManeuver].height, l.items[L::kRouteRemain].y)
            << s.name;
        // ... and the top banner keeps some width left of its limit.
        EXPECT_GT(l.bannerRightLimit, l.items[L::kTopBanner].x) << s.name;
        // A portrait screen's compass is no larger than the landscape
        // one's and stays below the vehicle marker at its usual height.
        if (s.width < s.height) {
            const L landscape = L::compute({0, 0, s.height, s.width}, 0.01f * s.width);
            EXPECT_LE(l.items[L::kCompass].width, landscape.items[L::kCompass].width + 1e-4f) << s.name;
            EXPECT_GT(l.items[L::kCompass].y, 0.64f * s.height + 7.5f / 2) << s.name;
        }
    }
}

TEST(ScreenShapes, TheBrowseViewsBackButtonAndCompassHaveASizeAndStayOnTheScreen) {
    for (const navtest::ScreenShape& s : navtest::accepted_screen_shapes()) {
        CRefPtr<CMapMode2DDrawer> d(new CMapMode2DDrawer());
        d->layout({0, 0, s.width, s.height});
        for (int item : {CMapMode2DDrawer::kBackButton, CMapMode2DDrawer::kCompass})
            EXPECT_EQ(misfit(d->itemRect(item), s.width, s.height), "") << s.name << " item " << item;
    }
}

TEST(ScreenShapes, TheMapScalersPartsHaveASizeAndStayOnTheScreen) {
    for (const navtest::ScreenShape& s : navtest::accepted_screen_shapes()) {
        const AppLayout layout(s.width, s.height);
        // The map screen's scaler reaches 0.3 beyond the screen, as the
        // button below it, and offers the automatic row; the one of the
        // search screens does not.
        const struct {
            CRectF frame;
            bool withAuto;
        } scalers[] = {{layout.mapScaler(), true}, {layout.hiddenMapScaler(), false}};
        for (const auto& scaler : scalers) {
            CRefPtr<CMapScalerDrawer> d(new CMapScalerDrawer(scaler.withAuto));
            CRectF rect = scaler.frame;
            d->layout(rect, s.height);
            for (int part : {CMapScalerDrawer::kZoomIn, CMapScalerDrawer::kMiddle, CMapScalerDrawer::kZoomOut})
                EXPECT_EQ(misfit(d->partRect(part), s.width, s.height, 0.3f), "") << s.name << " part " << part;
            const CRectF row = d->partRect(CMapScalerDrawer::kList);
            const CRectF list{row.x, row.y, row.width, float(d->drawnRows()) * row.height};
            EXPECT_EQ(misfit(list, s.width, s.height, 0.3f), "") << s.name << " list";
        }
    }
}

TEST(ScreenShapes, TheTrafficPanelsLightHasASizeAndStaysOnTheScreen) {
    for (const navtest::ScreenShape& s : navtest::accepted_screen_shapes()) {
        CJamPanelDrawer d;
        d.layout(AppLayout(s.width, s.height).jamPanel());
        EXPECT_EQ(misfit(d.m_LightRect, s.width, s.height), "") << s.name;
        EXPECT_EQ(misfit(d.m_Widget.rect(), s.width, s.height), "") << s.name;
    }
}

}  // namespace
