/*
 * Tests drawing helpers against RecordingGraphContext, which logs each call as a string and gives
 * text a predictable width. The helpers covered are rectangle geometry, font-size search and text
 * cutting, the blink level, CScrollButton geometry, repaints and drawing, pulsing corner marks,
 * and the shared animation event instances. Checks compare recorded call strings, repaint
 * rectangles and returned numbers, not pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/frame_fixtures.h"
#include "framework/recording_graph_context.h"
#include "zozodi/framework/AnimationEvents.h"
#include "zozodi/framework/CScrollButton.h"
#include "zozodi/framework/PulsingMarker.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace frametest {
namespace {

// contains treats the rectangle as half-open, so x = 10 on a width-10 rectangle is outside.
// intersects counts shared edges as meeting and is checked in both argument orders.
TEST(RectF, ContainsExcludesTheFarEdgesAndIntersectsCountsTouching) {
    const CRectF r{0, 0, 10, 10};
    struct Point {
        float x, y;
        bool inside;
    };
    for (const Point& p : {Point{0, 0, true}, Point{9.99f, 9.99f, true}, Point{10, 5, false}, Point{5, 10, false},
                           Point{-0.01f, 5, false}}) {
        EXPECT_EQ(CRectF::contains(r, p.x, p.y), p.inside) << p.x << "," << p.y;
    }
    struct Pair {
        CRectF other;
        bool meets;
    };
    for (const Pair& p : {Pair{{10, 0, 5, 5}, true}, Pair{{0, 10, 5, 5}, true}, Pair{{-5, -5, 5, 5}, true},
                          Pair{{10.01f, 0, 5, 5}, false}, Pair{{0, -5.01f, 5, 5}, false}, Pair{{2, 2, 1, 1}, true}}) {
        EXPECT_EQ(CRectF::intersects(r, p.other), p.meets) << p.other.x << "," << p.other.y;
        EXPECT_EQ(CRectF::intersects(p.other, r), p.meets);
    }
    CRectF grown = r;
    // Grows by 1 on each side horizontally and shrinks by 2 on each side vertically: x -1, width
    // 12, y 2, height 6.
    CRectF::inflate(grown, 1, -2);
    EXPECT_EQ(grown, (CRectF{-1, 2, 12, 6}));
    EXPECT_TRUE(grown != r);
    EXPECT_FALSE(r != (CRectF{0, 0, 10, 10}));
    // Centre is (1 + 3/2, 2 + 5/2) = (2.5, 4.5).
    const CPointF c = CRectF{1, 2, 3, 5}.center();
    EXPECT_FLOAT_EQ(c.x, 2.5f);
    EXPECT_FLOAT_EQ(c.y, 4.5f);
}

// The recording context measures half the size per byte: a text of n bytes
// at size s is n * s / 2 wide.
TEST(TextFitting, StepsJumpsAndGivesUpAsTheRulesSay) {
    struct Case {
        const char* what;
        bool shrink;
        const char* text;
        float size, maximum, minimum;
        float width;        // answered
        float sizeAfter;    // the caller's variable
        size_t sizesTried;  // setFontSize calls
    };
    // Example "steps by 0.1": 4 bytes at 5 are 10 wide, over 9.5. Sizes 4.9 and 4.8 give 9.8 and
    // 9.6; 4.7 gives 9.4 and fits, so four sizes are tried. At the minimum, or with NaN, no size
    // is set and 0 is answered.
    const Case cases[] = {
        {"fits at once", false, "abcd", 5, 20, 1, 10, 5, 1},
        {"steps by 0.1", false, "abcd", 5, 9.5f, 1, 9.4f, 4.7f, 4},
        {"already at the minimum", false, "abcd", 1, 9.5f, 1, 0, 1, 0},
        {"cannot fit above the minimum", false, "abcdefghij", 2.35f, 10, 2, 10.25f, 2.35f, 4},
        {"three times too wide jumps", false, "abcdefghij", 6, 10, 1, 9.526f, 1.905f, 3},
        {"shrink also stops at the minimum", true, "abcd", 1, 9.5f, 1, 0, 1, 0},
        {"shrink jumps below 1 and stops", true, "abcdefghijabcdefghij", 5, 5, 2, 50, 5, 1},
        {"shrink jumps from near the minimum", true, "abcdefghij", 2.05f, 5, 2, 10.25f, 2.05f, 1},
        {"no number never loops", false, "abcd", NAN, 5, 1, 0, NAN, 0},
        {"a step lost in rounding ends", false, "", 1e30f, 0, 1, 0, 1e30f, 1},
        {"a jump never raises the size", true, "abcdefghij", 5, 1, 0.55f, 3, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingGraphContext gc;
        float size = c.size;
        const float w = c.shrink ? shrink_font_to_width(gc, c.text, size, c.maximum, c.minimum)
                                 : fit_font_size_to_width(gc, c.text, size, c.maximum, c.minimum);
        EXPECT_NEAR(w, c.width, std::abs(c.width) * 1e-3 + 1e-3);
        if (std::isnan(c.sizeAfter))
            EXPECT_TRUE(std::isnan(size));
        else
            EXPECT_NEAR(size, c.sizeAfter, 1e-3);
        EXPECT_EQ(gc.fontSizes.size(), c.sizesTried);
        // Each recorded setFontSize starts with the Tahoma font name; rfind at position 0 is a
        // prefix test.
        for (const auto& call : gc.named("setFontSize")) EXPECT_EQ(call.rfind("setFontSize:Tahoma", 0), 0u);
    }
    // The jump lands near the fitting size instead of stepping from 6.
    RecordingGraphContext gc;
    float size = 6;
    fit_font_size_to_width(gc, "abcdefghij", size, 10, 1);
    ASSERT_GE(gc.fontSizes.size(), 2u);
    // 10 bytes at 6 are 30 wide, three times the maximum, so the second size is 6 / (0.95 * 3) -
    // 0.1, about 2.005. It gives 10.03, still too wide, and the next step to 1.905 fits at 9.526.
    EXPECT_NEAR(gc.fontSizes[1], 6 / (0.95f * 3) - 0.1f, 1e-4);
}

// At size 2 the recording context makes every byte 1 mm wide and "..." 3 mm.
TEST(TextFitting, TextIsCutAtWordsThenCodePointsAndEndsInDots) {
    struct Case {
        const char* what;
        const char* text;
        float width;
        const char* fitted;
    };
    // Cyrillic letters are two UTF-8 bytes, so 2 mm each. "да п..." is 2+2+1+2+3 = 10 mm, and
    // width 11 still cannot take half of the next letter. "ab   cdefgh" at 8 keeps five bytes,
    // drops the blanks and adds dots.
    const Case cases[] = {
        {"fits: unchanged", "abc def", 7, "abc def"},
        {"whole words, then letters of the next", "abc defgh ij", 10, "abc def..."},
        {"a Cyrillic word is cut between letters", "\xD0\xB4\xD0\xB0 \xD0\xBF\xD1\x80\xD0\xB8", 10,
         "\xD0\xB4\xD0\xB0 \xD0\xBF..."},
        {"never inside a letter", "\xD0\xB4\xD0\xB0 \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2", 11,
         "\xD0\xB4\xD0\xB0 \xD0\xBF..."},
        {"trailing blanks trimmed before the dots", "ab   cdefgh", 8, "ab..."},
        {"one word wider than the width", "abcdefghij", 6, "abc..."},
        {"an empty text", "", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingGraphContext gc;
        gc.setFontSize("Tahoma", 2);
        EXPECT_STREQ(fit_text_to_width(CString(c.text), gc, c.width).c_str(), c.fitted);
    }
}

// The nth call, from n = 0, gives (sin n + 1) * 0.2: sin 0 gives 0.2 and sin 1 ≈ 0.841 gives
// 0.368, so levels stay within 0 to 0.4.
TEST(BlinkLevel, FollowsTheSineOfTheSharedCounter) {
    float level = -1;
    next_blink_level(level);
    EXPECT_FLOAT_EQ(level, 0.2f);
    next_blink_level(level);
    EXPECT_NEAR(level, 0.368, 1e-3);
    for (int n = 2; n < 40; ++n) {
        next_blink_level(level);
        EXPECT_NEAR(level, (std::sin(double(n)) + 1) * 0.2, 1e-6);
        EXPECT_GE(level, 0.0f);
        EXPECT_LE(level, 0.4f);
    }
}

// For a 30 by 10 rectangle at (10, 20) the arrow box is a 7.07 square. Up sits in the top-right
// corner (x = 40 - 7.07, y = 20); down sits at the bottom (y = 30 - 7.07).
TEST(ScrollButton, ArrowBoxSitsInTheCornerOfItsDirection) {
    CScrollButton up(CScrollButton::up), down(CScrollButton::down);
    up.setRect({10, 20, 30, 10});
    down.setRect({10, 20, 30, 10});
    const float side = 7.07f;
    EXPECT_NEAR(up.arrowBox().x, 40 - side, 1e-4);
    EXPECT_NEAR(up.arrowBox().y, 20, 1e-4);
    EXPECT_NEAR(down.arrowBox().y, 30 - side, 1e-4);
    EXPECT_NEAR(down.arrowBox().width, side, 1e-4);
}

// Only a real press change or a forced release repaints, giving three rectangles.
// theme_line_width(true) is 0.5, which rounds to 1, so each repaint covers {9, 19, 32, 12}.
TEST(ScrollButton, PressingAsksForARepaintOfTheGrownRectangle) {
    RecordingSink sink;
    CScrollButton b(CScrollButton::up);
    b.setRect({10, 20, 30, 10});
    b.setPressed(true, false);
    b.setPressed(true, true);    // no change
    b.setPressed(false, false);  // a release without force repaints nothing
    b.setPressed(true, false);
    b.setPressed(false, true);
    const float m = std::round(theme_line_width(true));
    const CRectF grown{10 - m, 20 - m, 30 + 2 * m, 10 + 2 * m};
    EXPECT_EQ(sink.rects, (std::vector<CRectF>{grown, grown, grown}));
}

// The clip {50, 50, 10, 10} misses the button, which spans x 10 to 40 and y 20 to 30, so nothing
// is drawn.
TEST(ScrollButton, HiddenOrClippedButtonsDrawNothingAndDisabledOnesFade) {
    CScrollButton b(CScrollButton::down);
    b.setRect({10, 20, 30, 10});
    RecordingGraphContext gc;
    b.setVisible(false);
    b.draw(gc);
    EXPECT_TRUE(gc.calls.empty());
    b.setVisible(true);
    gc.clip = {50, 50, 10, 10};
    b.draw(gc);
    EXPECT_TRUE(gc.calls.empty());

    gc.clip = {0, 0, 100, 100};
    // A disabled button halves the frame and fill alpha, and the arrow is filled with grey 0.8 at
    // alpha 0.35.
    b.setEnabled(false);
    b.setPressed(true, false);
    b.draw(gc);
    const ColorF frame = theme_frame_color(false), fill = theme_fill_color(false);
    const auto strokes = gc.named("setStrokeColor"), fills = gc.named("setFillColor");
    ASSERT_FALSE(strokes.empty());
    ASSERT_EQ(fills.size(), 2u);  // outline, then arrow
    RecordingGraphContext expected;
    expected.setStrokeColor(frame.r, frame.g, frame.b, frame.a / 2);
    expected.setFillColor(fill.r, fill.g, fill.b, fill.a / 2);
    expected.setFillColor(0.8f, 0.8f, 0.8f, 0.35f);
    EXPECT_EQ(strokes[0], expected.calls[0]);
    EXPECT_EQ(fills[0], expected.calls[1]);
    EXPECT_EQ(fills[1], expected.calls[2]);
    EXPECT_EQ(gc.named("setLineWidth")[0], "setLineWidth(" + RecordingGraphContext::num(theme_line_width(true)) + ")");
    // Down: the quarter disc hangs from the bottom-right corner.
    EXPECT_EQ(gc.named("arc"), (std::vector<std::string>{"arc(40,30,10,3.14159,4.71239,0)"}));
    EXPECT_EQ(gc.named("drawCurrentPath"), (std::vector<std::string>{"drawCurrentPath(3)", "drawCurrentPath(3)"}));

    // Any other direction: a plain rounded button, no arrow.
    CScrollButton plain(5);
    plain.setRect({1, 2, 3, 4});
    RecordingGraphContext gp;
    plain.draw(gp);
    EXPECT_EQ(gp.named("addRoundedRect"), (std::vector<std::string>{"addRoundedRect(1,2,3,4,0.1,0.3)"}));
    EXPECT_TRUE(gp.named("lineTo").empty());
}

// Each call draws the marks once, then returns the first moveTo, which starts the top triangle.
TEST(PulsingMarker, TrianglesMoveInwardWithTheLevel) {
    auto topTriangleStart = [](float level) {
        RecordingGraphContext gc;
        draw_pulsing_corner_marks(level, {0, 0, 10.7f, 10.7f}, gc);
        EXPECT_EQ(gc.named("drawCurrentPath"), (std::vector<std::string>{"drawCurrentPath(3)", "drawCurrentPath(2)"}));
        EXPECT_EQ(gc.named("closePath").size(), 4u);
        return gc.named("moveTo")[0];
    };
    // r = {0.35, 0.35, 10, 10}; a = 3.33; the top triangle starts at (r.x + a, r.y + level * a).
    EXPECT_EQ(topTriangleStart(0), "moveTo(3.68,0.35)");
    // With level 0.3, y = 0.35 + 0.3 * 3.33 = 1.349.
    EXPECT_EQ(topTriangleStart(0.3f), "moveTo(3.68,1.349)");
}

// Repeated calls return the same pointer. An event built from its registered name also carries the
// state-machine flag and starts at latitude and longitude 0.
TEST(AnimationEvents, SharedInstancesStayTheSameAndCarryTheMachineFlag) {
    EXPECT_EQ(scrolling_event_instance(), scrolling_event_instance());
    EXPECT_EQ(cursor_blinking_event_instance(), cursor_blinking_event_instance());
    EXPECT_TRUE(scrolling_event_instance()->isStateMachineEvent());
    EXPECT_TRUE(cursor_blinking_event_instance()->isStateMachineEvent());
    CRefPtr<CGetGeoPointEvent> query;
    assignCast(query, BuildByName("zozodi.event.get_geo_point"));
    ASSERT_TRUE(query);
    EXPECT_TRUE(query->isStateMachineEvent());
    EXPECT_EQ(query->m_Lat, 0);
    EXPECT_EQ(query->m_Lon, 0);
}

}  // namespace
}  // namespace frametest
