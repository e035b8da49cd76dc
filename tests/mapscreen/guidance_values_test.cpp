/*
 * Checks the guidance formatting helpers and the speed, route, trip and coordinate widgets against
 * values set on the fixture's FakeValues. Each widget paints into a recording WidgetContext. Its
 * first paint makes a background layer, which holds the unit or the finish mark, and a content
 * layer, which holds the values. The tests read the texts and positions recorded in each layer.
 * The redraw tests clear the content layer's calls between paints, so an empty list proves that a
 * paint left the layer alone, and invalidate() forces the next paint to draw again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "guidance_fixture.h"
#include "zozodi/mapscreen/CCoordinateWidget.h"
#include "zozodi/mapscreen/CRouteRemainWidget.h"
#include "zozodi/mapscreen/CSpeedWidget.h"
#include "zozodi/mapscreen/CTripWidget.h"
#include "zozodi/mapscreen/GuidanceFormat.h"

namespace {

using namespace guidancetest;
using widgettest::WidgetContext;

// The cases expect rounding to the nearest step, with halves going up and the step growing with
// the distance: 24.6 gives 25, 47.5 gives 50, 263 gives 250, 1049 gives 1000 and 12500 gives
// 13000.
TEST(GuidanceFormat, SnapDistanceRoundsToTheStepOfItsRange) {
    struct Case {
        double metres, want;
    };
    const Case cases[] = {
        {0, 0},        {24, 24},      {24.4, 24},    {24.6, 25},   {26, 25},     {47.4, 45},
        {47.5, 50},    {249, 250},    {263, 250},    {275, 300},   {999.9, 1000}, {1049, 1000},
        {9949, 9900},  {9950, 10000}, {12345, 12000}, {12500, 13000},
    };
    for (const Case& c : cases) EXPECT_EQ(snap_distance(c.metres), c.want) << c.metres;
    // A NaN distance comes out as 0, not as NaN.
    EXPECT_EQ(snap_distance(std::nan("")), 0);
}

// Pairs on each side of a half step show where the rounding turns: 54 and 55 give 50 and 60, 974
// and 975 give 950 and 1000, 1049 and 1050 give 1000 and 1100, and 10499 and 10500 give 10000 and
// 11000. A negative distance such as -3 is returned unchanged.
TEST(GuidanceFormat, SnapDistanceIntSteps) {
    struct Case {
        int64_t metres, want;
    };
    // Each step's range ends where the next one's starts.
    const Case cases[] = {
        {0, 0},       {24, 24},     {25, 25},       {27, 25},       {48, 50},        {49, 50},
        {50, 50},     {54, 50},     {55, 60},       {249, 250},     {250, 250},      {274, 250},
        {974, 950},   {975, 1000},  {990, 1000},    {999, 1000},    {1049, 1000},    {1050, 1100},
        {9940, 9900}, {9949, 9900}, {9950, 10000},  {9999, 10000},  {10000, 10000},  {10499, 10000},
        {10500, 11000}, {-3, -3},
    };
    for (const Case& c : cases) EXPECT_EQ(snap_distance_int(c.metres), c.want) << c.metres;
}

// Fractions of a second are dropped, so 3661.9 s is 1 h 1 min 1 s and 59.99 s is 59 s. A negative
// time gives all zeros. The hour count wraps at 256, so 256 h 1 min 1 s comes back as 0, 1, 1.
TEST(GuidanceFormat, SplitSecondsAndHemisphereLetters) {
    struct Case {
        double seconds;
        int hours, minutes, secs;
    };
    const Case cases[] = {
        {0, 0, 0, 0},       {3661.9, 1, 1, 1},  {3660, 1, 1, 0},   {59.99, 0, 0, 59},
        {86399, 23, 59, 59}, {-5, 0, 0, 0},     {256 * 3600.0 + 61, 0, 1, 1},
    };
    for (const Case& c : cases) {
        const SplitSeconds s = split_seconds(c.seconds);
        EXPECT_EQ(s.hours, c.hours) << c.seconds;
        EXPECT_EQ(s.minutes, c.minutes) << c.seconds;
        EXPECT_EQ(s.seconds, c.secs) << c.seconds;
    }
    // Only a strictly positive angle gives N or E; zero counts as south and west.
    EXPECT_EQ(latitude_letter(0.1), 'N');
    EXPECT_EQ(latitude_letter(0.0), 'S');
    EXPECT_EQ(latitude_letter(-0.1), 'S');
    EXPECT_EQ(longitude_letter(0.1), 'E');
    EXPECT_EQ(longitude_letter(0.0), 'W');
    EXPECT_EQ(longitude_letter(-0.1), 'W');
}

// The widget multiplies the source's speed by 3.6 and drops the fraction, so 0.27 gives 0 rather
// than 1, and shownSpeed() holds the same whole number as the text.
TEST_F(GuidanceWidgets, SpeedIsShownInWholeKmhAndDrawnAgainOnlyWhenTheyChange) {
    CSpeedWidget widget(values);
    widget.setRect({0, 0, 40, 20}, 1);
    WidgetContext gc;
    values.speedValue = 0.27f;  // 0.97 km/h
    widget.paint(gc);
    WidgetContext& content = contentOf(gc);
    EXPECT_EQ(shown(content), (std::vector<std::string>{"0"}));
    EXPECT_EQ(widget.shownSpeed(), 0);

    // "36": 2 bytes at 15 mm are 15 mm wide, centred, baseline 0.7 h.
    values.speedValue = 10.0f;
    // Calls are cleared before each paint, so the expectation holds only what this paint drew: a
    // full content render that starts with clear().
    content.calls.clear();
    widget.paint(gc);
    EXPECT_EQ(content.calls, (std::vector<std::string>{"clear()", "setAntialias(1)", "setFontSize:Tahoma(15)",
                                                        "setFillColor(0,0,0,1)", "setTextPosition(12.5,14)",
                                                        "showText:36"}));
    // 36.72 km/h is still 36: the layer is left alone.
    values.speedValue = 10.2f;
    content.calls.clear();
    widget.paint(gc);
    EXPECT_TRUE(content.calls.empty());
    // 10.3 × 3.6 = 37.08, whose whole part differs from 36, so the layer is drawn again; the list
    // was already empty after the previous paint.
    values.speedValue = 10.3f;
    widget.paint(gc);
    EXPECT_EQ(shown(content), (std::vector<std::string>{"37"}));
    // A dirty widget draws its value again.
    content.calls.clear();
    // invalidate() forces a draw even though 37 is unchanged.
    widget.invalidate();
    widget.paint(gc);
    EXPECT_EQ(shown(content), (std::vector<std::string>{"37"}));

    // The unit in the background, at the bottom right.
    WidgetContext& background = *gc.layers[0]->gc;
    EXPECT_EQ(shown(background).back(), "km/h");
    const std::vector<std::string> positions = background.named("setTextPosition");
    // The unit font is 0.22 × 20 = 4.4 mm, so "km/h" (4 bytes at half the size each) is 8.8 mm
    // wide. It sits 2.3 in from the right and bottom edges, at (28.9, 17.7).
    const float size = 0.22f * 20, width = 4 * size * 0.5f;
    EXPECT_EQ(positions.back(), "setTextPosition(" + WidgetContext::num(40 - width - 2.3f) + "," +
                                    WidgetContext::num(20 - 2.3f) + ")");
}

// 9940 snaps to 9900 and shows as 9,9 km with a comma. Whole kilometres such as 10, 1 and 2 show
// no decimal, and 974 snaps to 950 and stays in metres. The time is hh:mm with seconds dropped, so
// 59 s is 00:00 and 86400 s is 24:00.
TEST_F(GuidanceWidgets, RouteWidgetShowsSnappedDistanceAndTime) {
    struct Case {
        int64_t metres, seconds;
        std::string distance, time;
    };
    const Case cases[] = {
        {9940, 0, "9,9 km", "00:00"},  {9999, 59, "10 km", "00:00"},   {999, 60, "1 km", "00:01"},
        {990, 3661, "1 km", "01:01"},  {974, 36000, "950 m", "10:00"}, {2000, 86400, "2 km", "24:00"},
        {0, 0, "0 m", "00:00"},        {123456, 7200, "123 km", "02:00"},
    };
    // Each case builds a fresh widget and context, so every paint is a first paint and draws
    // whatever the totals are.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        CRouteRemainWidget widget(values);
        widget.setRect({0, 0, 100, 20}, 1);
        values.totals = {c.metres, c.seconds};
        WidgetContext gc;
        widget.paint(gc);
        EXPECT_EQ(shown(contentOf(gc)), (std::vector<std::string>{c.distance, c.time}));
    }
}

TEST_F(GuidanceWidgets, RouteWidgetFitsBothLinesRightOfTheFinishMark) {
    CRouteRemainWidget widget(values);
    widget.setRect({0, 0, 100, 20}, 1);
    values.totals = {974, 3600};
    WidgetContext gc;
    widget.paint(gc);
    // Both lines start at 65 - 20 / 2 = 55, the centre of the 70-wide area that begins at 30 less
    // half the text width.
    WidgetContext& content = contentOf(gc);
    // "950 m" at 8 mm is 20 mm wide, under 0.95 of the 70 mm area; the time
    // takes the same size.
    EXPECT_EQ(content.named("setTextPosition"),
              (std::vector<std::string>{"setTextPosition(55,8)", "setTextPosition(55,16)"}));
    EXPECT_EQ(content.fontSizes, (std::vector<float>{8, 8}));

    // The finish mark: a circle in the left 0.3 w, as wide as the height
    // allows; "F" at 0.7 of its height.
    WidgetContext& background = *gc.layers[0]->gc;
    // The circle's side is the smaller of the height and the 0.3 w strip less T, the theme line
    // width, and it sits T in from the left edge; at height 20 the side is 20 and the circle's top
    // is at 0.
    const float T = theme_line_width(true);
    EXPECT_EQ(background.named("addEllipse").back(), "addEllipse(" + WidgetContext::num(T) + ",0,20,20)");
    EXPECT_EQ(shown(background).back(), "F");
    EXPECT_EQ(background.fontSizes.back(), 14);

    // A taller widget centres a square circle in its height.
    CRouteRemainWidget tall(values);
    // Painted into the same context, the tall widget's layers come after the first widget's two,
    // so its background is layers[2]; 30 - T is less than its height of 40, so the circle is
    // centred vertically.
    tall.setRect({0, 30, 100, 40}, 1);
    tall.paint(gc);
    const float side = 30 - T;
    EXPECT_EQ(gc.layers[2]->gc->named("addEllipse").back(),
              "addEllipse(" + WidgetContext::num(T) + "," + WidgetContext::num((40 - side) / 2) + "," +
                  WidgetContext::num(side) + "," + WidgetContext::num(side) + ")");
}

TEST_F(GuidanceWidgets, RouteWidgetDrawsAgainOnlyForNewTotals) {
    CRouteRemainWidget widget(values);
    widget.setRect({0, 0, 100, 20}, 1);
    values.totals = {0, 0};
    WidgetContext gc;
    widget.paint(gc);  // zero totals are drawn the first time
    WidgetContext& content = contentOf(gc);
    EXPECT_EQ(shown(content).size(), 2u);
    content.calls.clear();
    widget.paint(gc);
    EXPECT_TRUE(content.calls.empty());
    // Only the time changes, from 0 to 60 s, and both lines are drawn again.
    values.totals.time = 60;
    widget.paint(gc);
    EXPECT_EQ(shown(content), (std::vector<std::string>{"0 m", "00:01"}));
    content.calls.clear();
    widget.invalidate();
    widget.paint(gc);
    EXPECT_EQ(shown(content).size(), 2u);
}

// The trip widget lists the driving time before the distance. Below a day the time is hh:mm, so
// 3599 s is 00:59 and 86399 s is 23:59. From a day on it is d:hh:mm, so 90061 s (1 day 1 h 1 min)
// is 1:01:01. Distances snap as for the route: 263 to 250 m and 1500 to 1,5 km.
TEST_F(GuidanceWidgets, TripWidgetShowsDistanceOverDrivingTime) {
    struct Case {
        double metres, seconds;
        std::string distance, time;
    };
    const Case cases[] = {
        {0, 0, "0 m", "00:00"},
        {263, 3599, "250 m", "00:59"},
        {999.9, 90061, "1 km", "1:01:01"},
        {1500, 3600, "1,5 km", "01:00"},
        {2000, 86399, "2 km", "23:59"},
        {12345, 2 * 86400 + 59, "12 km", "2:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        CTripWidget widget(values);
        widget.setRect({0, 0, 100, 20}, 1);
        // Only distance and driving time vary; the start time is value-initialised.
        values.trip = TripStatRecord{c.metres, c.seconds, {}};
        WidgetContext gc;
        widget.paint(gc);
        EXPECT_EQ(shown(contentOf(gc)), (std::vector<std::string>{c.time, c.distance}));
    }
}

TEST_F(GuidanceWidgets, TripWidgetDrawsAgainOnlyForAChangedRecord) {
    CTripWidget widget(values);
    widget.setRect({0, 0, 100, 20}, 1);
    WidgetContext gc;
    widget.paint(gc);  // the first paint draws the empty trip
    WidgetContext& content = contentOf(gc);
    EXPECT_EQ(shown(content), (std::vector<std::string>{"00:00", "0 m"}));
    content.calls.clear();
    widget.paint(gc);
    EXPECT_TRUE(content.calls.empty());
    // A new start alone is a new record.
    values.trip.startTime.hour = 9;
    // Changing only startTime.hour leaves both texts as they were, yet the widget draws them
    // again.
    widget.paint(gc);
    EXPECT_EQ(shown(content).size(), 2u);
    content.calls.clear();
    // 30 lies on a step of 5, so it shows unchanged as 30 m.
    values.trip.distance = 30;
    widget.paint(gc);
    EXPECT_EQ(shown(content), (std::vector<std::string>{"00:00", "30 m"}));
    content.calls.clear();
    widget.invalidate();
    widget.paint(gc);
    EXPECT_EQ(shown(content).size(), 2u);
}

TEST_F(GuidanceWidgets, CoordinateWidgetShowsHemisphereAndDegrees) {
    struct Case {
        double latitude, longitude, accuracy;
        std::string line1, line2;
    };
    // Coordinates are in radians: 0.5 rad is 28.648 degrees and 0.2 rad is 11.459. The number is
    // padded so that 0.000 and 28.648 end in the same column.
    const double degree = M_PI / 180;
    // A zero or negative horizontal accuracy means no fix and shows a dash on each line.
    const Case cases[] = {
        {0.5, 0.2, 10, "N  28.648deg", "E  11.459deg"},
        {0, 0, 10, "S   0.000deg", "W   0.000deg"},
        {-33.5 * degree, -70.25 * degree, 3, "S  33.500deg", "W  70.250deg"},
        {0.5, 0.2, -1, "-", "-"},
        {0.5, 0.2, 0, "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line1);
        CCoordinateWidget widget(values);
        widget.setRect({0, 0, 100, 20}, 1);
        values.fix.latitude = c.latitude;
        values.fix.longitude = c.longitude;
        values.fix.horizontalAccuracy = c.accuracy;
        WidgetContext gc;
        widget.paint(gc);
        WidgetContext& content = contentOf(gc);
        EXPECT_EQ(shown(content), (std::vector<std::string>{c.line1, c.line2}));
        // Both lines start in one column.
        const std::vector<std::string> at = content.named("setTextPosition");
        ASSERT_EQ(at.size(), 2u);
        // Only the x of each text position is compared.
        EXPECT_EQ(argsOf(at[0])[0], argsOf(at[1])[0]);
    }
}

TEST_F(GuidanceWidgets, CoordinateWidgetDrawsAgainForAMoveOfAHundredThousandthOrALostFix) {
    CCoordinateWidget widget(values);
    widget.setRect({0, 0, 100, 20}, 1);
    values.fix.latitude = 0.8;
    values.fix.longitude = 0.1;
    values.fix.horizontalAccuracy = 5;
    WidgetContext gc;
    widget.paint(gc);
    WidgetContext& content = contentOf(gc);
    content.calls.clear();
    // A nudge of 0.000005 in each coordinate, latitude up and longitude down, leaves the content
    // layer untouched; the further 0.00002 on the longitude below is enough to redraw both lines.
    values.fix.latitude += 0.000005;
    values.fix.longitude -= 0.000005;
    widget.paint(gc);
    EXPECT_TRUE(content.calls.empty());
    values.fix.longitude += 0.00002;
    widget.paint(gc);
    EXPECT_EQ(shown(content).size(), 2u);
    content.calls.clear();
    // Losing the fix redraws both lines even though the coordinates are unchanged.
    values.fix.horizontalAccuracy = -1;
    widget.paint(gc);
    EXPECT_EQ(shown(content), (std::vector<std::string>{"-", "-"}));
    content.calls.clear();
    widget.invalidate();
    widget.paint(gc);
    EXPECT_EQ(shown(content).size(), 2u);
}

// The two widgets share one context: the speed widget makes layers 0 and 1, and the trip widget
// makes layers 2 and 3.
TEST_F(GuidanceWidgets, ALanguageChangeShowsTheUnitsOfTheNewLanguage) {
    CSpeedWidget speed(values);
    CTripWidget trip(values);
    speed.setRect({0, 0, 40, 20}, 1);
    trip.setRect({0, 30, 100, 20}, 1);
    values.trip.distance = 5000;
    WidgetContext gc;
    speed.paint(gc);
    trip.paint(gc);
    // 1 - current() switches to the other of the two languages the fixture wrote.
    CStrResMgr::instance().setLanguage(1 - CStrResMgr::instance().current());
    speed.paint(gc);
    trip.paint(gc);
    // No invalidate() is called. The language change alone makes both widgets draw their units
    // again, and 5000 m shows as 5 km-ru.
    EXPECT_EQ(shown(*gc.layers[0]->gc).back(), "kmh-ru");
    EXPECT_EQ(shown(*gc.layers[3]->gc).back(), "5 km-ru");
}

}  // namespace
