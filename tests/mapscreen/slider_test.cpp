// The colour slider: the colour bar's shares, colours back to slider
// values, the value under a point, the repaint it asks for and its drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "graphics/support/test_surfaces.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/mapscreen/CSlider.h"
#include "zozodi/mapscreen/SliderSpectrum.h"

namespace zozodi {
namespace {

using frametest::RecordingGraphContext;
using Lines = std::vector<std::string>;

TEST(SliderSpectrum, BandsIncludeTheirLowerEdgeAndExcludeTheirUpperOne) {
    const float L = 120.0f;
    // Edges where the two neighbouring bands give different shares.
    struct Case {
        const char* what;
        float pos;
        float red, green, blue;
    };
    const Case cases[] = {
        {"top: red", 0, 1, 0, 0},
        {"sixth: green full, red falling", 0.1667f * L, 2 - 6 * 0.1667f, 1, 0},
        {"third: red gone, blue rising", 0.333f * L, 0, 1, 6 * 0.333f - 2},
        {"half: green falling, blue full", 0.5f * L, 0, 1, 1},
        {"red rises before green ends", 0.6667f * L, 6 * 0.6667f - 4, 4 - 6 * 0.6667f, 1},
        {"green ended", 0.667f * L, 6 * 0.667f - 4, 0, 1},
        {"grey part starts", 0.833f * L, 6 - 6 * 0.833f, 6 - 6 * 0.833f, 6 - 6 * 0.833f},
        {"bottom: outside", L, 0, 0, 0},
        {"above the bar", -1, 0, 0, 0},
        {"below the bar", L + 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(spectrum_red(c.pos, L), c.red, 1e-4);
        EXPECT_NEAR(spectrum_green(c.pos, L), c.green, 1e-4);
        EXPECT_NEAR(spectrum_blue(c.pos, L), c.blue, 1e-4);
    }
    // Just above the lower edges the earlier bands still hold.
    EXPECT_NEAR(spectrum_green(0.1667f * L - 0.01f, L), 6 * (0.1667f * L - 0.01f) / L, 1e-4);
    EXPECT_NEAR(spectrum_green(0.667f * L - 0.01f, L), 4 - 6 * (0.667f * L - 0.01f) / L, 1e-4);
    EXPECT_NEAR(spectrum_blue(0.833f * L - 0.01f, L), 1, 1e-6);
    // Each share stays at 1 inside its full band.
    EXPECT_EQ(spectrum_red(0.1f * L, L), 1);
    EXPECT_EQ(spectrum_green(0.4f * L, L), 1);
    EXPECT_EQ(spectrum_blue(0.7f * L, L), 1);
}

TEST(SliderSpectrum, ColoursMapBackToTheirPlaceOnTheBar) {
    struct Case {
        const char* what;
        float r, g, b;
        int value;
    };
    const Case cases[] = {
        {"red", 1, 0, 0, 255},         {"yellow", 1, 1, 0, 212},      {"green", 0, 1, 0, 170},
        {"cyan", 0, 1, 1, 128},        {"blue", 0, 0, 1, 85},         {"magenta", 1, 0, 1, 42},
        {"dark magenta", 0.5f, 0, 0.5f, 42}, {"white", 1, 1, 1, 42}, {"black", 0, 0, 0, 0},
        {"mid grey", 0.5f, 0.5f, 0.5f, 21}, {"orange", 1, 0.5f, 0, 233}, {"red over blue", 1, 0, 0.5f, 0},
        {"violet", 0.5f, 0, 1, 64},    {"spring green", 0, 1, 0.5f, 149},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(slider_value_of_color(c.r, c.g, c.b)), c.value) << c.what;
}

TEST(SliderSpectrum, TheBarsColourMapsBackNearItsOwnPlace) {
    // Along the hue part of the bar, the colour of a place gives about the
    // value of that place (255 at the top).
    const float L = 255.0f;
    for (int value = 85; value <= 255; value += 5) {
        const float pos = L - float(value);
        const int back = slider_value_of_color(spectrum_red(pos, L), spectrum_green(pos, L), spectrum_blue(pos, L));
        EXPECT_NEAR(back, value, 2) << value;
    }
}

struct RecordingSink : CRedrawSink {
    std::vector<CRectF> rects;
    void setNeedsDisplay(const CRectF& rect) override { rects.push_back(rect); }
    void setNeedsDisplay() override {}
    RecordingSink() { set_redraw_sink(this); }
    ~RecordingSink() override { set_redraw_sink(nullptr); }
};

class SliderTest : public testing::Test {
protected:
    void SetUp() override {
        ColorSettingsList& list = ColorSettingsList::instance();
        list.setActiveScheme(ColorSettings::kDayScheme);
        list.setBrightness(ColorSettings::kNeutralBrightness);
        scheme = list.getActive();
        savedThick = scheme->m_ThickLineWidth.get();
        slider.setRect({10, 20, 20, 80});
    }
    void TearDown() override { scheme->m_ThickLineWidth.set(savedThick); }

    ColorSettings* scheme = nullptr;
    double savedThick = 0;
    CSlider slider;
};

TEST_F(SliderTest, ValueUnderAPointRunsFrom255AtTheTopTo0AtTheBottom) {
    // The bar: 0.125 of 80 below the top, 0.75 of 80 high (from 30 to 90).
    struct Case {
        float y;
        int value;
    };
    const Case plain[] = {{0, 255}, {29, 255}, {30, 255}, {60, 127}, {89.9f, 0}, {90, 0}, {200, 0}};
    for (const Case& c : plain) EXPECT_EQ(int(slider.valueAt({20, c.y})), c.value) << c.y;
    // A caption moves the bar down by 0.065 of the height (5.2).
    slider.setCaption("Red");
    const Case captioned[] = {{30, 255}, {35.2f, 255}, {65.2f, 127}, {95.2f, 0}};
    for (const Case& c : captioned) EXPECT_EQ(int(slider.valueAt({20, c.y})), c.value) << c.y;
    EXPECT_NEAR(slider.barRect().y, 35.2f, 1e-4);
}

TEST_F(SliderTest, InvalidateAsksForTheRectangleGrownByTheThickLine) {
    struct Case {
        double thick;
        float grow;
    };
    const Case cases[] = {{0.5, 1}, {0.4, 0}, {1.6, 2}, {1.4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thick);
        scheme->m_ThickLineWidth.set(c.thick);
        RecordingSink sink;
        slider.invalidate();
        ASSERT_EQ(sink.rects.size(), 1u);
        EXPECT_EQ(sink.rects[0], (CRectF{10 - c.grow, 20 - c.grow, 20 + 2 * c.grow, 80 + 2 * c.grow}));
    }
}

TEST_F(SliderTest, DrawsBodyBarAndMarkerOnlyInsideTheClip) {
    RecordingGraphContext gc;
    gc.clip = {100, 100, 50, 50};
    slider.draw(gc);
    EXPECT_TRUE(gc.calls.empty());

    gc.clip = {0, 0, 480, 272};
    slider.setValue(255);
    slider.draw(gc);
    EXPECT_EQ(gc.named("addRoundedRect"), (Lines{"addRoundedRect(10,20,20,80,0.1,0.3)"}));
    // Lines every 1.4 from the bar's top while inside its 60: 43 of them,
    // the first red, all across the bar.
    const Lines moves = gc.named("moveTo");
    ASSERT_EQ(moves.size(), 43u);
    EXPECT_EQ(moves.front(), "moveTo(16,30)");
    EXPECT_EQ(gc.named("lineTo").front(), "lineTo(24,30)");
    EXPECT_EQ(gc.named("setStrokeColor")[1], "setStrokeColor(1,0,0,1)");
    EXPECT_EQ(gc.named("setLineWidth")[1], "setLineWidth(0.7)");
    // The marker at the top: 1.4 bar widths wide, 0.2 high, centred on it.
    EXPECT_EQ(gc.named("strokeRect"), (Lines{"strokeRect(14.4,29.2,11.2,1.6)"}));
    EXPECT_TRUE(gc.named("showText").empty());

    // Disabled, with a caption and the value at the bottom: grey throughout.
    slider.setEnabled(false);
    slider.setCaption("Blue");
    slider.setValue(0);
    gc.calls.clear();
    slider.draw(gc);
    const Lines strokes = gc.named("setStrokeColor");
    // The body's frame, 43 grey lines, the marker in the theme's frame colour.
    ASSERT_EQ(strokes.size(), 45u);
    for (size_t i = 0; i + 1 < strokes.size(); ++i) EXPECT_EQ(strokes[i], "setStrokeColor(0.6,0.6,0.6,1)") << i;
    EXPECT_EQ(gc.named("setFillColor")[0], "setFillColor(0.5,0.5,0.5,0.5)");
    EXPECT_EQ(gc.named("setFillColor")[1], "setFillColor(0.6,0.6,0.6,1)");
    EXPECT_EQ(gc.named("showText"), (Lines{"showText:Blue"}));
    // The caption's baseline at 0.125 of the height, its size at most h / 12.
    EXPECT_EQ(gc.named("setTextPosition").back().rfind("setTextPosition(", 0), 0u);
    EXPECT_LE(gc.fontSize, 80.0f / 12 + 1e-4f);
    EXPECT_EQ(gc.named("strokeRect"), (Lines{"strokeRect(14.4,94.4,11.2,1.6)"}));
}

TEST(SliderImages, AnEnabledAndADisabledSlider) {
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    ColorSettingsList& list = ColorSettingsList::instance();
    list.setActiveScheme(ColorSettings::kDayScheme);
    list.setBrightness(ColorSettings::kNeutralBrightness);
    graphtest::Surface565 s(240, 240);  // 63.5 mm square
    graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
    CSlider enabled;
    enabled.setRect({4, 4, 26, 56});
    enabled.setCaption("Green");
    enabled.setValue(170);
    enabled.setSelected(true);
    enabled.draw(*s.gc);
    CSlider disabled;
    disabled.setRect({34, 4, 26, 56});
    disabled.setCaption("Blue");
    disabled.setValue(85);
    disabled.setEnabled(false);
    disabled.draw(*s.gc);
    EXPECT_TRUE(graphtest::matchesReference("slider", s.image(), 32, 0.01));
}

}  // namespace
}  // namespace zozodi
