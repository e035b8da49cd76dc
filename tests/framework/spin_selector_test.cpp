// The option selector's pointer input and painting: the arrow thirds, the
// press and release that step the selection, and what draw paints where.
#include <gtest/gtest.h>

#include "framework/frame_fixtures.h"
#include "framework/recording_graph_context.h"
#include "zozodi/framework/CSpinSelector.h"
#include "zozodi/framework/Theme.h"

namespace frametest {
namespace {

// Builds three items with values 1, 2 and 3. The tests that never call setSelection expect index 0
// to be selected straight after these adds.
CSpinSelector threeItems() {
    CSpinSelector spin;
    spin.addItem("One", 1);
    spin.addItem("Two", 2);
    spin.addItem("Three", 3);
    return spin;
}

// hitArrow answers 1 for the left third, 2 for the right third, and 0 for the middle or any point
// outside the last drawn rect. A selector that was never drawn answers noArrow.
TEST(SpinSelectorInput, ArrowThirdsHaveInclusiveEdgesAndNeedADraw) {
    CSpinSelector never;
    EXPECT_EQ(never.hitArrow({1, 1}), CSpinSelector::noArrow) << "never drawn: no area";
    EXPECT_EQ(never.hitArrow({0, 0}), CSpinSelector::noArrow);

    CSpinSelector spin = threeItems();
    RecordingGraphContext gc;
    // draw records the rect that hitArrow and onMouse work on. With x 10 and w 30, w/3 is 10: x 10
    // up to but not including 20 is the left arrow, 20 to 30 is the middle, and past 30 up to 40
    // is the right arrow.
    spin.draw({10, 20, 30, 9}, gc, false);
    EXPECT_EQ(spin.getRect(), (CRectF{10, 20, 30, 9}));
    const struct {
        CPointF p;
        int32_t arrow;
    } cases[] = {
        {{10, 20}, 1},       // top-left corner is inside
        {{10, 29}, 1},       // bottom edge is inside
        {{19.9f, 25}, 1},    // just left of the first third's end
        {{20, 25}, 0},       // the middle third starts at x + w/3
        {{25, 25}, 0},       //
        {{30, 25}, 0},       // x + w - w/3 is still the middle
        {{30.1f, 25}, 2},    //
        {{40, 29}, 2},       // bottom-right corner is inside
        {{9.9f, 25}, 0},     // outside on every side
        {{40.1f, 25}, 0},    //
        {{15, 19.9f}, 0},    //
        {{15, 29.1f}, 0},    //
    };
    for (const auto& c : cases) EXPECT_EQ(spin.hitArrow(c.p), c.arrow) << c.p.x << "," << c.p.y;
}

// onMouse 1 is a press and 2 a release. The selection steps only when the release lands on the
// arrow that was pressed: left goes back and right goes on, both wrapping round the three items (0
// back to 2, 2 on to 0).
TEST(SpinSelectorInput, PressAndReleaseOnOneArrowStepWithWrapAround) {
    RecordingSink sink;
    CSpinSelector spin = threeItems();
    RecordingGraphContext gc;
    spin.draw({0, 0, 30, 9}, gc, false);
    // On the 30-wide rect the thirds end at 10 and 20, so x 2 is the left arrow, 28 the right and
    // 15 the middle.
    const CPointF left{2, 4}, right{28, 4}, middle{15, 4};
    const struct {
        CPointF press, release;
        int32_t before, after;
    } cases[] = {
        {left, left, 0, 2},     // back from the first: the last
        {left, left, 2, 1},     //
        {right, right, 1, 2},   //
        {right, right, 2, 0},   // on from the last: the first
        {left, right, 0, 0},    // released on the other arrow: no step
        {right, middle, 0, 0},  // released in the middle: no step
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.press.x << "->" << c.release.x << " from " << c.before);
        // Each case sets its own start, so no outcome depends on where the previous case left the
        // selection.
        spin.setSelection(c.before);
        ASSERT_EQ(spin.selection(), c.before);
        EXPECT_TRUE(spin.onMouse(1, c.press));
        EXPECT_NE(spin.pressedArrow(), CSpinSelector::noArrow);
        // The release is taken even when it ends on another third, and it disarms the arrow
        // whether or not the selection stepped.
        EXPECT_TRUE(spin.onMouse(2, c.release));
        EXPECT_EQ(spin.selection(), c.after);
        EXPECT_EQ(spin.pressedArrow(), CSpinSelector::noArrow) << "every release clears the arrow";
    }
    // Each press and each release asked for the selector's repaint.
    EXPECT_FALSE(sink.rects.empty());
    // Every repaint asks for the whole selector rect, not only the pressed arrow's third.
    for (const CRectF& r : sink.rects) EXPECT_EQ(r, (CRectF{0, 0, 30, 9}));
}

// Before any draw there is no rect, so even (0,0) is not taken. After drawing, a middle press is
// taken without arming an arrow, and its release steps nothing. A press past the right edge is
// refused, and a left press released outside returns false yet still disarms. Code 3 is not taken.
TEST(SpinSelectorInput, MiddlePressIsTakenAndOutsideIsNot) {
    CSpinSelector spin = threeItems();
    RecordingGraphContext gc;
    EXPECT_FALSE(spin.onMouse(1, {0, 0})) << "never drawn";
    spin.draw({0, 0, 30, 9}, gc, false);
    EXPECT_TRUE(spin.onMouse(1, {15, 4}));
    EXPECT_EQ(spin.pressedArrow(), CSpinSelector::noArrow);
    EXPECT_TRUE(spin.onMouse(2, {15, 4}));
    EXPECT_EQ(spin.selection(), 0);
    EXPECT_FALSE(spin.onMouse(1, {31, 4}));
    EXPECT_TRUE(spin.onMouse(1, {1, 4}));
    EXPECT_FALSE(spin.onMouse(2, {40, 4})) << "a release outside is not taken";
    EXPECT_EQ(spin.pressedArrow(), CSpinSelector::noArrow);
    EXPECT_FALSE(spin.onMouse(3, {15, 4}));
}

// clearItems drops the selection to -1, and setSelection on an empty list gives back -1. The next
// addItem becomes the selection, as value 7 shows.
TEST(SpinSelectorInput, ClearingEmptiesAndUnselects) {
    CSpinSelector spin = threeItems();
    spin.setSelection(2);
    spin.clearItems();
    EXPECT_EQ(spin.selection(), -1);
    EXPECT_EQ(spin.selectedItem(), nullptr);
    EXPECT_EQ(spin.setSelection(1), -1);
    spin.addItem("Again", 7);
    ASSERT_NE(spin.selectedItem(), nullptr);
    EXPECT_EQ(spin.selectedItem()->value, 7);
}

// With a 60 by 12 rect the background is inset 0.6 on each side (58.8 by 10.8). Each chevron is 4
// wide, its tip 4 from the nearest edge, spanning rows 4 to 8 centred on 6. The label is centred:
// (60 - 8.1) / 2 = 25.95.
TEST(SpinSelectorPainting, BackgroundChevronsAndLabel) {
    CSpinSelector spin = threeItems();
    spin.setSelection(1);
    RecordingGraphContext gc;
    // 60 x 12: pad 4, d 4, arrows 4 wide; the label box is 52 x 10.8.
    spin.draw({0, 0, 60, 12}, gc, false);
    const float thin = theme_line_width(false);
    const ColorF frame = theme_frame_color(false);
    EXPECT_EQ(gc.named("addRoundedRect"),
              (std::vector<std::string>{"addRoundedRect(0.6,0.6,58.8,10.8,0.2,0.3)"}));
    EXPECT_EQ(gc.named("moveTo"), (std::vector<std::string>{"moveTo(8,4)", "moveTo(52,4)"}));
    EXPECT_EQ(gc.named("lineTo"),
              (std::vector<std::string>{"lineTo(4,6)", "lineTo(8,8)", "lineTo(56,6)", "lineTo(52,8)"}));
    // Three widths are set; the second, thin times three, goes with the second stroke colour, the
    // frame colour.
    const auto widths = gc.named("setLineWidth");
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(widths[1], "setLineWidth(" + RecordingGraphContext::num(thin * 3) + ")");
    EXPECT_EQ(gc.named("setStrokeColor")[1], "setStrokeColor(" + RecordingGraphContext::num(frame.r) + "," +
                                                 RecordingGraphContext::num(frame.g) + "," +
                                                 RecordingGraphContext::num(frame.b) + "," +
                                                 RecordingGraphContext::num(frame.a) + ")");
    EXPECT_EQ(gc.named("showText"), (std::vector<std::string>{"showText:Two"}));
    // Half the label box's height; "Two" is 8.1 wide at 5.4, centred.
    EXPECT_FLOAT_EQ(gc.fontSize, 5.4f);
    EXPECT_EQ(gc.named("setTextPosition"), (std::vector<std::string>{"setTextPosition(25.95,8.1)"}));
    EXPECT_EQ(spin.getRect(), (CRectF{0, 0, 60, 12}));
}

// The label size is half the label box's height but stops at 24, so a 100-high rect still draws at
// 24. Passing true to draw leaves out the label. A selector with no items and m_Background false
// paints only its two chevrons.
TEST(SpinSelectorPainting, LabelSizeStopsAt24AndSkipsWhenAsked) {
    CSpinSelector spin = threeItems();
    RecordingGraphContext gc;
    spin.draw({0, 0, 400, 100}, gc, false);
    EXPECT_FLOAT_EQ(gc.fontSize, 24.0f);
    EXPECT_EQ(gc.named("showText").size(), 1u);

    RecordingGraphContext skipped;
    spin.draw({0, 0, 400, 100}, skipped, true);
    EXPECT_TRUE(skipped.named("showText").empty());
    CSpinSelector empty;
    RecordingGraphContext none;
    empty.m_Background = false;
    empty.draw({0, 0, 60, 12}, none, false);
    EXPECT_TRUE(none.named("showText").empty()) << "no selection: no label";
    EXPECT_TRUE(none.named("addRoundedRect").empty()) << "no background";
    EXPECT_EQ(none.named("moveTo").size(), 2u) << "the arrows all the same";
}

// (58, 6) lies in the right third of the 60-wide rect, so it arms the right arrow. In the next
// draw the first and third widths switch to the pressed line width, while the second stays at thin
// times three.
TEST(SpinSelectorPainting, PressedArrowDrawsInThePressedForm) {
    CSpinSelector spin = threeItems();
    RecordingGraphContext gc;
    spin.draw({0, 0, 60, 12}, gc, false);
    ASSERT_TRUE(spin.onMouse(1, {58, 6}));
    RecordingGraphContext pressed;
    spin.draw({0, 0, 60, 12}, pressed, false);
    const auto widths = pressed.named("setLineWidth");
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(widths[0], "setLineWidth(" + RecordingGraphContext::num(theme_line_width(true)) + ")");
    EXPECT_EQ(widths[1], "setLineWidth(" + RecordingGraphContext::num(theme_line_width(false) * 3) + ")");
    EXPECT_EQ(widths[2], "setLineWidth(" + RecordingGraphContext::num(theme_line_width(true) * 3) + ")");
}

}  // namespace
}  // namespace frametest
