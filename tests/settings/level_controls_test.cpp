// The level controls of the main settings page: the level under a point, the
// ladder lit up to the level, the button of the slider with a button, and
// the text boxes' sizes and alignments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "settings/settings_test_support.h"
#include "zozodi/framework/CLevelControls.h"
#include "zozodi/framework/TextBoxes.h"
#include "zozodi/framework/Theme.h"

namespace settingstest {
namespace {

using frametest::RecordingGraphContext;

TEST(LevelControls, LevelAtAPointIsTopDownAndClamped) {
    // A 20 x 100 control at (0, 0): the plain slider's ladder runs from 19
    // for 75, the button slider's from 18.75 for 62.5.
    CLevelSlider slider;
    slider.setRect({0, 0, 20, 100});
    CSliderButton button;
    button.layout({0, 0, 20, 100});
    const struct {
        float y;
        int slider, button;
    } cases[] = {
        {19, 255, 253},      // the plain ladder's top; just below the button's
        {18.75f, 255, 255},  // the button ladder's top
        {0, 255, 255},       // above: clamped
        {94, 0, 0},          // the plain ladder's bottom (19 + 75); below the button's
        {81.25f, 43, 0},     // the button ladder's bottom (18.75 + 62.5)
        {56.5f, 127, 100},    // halfway down the plain ladder
        {200, 0, 0},         // below: clamped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(slider.valueAt({10, c.y}), c.slider) << c.y;
        EXPECT_EQ(button.valueAt({10, c.y}), c.button) << c.y;
    }
}

TEST(LevelControls, TheButtonSitsInTheBottomBandInsetByAWidthShare) {
    CSliderButton control;
    control.layout({10, 20, 40, 100});
    // a = 0.07 x 40 = 2.8: (x + a, y + 0.855 h, w - 2a, 0.145 h - a).
    EXPECT_FLOAT_EQ(control.m_Rect.x, 10);
    EXPECT_FLOAT_EQ(control.m_ButtonRect.x, 12.8f);
    EXPECT_FLOAT_EQ(control.m_ButtonRect.y, 105.5f);
    EXPECT_FLOAT_EQ(control.m_ButtonRect.width, 34.4f);
    EXPECT_FLOAT_EQ(control.m_ButtonRect.height, 11.7f);
}

// The strokes of the ladder lines: each line's stroke colour is the last
// setStrokeColor before its moveTo.
std::vector<std::string> ladderColours(const RecordingGraphContext& gc) {
    std::vector<std::string> colours;
    std::string last;
    bool afterLadderWidth = false;
    for (const std::string& call : gc.calls) {
        if (call == "setLineWidth(0.7)") afterLadderWidth = true;
        if (!afterLadderWidth) continue;
        if (call.rfind("setStrokeColor", 0) == 0) last = call;
        if (call.rfind("moveTo", 0) == 0) colours.push_back(last);
        if (call.rfind("setLineWidth", 0) == 0 && call != "setLineWidth(0.7)") break;
    }
    return colours;
}

std::string strokeOf(const ColorF& c) {
    return "setStrokeColor(" + RecordingGraphContext::num(c.r) + "," + RecordingGraphContext::num(c.g) + "," +
           RecordingGraphContext::num(c.b) + "," + RecordingGraphContext::num(c.a) + ")";
}

TEST(LevelControls, LadderIsGreyAtZeroAndLitThroughoutAtFullLevel) {
    const std::string grey = "setStrokeColor(0.7,0.7,0.7,1)";
    const std::string lit = strokeOf(theme_frame_color(true));
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "slider" : "slider with a button");
        for (int level : {0, 255, 128}) {
            SCOPED_TRACE(level);
            RecordingGraphContext gc;
            if (kind == 0) {
                CLevelSlider s;
                s.setRect({0, 0, 20, 100});
                s.m_Level = uint8_t(level);
                s.draw(gc);
            } else {
                CSliderButton s;
                s.layout({0, 0, 20, 100});
                s.m_Level = uint8_t(level);
                s.draw(gc);
            }
            const auto colours = ladderColours(gc);
            // A line every 1.4 mm while above the bottom.
            ASSERT_EQ(colours.size(), kind == 0 ? 54u : 45u);
            size_t litLines = 0;
            for (size_t i = 0; i < colours.size(); ++i) {
                if (colours[i] == lit) {
                    ++litLines;
                } else {
                    EXPECT_EQ(colours[i], grey) << i;
                }
                if (i > 0 && colours[i - 1] == lit) {
                    EXPECT_EQ(colours[i], lit) << "lit to the bottom";
                }
            }
            const double expected = level == 0 ? 0.0 : level == 255 ? double(colours.size()) : colours.size() / 2.0;
            EXPECT_NEAR(double(litLines), expected, level == 128 ? 1.0 : 0.0);
        }
    }
}

TEST(LevelControls, DisabledControlsAreGreyAndOutsideTheClipNothingIsDrawn) {
    CSliderButton s;
    s.layout({0, 0, 20, 100});
    s.m_Level = 255;
    s.m_bButtonEnabled = false;  // sound off: the body and the ladder grey
    RecordingGraphContext gc;
    s.draw(gc);
    EXPECT_EQ(gc.named("setStrokeColor")[0], "setStrokeColor(0.6,0.6,0.6,1)");
    for (const std::string& c : ladderColours(gc)) EXPECT_EQ(c, "setStrokeColor(0.6,0.6,0.6,1)");
    EXPECT_EQ(gc.named("showText").size(), 2u) << "caption and button text";

    RecordingGraphContext clipped;
    clipped.clip = {30, 0, 10, 10};
    s.draw(clipped);
    EXPECT_TRUE(clipped.calls.empty());
}

TEST(TextBoxes, ALongTextShrinksIntoTheInnerBoxButNotBelowOneMillimetre) {
    // The recording context measures half the font size per byte.
    RecordingGraphContext gc;
    // Box 100 x 10: inner width 96, font 6; "abcdefghij" x 4 is 40 bytes.
    draw_text_box({0, 0, 100, 10}, gc, "abcdefghijabcdefghijabcdefghijabcdefghij", kAlignCentreX, false);
    EXPECT_LT(gc.fontSize * 0.5f * 40, 96.0f);
    EXPECT_GT(gc.fontSize, 4.0f);
    RecordingGraphContext tiny;
    draw_text_box({0, 0, 10, 10}, tiny, "a text far too long for a box this narrow", 0, false);
    for (float size : tiny.fontSizes) EXPECT_GE(size, 1.0f);
    RecordingGraphContext none;
    draw_text_box({0, 0, 10, 10}, none, nullptr, 0, true);
    EXPECT_TRUE(none.named("showText").empty()) << "a null text: only the frame";
    EXPECT_EQ(none.named("addRoundedRect").size(), 1u);
}

TEST(TextBoxes, ANullTextIdDrawsTheEmptyTextCappedByTheScreenHeight) {
    ScopedTestApp app({0, 0, 160, 90});  // a 90 mm high screen: at most 5 mm
    RecordingGraphContext gc;
    draw_text_id_box({0, 0, 100, 40}, gc, nullptr, kAlignCentreX | kAlignCentreY, true, true);
    EXPECT_EQ(gc.named("showText"), (std::vector<std::string>{"showText:"}));
    EXPECT_FLOAT_EQ(gc.fontSizes.front(), 5.0f);
    EXPECT_EQ(gc.named("addRoundedRect"), (std::vector<std::string>{"addRoundedRect(0,0,100,40,0.1,0.4)"}));
    EXPECT_EQ(gc.named("setLineWidth"),
              (std::vector<std::string>{"setLineWidth(" + RecordingGraphContext::num(theme_line_width(true)) + ")"}));
}

TEST(TextBoxes, AlignmentBitsPlaceTheText) {
    // Box (0, 0, 100, 20): inner (2, 1, 96, 18), font 12 (0.6 of the height);
    // "abcd" is 24 wide.
    const struct {
        uint32_t alignment;
        const char* position;
    } cases[] = {
        {0, "setTextPosition(2,1)"},                     // left, baseline at the inner top
        {kAlignRight, "setTextPosition(74,1)"},          //
        {kAlignCentreX, "setTextPosition(38,1)"},        //
        {kAlignCentreX | kAlignRight, "setTextPosition(38,1)"},  // the centre wins
        {kAlignCentreY, "setTextPosition(2,15)"},        // 1 + (18 + 12) / 2 - 0.05 x 20
        {kAlignBottom, "setTextPosition(2,18)"},         // 1 + 18 - 0.05 x 20
        {kAlignCentreY | kAlignBottom | kAlignRight, "setTextPosition(74,15)"},
    };
    for (const auto& c : cases) {
        RecordingGraphContext gc;
        draw_text_box({0, 0, 100, 20}, gc, "abcd", c.alignment, false);
        EXPECT_EQ(gc.named("setTextPosition"), (std::vector<std::string>{c.position})) << c.alignment;
    }
}

}  // namespace
}  // namespace settingstest
