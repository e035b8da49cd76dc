/*
 * Checks how CInfoLabel sizes and draws its plate. The plate is the text width plus 5 on each side
 * and stays centred on the label's centre. Long texts shrink their font to fit, and each alignment
 * has its own plate path. Each case draws into a RecordingGraphContext and compares both the
 * rectangle that draw() writes back and the recorded calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/CInfoLabel.h"

// The recording context measures a text as half the font size per byte.
namespace {

using namespace zozodi;
using frametest::RecordingGraphContext;

// Builds a label at (10, 5, 100, 10) with the given alignment and returns it by value.
CInfoLabel label(const char* text, int alignment = 0) {
    CInfoLabel l;
    l.setRect({10, 5, 100, 10}, alignment);  // centre 60, margins 5
    l.text = CString(text);
    return l;
}

TEST(InfoLabel, PlateFollowsTheTextAroundTheCentre) {
    theme_set_brightness(ColorSettings::kNeutralBrightness);
    struct Case {
        const char* text;
        float width;  // of the plate
    };
    // 0.8 of the height: 8 mm, "Main" 16 mm wide.
    for (const Case& c : {Case{"", 10}, Case{"Main", 26}}) {
        // measure() and draw() agree on the plate: 16 + 2 × 5 = 26 for Main and 10 for an empty
        // text. Centred on 60, the Main plate starts at x = 47, and draw() writes the plate back
        // into the area passed.
        CInfoLabel l = label(c.text);
        RecordingGraphContext gc;
        const CRectF m = l.measure(gc);
        EXPECT_FLOAT_EQ(m.width, c.width) << c.text;
        EXPECT_FLOAT_EQ(m.x + m.width / 2, 60) << c.text;
        EXPECT_FLOAT_EQ(m.y, 5);
        EXPECT_FLOAT_EQ(m.height, 10);

        CRectF area = l.rect;
        l.draw(gc, area);
        EXPECT_FLOAT_EQ(area.width, c.width);
        EXPECT_FLOAT_EQ(area.x, 60 - c.width / 2);
    }
    EXPECT_FLOAT_EQ(label("Main").centre, 60);
}

TEST(InfoLabel, LongTextsShrinkToTheWidthUntilTheMinimumSize) {
    // 60 bytes need 240 mm at 8 mm: fitted below 90 mm.
    CInfoLabel l = label(std::string(60, 'x').c_str());
    RecordingGraphContext gc;
    CRectF area = l.rect;
    // The font shrinks until the text fits inside 100 less the margins, so the plate ends between
    // 90 and 100 wide and stays centred.
    l.draw(gc, area);
    EXPECT_LE(area.width, 100.0f);
    EXPECT_GT(area.width, 90.0f);
    EXPECT_LT(gc.fontSize, 8.0f);
    EXPECT_FLOAT_EQ(area.x + area.width / 2, 60);

    // At the smallest size the plate outgrows the label.
    CInfoLabel huge = label(std::string(400, 'x').c_str());
    RecordingGraphContext gc2;
    area = huge.rect;
    // 400 bytes at a font of 1.2 would need 240 wide, so at the smallest size, between 1 and 1.2,
    // the plate is wider than the label.
    huge.draw(gc2, area);
    EXPECT_GT(area.width, 100.0f);
    EXPECT_LT(gc2.fontSize, 1.2f);
    EXPECT_GT(gc2.fontSize, 1.0f);

    // The font comes from the height of the rectangle drawn into.
    CInfoLabel low = label("Main");
    RecordingGraphContext gc3;
    area = {10, 5, 100, 5};
    low.draw(gc3, area);
    // A 5-high area gives a font of 0.8 × 5 = 4, so Main is 4 × 2 = 8 wide and the plate is 8 + 10
    // = 18; the margins do not shrink with the font.
    EXPECT_FLOAT_EQ(gc3.fontSizes.front(), 4.0f);
    EXPECT_FLOAT_EQ(area.width, 8 + 10);
}

TEST(InfoLabel, PlatesOfTheAlignmentsAndTheText) {
    // "Main": plate (47, 5, 26, 10), R = 1.5.
    struct Case {
        int alignment;
        std::vector<std::string> plate;
    };
    // Each rounded corner is a curve whose control points lie 0.3 R = 0.45 from the corner, while
    // corners on the docked side stay square. Alignment 1 rounds the right pair and 2 the left
    // pair. Alignment 5 draws no plate path and no drawCurrentPath.
    const Case cases[] = {
        {0, {"addRoundedRect(47,5,26,10,0.2,0.1)"}},
        {1,
         {"moveTo(47,5)", "lineTo(71.5,5)", "curveTo(72.55,5,73,5.45,73,6.5)", "lineTo(73,13.5)",
          "curveTo(73,14.55,72.55,15,71.5,15)", "lineTo(47,15)", "closePath()"}},
        {2,
         {"moveTo(73,5)", "lineTo(48.5,5)", "curveTo(47.45,5,47,5.45,47,6.5)", "lineTo(47,13.5)",
          "curveTo(47,14.55,47.45,15,48.5,15)", "lineTo(73,15)", "closePath()"}},
        // Hanging from the top: square upper corners, rounded lower ones.
        {3,
         {"moveTo(47,5)", "lineTo(47,13.5)", "curveTo(47,14.55,47.45,15,48.5,15)", "lineTo(71.5,15)",
          "curveTo(72.55,15,73,14.55,73,13.5)", "lineTo(73,5)", "closePath()"}},
        {4,
         {"moveTo(47,15)", "lineTo(47,6.5)", "curveTo(47,5.45,47.45,5,48.5,5)", "lineTo(71.5,5)",
          "curveTo(72.55,5,73,5.45,73,6.5)", "lineTo(73,15)", "closePath()"}},
        {5, {}},
    };
    for (const Case& c : cases) {
        CInfoLabel l = label("Main", c.alignment);
        RecordingGraphContext gc;
        CRectF area = l.rect;
        l.draw(gc, area);
        // The expected calls are the plate fill, the path, then the text at x 47 + 5 = 52 with
        // baseline 12.5. setFontSize calls are filtered out of what was recorded, so the font is
        // not part of the comparison.
        std::vector<std::string> want{"setFillColor(1,1,1,0.6)", "beginPath()"};
        want.insert(want.end(), c.plate.begin(), c.plate.end());
        if (!c.plate.empty()) want.push_back("drawCurrentPath(1)");
        for (const char* tail : {"setFillColor(0,0,0,0.8)", "setTextPosition(52,12.5)", "showText:Main"})
            want.push_back(tail);
        std::vector<std::string> got;
        for (const std::string& call : gc.calls)
            if (call.rfind("setFontSize", 0) != 0) got.push_back(call);
        EXPECT_EQ(got, want) << c.alignment;
    }
}

}  // namespace
