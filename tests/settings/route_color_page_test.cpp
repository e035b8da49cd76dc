// The route colour page: taps and strokes on the colour sliders, the
// buttons that switch a route part's colours off and on, the day/night item
// that writes pending colours before it switches, and what leaving writes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "settings/page_machine.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/mapscreen/MapRouteColors.h"
#include "zozodi/mapscreen/SliderSpectrum.h"
#include "zozodi/settings/CRouteColorPage.h"
#include "zozodi/settings/SettingsEvents.h"

namespace settingstest {
namespace {

using Part = CRouteColorDrawer::Part;

// Fixture that registers a colour scheme list built over the profile as the map command schemes,
// and connects a flag that the page sets when it writes route colours. Each test opens the page
// itself.
class RouteColorPage : public PageMachineTest {
protected:
    void SetUp() override {
        PageMachineTest::SetUp();
        schemes = std::make_unique<ColorSettingsList>(*profile);
        setMapCommandColorSchemes(schemes.get());
        // The flag is atomic; the tests read it with load() or read and clear it with
        // exchange(false).
        connectRouteColorsChangedFlag(&changed);
    }
    void TearDown() override {
        // The flag is disconnected first, before the page, the machine and the schemes go in the
        // order noted below.
        disconnectRouteColorsChangedFlag(&changed);
        // The page leaves with the machine; the schemes go before their profile.
        if (root) root->setFSM(nullptr);
        machine.reset();
        setMapCommandColorSchemes(nullptr);
        schemes.reset();
        PageMachineTest::TearDown();
    }
    // Builds the page and its drawer, activates and paints, then posts the opening event and
    // paints again, so the slider rectangles reflect the opened page before any tap.
    void open() {
        page = new CRouteColorState();
        drawer = new CRouteColorDrawer();
        build(page, drawer, {&CRouteColorEvent::classInfo()});
        activate();
        paint();
        post(CRefPtr<CEvent>(new CRouteColorEvent()));
        paint();
    }
    // Leaves with an empty event; the tests then check what leaving wrote into the active scheme.
    void leave() {
        CRefPtr<CEvent> none;
        page->leave(none);
    }
    // A point on the slider's colour bar, `share` of the way down.
    CPointF onBar(Part part, float share) const {
        // The x centre of the colour bar, with share 0 at its top and 1 at its bottom; 0.5 is the
        // middle.
        const CRectF bar = drawer->slider(part).barRect();
        return {bar.x + bar.width / 2, bar.y + share * bar.height};
    }
    // The scheme that leaving writes to.
    ColorSettings& active() { return *schemes->getActive(); }

    std::unique_ptr<ColorSettingsList> schemes;
    std::atomic<bool> changed{false};
    CRouteColorState* page = nullptr;
    CRouteColorDrawer* drawer = nullptr;
};

TEST_F(RouteColorPage, ATapSetsTheLevelUnderTheReleaseAndEnablesThePair) {
    // No custom route colour yet: every slider stands for none.
    open();
    for (Part p : {Part::routeBody, Part::routeFrame, Part::passedBody, Part::passedFrame})
        EXPECT_FALSE(drawer->sliderEnabled(p)) << p;
    // The level set is the slider's valueAt of the release point, so the tap sets exactly the
    // level under the stylus.
    tap(onBar(Part::routeFrame, 0.5f));
    EXPECT_EQ(drawer->sliderLevel(Part::routeFrame), drawer->slider(Part::routeFrame).valueAt(onBar(Part::routeFrame, 0.5f)));
    // Setting the route frame enables its pair, route body and frame, but leaves the passed pair
    // off.
    EXPECT_TRUE(drawer->sliderEnabled(Part::routeBody) && drawer->sliderEnabled(Part::routeFrame));
    EXPECT_FALSE(drawer->sliderEnabled(Part::passedBody) || drawer->sliderEnabled(Part::passedFrame));
    EXPECT_TRUE(page->dirty());
    // The page stays dirty until leaving writes, and no part remains pressed after the release.
    EXPECT_EQ(drawer->pressedPart(), -1);
}

TEST_F(RouteColorPage, AVerticalStrokeMovesByWholeMillimetresAndTheReleaseDoesNotJump) {
    open();
    tap(onBar(Part::passedBody, 0.5f));
    const int start = drawer->sliderLevel(Part::passedBody);
    const CPointF from = onBar(Part::passedBody, 0.5f);
    // Up by 12.7 mm in moves of 4.3, 4.3 and 4.1: 4 + 4 + 4 levels.
    stroke(from, {{from.x, from.y - 4.3f}, {from.x, from.y - 8.6f}, {from.x, from.y - 12.7f}},
           {from.x, from.y - 12.7f});
    // Moving up raises the level, and the release at the last move's point adds nothing, so the
    // total stays at the twelve levels of the three moves.
    EXPECT_EQ(drawer->sliderLevel(Part::passedBody), start + 12);
}

TEST_F(RouteColorPage, TheRouteButtonSwitchesThePairOffAndOn) {
    open();
    tap(onBar(Part::routeBody, 0.3f));
    ASSERT_TRUE(drawer->sliderEnabled(Part::routeBody));
    // (x + 2, y + 2) lies just inside the route button's top left corner.
    tap({drawer->partRect(Part::routeButton).x + 2, drawer->partRect(Part::routeButton).y + 2});
    EXPECT_FALSE(drawer->sliderEnabled(Part::routeBody) || drawer->sliderEnabled(Part::routeFrame));
    // A switched-off pair shows a colour with alpha 0.
    EXPECT_EQ(drawer->sliderColor(Part::routeBody).a, 0.0f);
    tap({drawer->partRect(Part::routeButton).x + 2, drawer->partRect(Part::routeButton).y + 2});
    EXPECT_TRUE(drawer->sliderEnabled(Part::routeBody) && drawer->sliderEnabled(Part::routeFrame));
}

TEST_F(RouteColorPage, TheDayNightItemWritesPendingColoursBeforeItSwitches) {
    // Day mode with the day scheme active; the night scheme gets its own route colours, so a write
    // to the wrong scheme would show.
    settings->setDayNightMode(MainSettings::kDay);
    schemes->setActiveScheme(ColorSettings::kDayScheme);
    ColorSettings* night = schemes->getScheme(ColorSettings::kNightScheme);
    night->setRouteBodyColor(0, 0, 1, 1);
    night->setRouteFrameColor(0, 1, 0, 1);
    open();
    EXPECT_EQ(drawer->dayNightLabel(), 0);
    tap(onBar(Part::routeBody, 0.25f));
    // The colour chosen by the tap is still pending; nothing is written until the day/night item
    // or leaving.
    const ColorF chosen = drawer->sliderColor(Part::routeBody);
    // The bar's day/night item; the scheme follows the setting as the map
    // screen's listener would switch it.
    tap(centreOf(drawer->itemBar().cellRect(CRouteColorDrawer::barDayNight)));
    EXPECT_EQ(settings->getDayNightMode(), MainSettings::kNight);
    // exchange(false) both checks that the colours were written and clears the flag for later
    // checks.
    EXPECT_TRUE(changed.exchange(false)) << "the day colours were written first";
    const ColorF day = schemes->getScheme(ColorSettings::kDayScheme)->getRouteBodyColor();
    EXPECT_NEAR(day.r, chosen.r, 1e-5);
    EXPECT_NEAR(day.b, chosen.b, 1e-5);
    // Alpha 1 marks a custom colour in use.
    EXPECT_EQ(day.a, 1.0f);
    // The label turns from 0, day, to 1, night.
    EXPECT_EQ(drawer->dayNightLabel(), 1);
    // Leaving restores the user's own mode.
    leave();
    EXPECT_EQ(settings->getDayNightMode(), MainSettings::kDay);
}

TEST_F(RouteColorPage, LeavingWritesOnlyWhatChangedAndOnlyMarksTheRenderer) {
    open();
    leave();
    EXPECT_FALSE(changed.load()) << "no change: nothing written";
    // With nothing touched, the active scheme keeps a negative alpha, which these tests read as no
    // custom colour at all; 0 marks a colour switched off, as below.
    EXPECT_LT(active().getRouteBodyColor().a, 0.0f);

    open();
    tap(onBar(Part::routeBody, 0.5f));
    leave();
    EXPECT_TRUE(changed.load()) << "the renderer takes them at its next render";
    EXPECT_EQ(active().getRouteBodyColor().a, 1.0f);
    EXPECT_EQ(active().getRouteFrameColor().a, 1.0f);
    // The passed pair was never enabled, so its body is stored with alpha 0.
    EXPECT_EQ(active().getPassedRouteBodyColor().a, 0.0f) << "no custom colour for the part driven";
    EXPECT_FALSE(page->dirty());
    const ColorF c = active().getRouteBodyColor();
    // The stored colour maps back through slider_value_of_color to the level the slider showed.
    EXPECT_EQ(slider_value_of_color(c.r, c.g, c.b), drawer->sliderLevel(Part::routeBody));
}

}  // namespace
}  // namespace settingstest
