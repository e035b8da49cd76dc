#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "guidance_fixture.h"
#include "zozodi/mapscreen/CCompassWidget.h"

namespace {

using namespace guidancetest;
using widgettest::WidgetContext;

constexpr float pi = std::numbers::pi_v<float>;

// A 60 mm compass: the ring fills (10, 10, 40, 40), centre (30, 30); the
// needle is 16 mm long, the marker's tip 30 mm from the centre.
constexpr CPointF kCentre{30, 30};
constexpr float kNeedle = 16, kTip = 30;

CPointF pointAt(const std::string& call) {
    const std::vector<float> a = argsOf(call);
    return {a.at(0), a.at(1)};
}

// The compass angle (clockwise from the top, degrees) of a point seen from
// the centre.
float angleOf(CPointF p) {
    float degrees = std::atan2(p.x - kCentre.x, kCentre.y - p.y) * 180 / pi;
    return degrees < -0.01f ? degrees + 360 : degrees;
}
float distanceOf(CPointF p) { return std::hypot(p.x - kCentre.x, p.y - kCentre.y); }

TEST_F(GuidanceWidgets, CompassNeedleAndMarkerFollowOrientationHeadingAndFixedAngle) {
    struct Case {
        const char* name;
        int orientation;
        float heading;  // degrees
        float fixed;    // degrees, or none below 0
        float needle;   // where north points on the screen
        float marker;   // where the marker points
    };
    const Case cases[] = {
        // The map turns with the heading: north turns the other way, travel
        // is straight up.
        {"heading-up", 1, 90, -1, 270, 0},
        {"heading-up 30", 1, 30, -1, 330, 0},
        // The owner holds the map north up.
        {"fixed 0", 1, 90, 0, 0, 90},
        {"fixed 45", 1, 135, 45, 315, 90},
        // North up by the settings.
        {"north-up", 0, 90, -1, 0, 90},
        {"north-up, fixed ignored", 2, 200, 45, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCompassWidget compass(values);
        compass.setRect({5, 5, 60, 60});
        compass.setFixedAngle(c.fixed * pi / 180, c.fixed >= 0);
        values.orientation = c.orientation;
        values.headingValue = c.heading * pi / 180;
        WidgetContext gc;
        compass.paint(gc);
        ASSERT_EQ(gc.layers.size(), 1u);
        WidgetContext& layer = *gc.layers[0]->gc;
        EXPECT_EQ(layer.named("addEllipse"), (std::vector<std::string>{"addEllipse(10,10,40,40)"}));
        const std::vector<std::string> lines = layer.named("lineTo");
        ASSERT_EQ(lines.size(), 6u);
        const CPointF north = pointAt(lines[0]), south = pointAt(lines[2]), tip = pointAt(lines[4]);
        EXPECT_NEAR(angleOf(north), c.needle, 0.01);
        EXPECT_NEAR(distanceOf(north), kNeedle, 1e-3);
        EXPECT_NEAR(std::fmod(angleOf(south) + 180, 360), c.needle, 0.01);
        EXPECT_NEAR(angleOf(tip), c.marker, 0.01);
        EXPECT_NEAR(distanceOf(tip), kTip, 1e-3);
        // The marker's base follows the rim 15 degrees either side.
        const std::vector<std::string> arcs = layer.named("arc");
        ASSERT_EQ(arcs.size(), 1u);
        const std::vector<float> arc = argsOf(arcs[0]);
        EXPECT_NEAR(arc[2], 20 + theme_line_width(true), 1e-4);
        EXPECT_NEAR(arc[3], (c.marker - 105) * pi / 180, 1e-3);
        EXPECT_NEAR(arc[4], (c.marker - 75) * pi / 180, 1e-3);
        EXPECT_EQ(gc.named("blendLayer"), (std::vector<std::string>{"blendLayer(5,5,-0,-0)"}));
    }
}

TEST_F(GuidanceWidgets, CompassRendersAgainOnlyForANewHeadingOrientationOrLook) {
    CCompassWidget compass(values);
    compass.setRect({0, 0, 30, 30});
    values.headingValue = 1.0f;
    WidgetContext gc;
    compass.paint(gc);
    WidgetContext& layer = *gc.layers.at(0)->gc;
    EXPECT_EQ(layer.count("clear"), 1u);
    // The same heading and orientation: a blend, nothing rendered.
    compass.paint(gc);
    EXPECT_EQ(layer.count("clear"), 1u);
    EXPECT_EQ(gc.count("blendLayer"), 2u);
    // A fixed angle alone waits for the next change.
    compass.setFixedAngle(0.5f, true);
    compass.paint(gc);
    EXPECT_EQ(layer.count("clear"), 1u);

    struct Change {
        const char* what;
        void (*apply)(CCompassWidget&, FakeValues&);
    };
    const Change changes[] = {
        {"heading", [](CCompassWidget&, FakeValues& v) { v.headingValue = 1.0001f; }},
        {"orientation", [](CCompassWidget&, FakeValues& v) { v.orientation = 0; }},
        {"selected", [](CCompassWidget& c, FakeValues&) { c.setSelected(true); }},
        {"colours", [](CCompassWidget&, FakeValues&) {
             ColorSettingsList::instance().setActiveScheme(ColorSettings::kNightScheme);
         }},
    };
    size_t renders = 1;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply(compass, values);
        compass.paint(gc);
        EXPECT_EQ(layer.count("clear"), ++renders);
        EXPECT_FALSE(compass.isDirty());
        compass.paint(gc);
        EXPECT_EQ(layer.count("clear"), renders);
    }
    // The pressed look: a thick ring in the selected colour.
    const ColorF selected = theme_text_color(true);
    EXPECT_EQ(layer.named("setStrokeColor").at(layer.named("setStrokeColor").size() - 4),
              "setStrokeColor(" + WidgetContext::num(selected.r) + "," + WidgetContext::num(selected.g) + "," +
                  WidgetContext::num(selected.b) + "," + WidgetContext::num(selected.a) + ")");
    EXPECT_EQ(gc.count("createLayer"), 1u);
}

TEST_F(GuidanceWidgets, CompassOfATallRectangleIsACentredSquareAndOutsideTheClipDrawsNothing) {
    CCompassWidget compass(values);
    compass.setRect({100, 0, 30, 60});
    WidgetContext gc;
    gc.clip = {0, 0, 50, 50};
    compass.paint(gc);
    EXPECT_TRUE(gc.calls.empty());
    gc.makesLayers = false;
    gc.clip = {0, 0, 500, 500};
    compass.paint(gc);
    EXPECT_EQ(gc.count("blendLayer"), 0u);
    gc.makesLayers = true;
    compass.paint(gc);
    EXPECT_EQ(gc.named("createLayer").back(), "createLayer(30,60,1)");
    // (10, 10, 10, 40) squared.
    EXPECT_EQ(gc.layers.at(0)->gc->named("addEllipse"), (std::vector<std::string>{"addEllipse(10,25,10,10)"}));
}

}  // namespace
