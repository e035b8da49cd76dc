/*
 * Checks the guidance distance widgets by what they record in a recording WidgetContext.
 * CDistanceWidget draws a manoeuvre icon with the distance text under it, and CWideDistanceWidget
 * puts the text beside the icon when it is wide enough. Each widget gets a RouteRecord through
 * setNextManeuver, which sets isChanged only when the banner id or the distance changes enough.
 * paint then clears the flag and keeps one rendered icon per id. The GuidanceWidgets fixture
 * supplies contentOf, shown and values, and the last test destroys widgets before colour, language
 * and brightness changes while keeping others alive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "guidance_fixture.h"
#include "zozodi/mapscreen/CCompassWidget.h"
#include "zozodi/mapscreen/CDistanceWidget.h"
#include "zozodi/mapscreen/CWideDistanceWidget.h"

namespace {

using namespace guidancetest;
using widgettest::WidgetContext;

// Sets only the banner id, the distance in metres and the direction; the direction matters only
// for the off-route arrow's id.
RouteRecord manoeuvre(const char* id, double metres, double direction = 0) {
    RouteRecord record;
    record.bannerId = CString(id);
    record.distance = metres;
    record.direction = direction;
    return record;
}

TEST_F(GuidanceWidgets, DistanceWidgetShowsTheSnappedDistanceUnderTheIcon) {
    struct Case {
        double metres;
        std::string text;  // empty: nothing drawn
    };
    // Traced values: 263 m shows as 250 m, 1200 m as 1,2 km with a comma, 4950 m and 5400 m as 5
    // km and 24 m as 24 m; zero and negative distances draw no text at all.
    const Case cases[] = {
        {1000, "1 km"},  {1200, "1,2 km"}, {4950, "5 km"},   {12345, "12 km"}, {999.9, "1 km"},
        {263, "250 m"},  {26, "25 m"},     {24, "24 m"},     {0.4, "0 m"},     {5400, "5 km"},
        {0, ""},         {-20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        CDistanceWidget widget;
        widget.setRect({10, 20, 60, 40}, 1);
        widget.setNextManeuver(manoeuvre("BAN_TURN_90", c.metres));
        WidgetContext gc;
        widget.paint(gc);
        WidgetContext& content = contentOf(gc);
        // Cleared when made, cleared again for the value.
        EXPECT_EQ(content.count("clear"), 2u);
        if (c.text.empty()) {
            EXPECT_TRUE(shown(content).empty());
        } else {
            EXPECT_EQ(shown(content), (std::vector<std::string>{c.text}));
            // Text size is 0.23 of the height 40, i.e. 9.2, with each character half that wide;
            // "250 m" is 5 × 9.2 × 0.5 = 23 wide, so x = (60 − 23) / 2 = 18.5, and the baseline is
            // 0.93 of the height.
            const float size = 0.23f * 40, width = float(c.text.size()) * size * 0.5f;
            EXPECT_EQ(content.named("setTextPosition"),
                      (std::vector<std::string>{"setTextPosition(" + WidgetContext::num((60 - width) * 0.5f) + "," +
                                                WidgetContext::num(0.93f * 40) + ")"}));
        }
        // Painting clears the change flag.
        EXPECT_FALSE(widget.isChanged());
        // The icon, always: 0.75 h high less a margin of 0.05 of that.
        const float m = 0.05f * 30;
        EXPECT_EQ(gc.named("createLayer").back(),
                  "createLayer(" + WidgetContext::num(60 - 2 * m) + "," + WidgetContext::num(30 - 2 * m) + ",1)");
        // The layer is blended at the widget's origin plus the margin: 10 + 1.5 and 20 + 1.5.
        EXPECT_EQ(gc.named("blendLayer").back(), "blendLayer(11.5,21.5,-0,-0)");
        EXPECT_EQ(gc.count("blendLayer"), 3u);
    }
}

TEST_F(GuidanceWidgets, NextManoeuvreChangesTheWidgetOnlyForANewIdOrAMoveOfMoreThanACentimetre) {
    CDistanceWidget widget;
    widget.setRect({0, 0, 60, 40}, 1);
    WidgetContext gc;
    // A new widget starts out changed, so its first paint always draws.
    EXPECT_TRUE(widget.isChanged());
    widget.setNextManeuver(manoeuvre("BAN_TURN_90", 500));
    widget.paint(gc);
    EXPECT_FALSE(widget.isChanged());
    WidgetContext& content = contentOf(gc);

    struct Step {
        RouteRecord record;
        bool changes;
        std::string id;
        double distance;
    };
    // Moves of 0.01 m or less keep the stored 500 and leave the flag clear, while 499.98 is 0.02
    // off and is taken; a different id marks the widget changed. Arrow degrees are cut toward
    // zero: 37.8 and 37.2 give 37, and -12.7 gives -12.
    const Step steps[] = {
        {manoeuvre("BAN_TURN_90", 500.01), false, "BAN_TURN_90", 500},
        {manoeuvre("BAN_TURN_90", 499.995), false, "BAN_TURN_90", 500},
        {manoeuvre("BAN_TURN_90", 499.98), true, "BAN_TURN_90", 499.98},
        {manoeuvre("BAN_TURN_45", 499.98), true, "BAN_TURN_45", 499.98},
        // Off the route: the arrow's whole degrees are part of the id.
        {manoeuvre("IDB_TOROUTE", 499.98, 37.8), true, "IDB_TOROUTE_37", 499.98},
        {manoeuvre("IDB_TOROUTE", 499.98, 37.2), false, "IDB_TOROUTE_37", 499.98},
        {manoeuvre("IDB_TOROUTE", 499.98, 38.1), true, "IDB_TOROUTE_38", 499.98},
        {manoeuvre("IDB_TOROUTE", 499.98, -12.7), true, "IDB_TOROUTE_-12", 499.98},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id + " " + std::to_string(s.record.distance));
        // Clearing the recorded calls makes the clear count show whether this one paint redrew the
        // value.
        content.calls.clear();
        widget.setNextManeuver(s.record);
        EXPECT_EQ(widget.isChanged(), s.changes);
        EXPECT_EQ(widget.bannerId(), s.id.c_str());
        EXPECT_DOUBLE_EQ(widget.distance(), s.distance);
        widget.paint(gc);
        EXPECT_EQ(content.count("clear"), s.changes ? 1u : 0u);
        EXPECT_FALSE(widget.isChanged());
    }
    // One icon per id, each rendered once.
    EXPECT_EQ(widget.icons().size(), 5u);
    // The five ids are BAN_TURN_90, BAN_TURN_45 and the arrow angles 37, 38 and -12;
    // IDB_TOROUTE_37 came twice but was rendered once, and the first paint made two other layers
    // besides its icon.
    EXPECT_EQ(gc.count("createLayer"), 2u + 5u);
}

TEST_F(GuidanceWidgets, ADirtyDistanceWidgetRendersItsIconAgain) {
    CDistanceWidget widget;
    widget.setRect({0, 0, 60, 40}, 1);
    widget.setNextManeuver(manoeuvre("BAN_FINISH", 80));
    WidgetContext gc;
    widget.paint(gc);
    // Layer 2 of the recording context holds the icon; its call count shows whether the icon was
    // rendered again.
    WidgetContext& icon = *gc.layers.at(2)->gc;
    WidgetContext& content = contentOf(gc);
    const size_t rendered = icon.calls.size();
    // With nothing changed, a second paint neither renders the icon nor clears the value.
    widget.paint(gc);
    EXPECT_EQ(icon.calls.size(), rendered);
    EXPECT_EQ(content.count("clear"), 2u);
    // A colour scheme change: the value and the icon are drawn again.
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kNightScheme);
    widget.paint(gc);
    // The icon replays its first rendering exactly, doubling the count, and the value is cleared
    // and redrawn with the same text.
    EXPECT_EQ(icon.calls.size(), 2 * rendered);
    EXPECT_EQ(content.count("clear"), 3u);
    EXPECT_EQ(shown(content).back(), "80 m");
}

TEST_F(GuidanceWidgets, WideDistanceWidgetPutsTheIconBesideTheTextAndANarrowOneShowsOnlyTheIcon) {
    CWideDistanceWidget wide;
    wide.setRect({10, 20, 80, 20}, 1);
    ASSERT_TRUE(wide.isWide());
    wide.setNextManeuver(manoeuvre("BAN_TURN_90", 1200));
    WidgetContext gc;
    wide.paint(gc);
    WidgetContext& content = contentOf(gc);
    EXPECT_EQ(shown(content), (std::vector<std::string>{"1,2 km"}));
    // Size 0.6 h; centred in the width right of the icon's square.
    const float width = 6 * 12 * 0.5f;
    EXPECT_EQ(content.named("setTextPosition"),
              (std::vector<std::string>{"setTextPosition(" + WidgetContext::num(20 + (80 - 20 - width) * 0.5f) + ",14)"}));
    // The icon is the 20 square less a margin of 0.05 × 20 = 1 on each side, blended at 10 + 1 and
    // 20 + 1.
    EXPECT_EQ(gc.named("createLayer").back(), "createLayer(18,18,1)");
    EXPECT_EQ(gc.named("blendLayer").back(), "blendLayer(11,21,-0,-0)");
    EXPECT_FALSE(wide.isChanged());

    // Narrow (w not above 1.2 h): no text, the distance kept for later, the
    // icon over the whole widget, here without its plate.
    CWideDistanceWidget narrow;
    // 24 is not above 1.2 × 20 = 24, so this widget is narrow.
    narrow.setRect({100, 20, 24, 20}, 1);
    ASSERT_FALSE(narrow.isWide());
    narrow.setNoIconBackground(true);
    narrow.setNextManeuver(manoeuvre("BAN_TURN_90", 1200));
    WidgetContext narrowGc;
    narrow.paint(narrowGc);
    // Only the clear is recorded, and the flag stays set because the text was never drawn.
    EXPECT_EQ(contentOf(narrowGc).calls, (std::vector<std::string>{"clear()"}));
    EXPECT_TRUE(narrow.isChanged());
    // The icon fills the whole 24 by 20 rectangle with no margin and sits at the widget's origin.
    EXPECT_EQ(narrowGc.named("createLayer").back(), "createLayer(24,20,1)");
    EXPECT_EQ(narrowGc.named("blendLayer").back(), "blendLayer(100,20,-0,-0)");
    WidgetContext& icon = *narrowGc.layers.at(2)->gc;
    // With setNoIconBackground the icon draws no rounded plate, only its path.
    EXPECT_EQ(icon.count("addRoundedRect"), 0u);
    EXPECT_EQ(icon.count("moveTo"), 1u);
}

// The trip computer makes and destroys its widgets: none that is gone may
// be called by the colour or the language chain.
TEST_F(GuidanceWidgets, DestroyedCompassAndDistanceWidgetsAreNotToldOfColourOrLanguageChanges) {
    CDistanceWidget keptDistance;
    CCompassWidget keptCompass(values);
    // Each round builds, paints and destroys a compass, a distance widget and a wide one, so the
    // changes below arrive after these objects are gone.
    for (int i = 0; i < 3; ++i) {
        auto compass = std::make_unique<CCompassWidget>(values);
        auto distance = std::make_unique<CDistanceWidget>();
        auto wide = std::make_unique<CWideDistanceWidget>();
        WidgetContext gc;
        compass->setRect({0, 0, 30, 30});
        compass->paint(gc);
        distance->setRect({0, 40, 60, 40}, 1);
        distance->paint(gc);
    }
    auto between = std::make_unique<CCompassWidget>(values);
    CCompassWidget newest(values);
    // The widget made after the loop is destroyed while one made after it still lives.
    between.reset();
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kNightScheme);
    CStrResMgr::instance().setLanguage(1 - CStrResMgr::instance().current());
    theme_set_brightness(60);
    // Every widget still alive is marked dirty by the changes.
    EXPECT_TRUE(keptCompass.isDirty());
    EXPECT_TRUE(newest.isDirty());
    EXPECT_TRUE(keptDistance.isDirty());
    // Brightness goes back to neutral so later tests in the process start from the default.
    theme_set_brightness(ColorSettings::kNeutralBrightness);
}

}  // namespace
