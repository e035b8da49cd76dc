/*
 * Draws a CBackgroundPanel into a 480 x 272 AGG 565 context at 96 dpi and checks two things.
 * Panels of one size share one cached layer, and a new size replaces it. The strip's pixels change
 * when the screen title path or the theme brightness changes. SetUp sets the default font file
 * before it initialises the context.
 */
#include <gtest/gtest.h>

#include "graphics/support/test_surfaces.h"
#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"

namespace {

using namespace zozodi;

class CaptionBar : public ::testing::Test {
protected:
    void SetUp() override {
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        ASSERT_TRUE(window->init(480, 272));
        window->setDPI(96, 96);
    }
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window{new CGraphContext_WinCE_GDI_AGG_565()};
};

TEST_F(CaptionBar, BarsOfOneSizeShareTheLayerAndAnotherSizeRebuildsIt) {
    CBackgroundPanel a, b, c;
    a.setRect({0, 0, 127, 10});
    a.draw(*window);
    const CRefPtr<CGraphLayer> first = CBackgroundPanel::sharedLayer();
    ASSERT_TRUE(first);
    // 10.005 is close enough to 10 to reuse the first layer.
    b.setRect({0, 0, 127, 10.005f});
    b.draw(*window);
    EXPECT_EQ(CBackgroundPanel::sharedLayer(), first);

    c.setRect({0, 0, 127, 12});
    // Setting a different size already drops the cached layer, before any draw.
    EXPECT_FALSE(CBackgroundPanel::sharedLayer());
    c.draw(*window);
    const CRefPtr<CGraphLayer> second = CBackgroundPanel::sharedLayer();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    a.setRect({0, 0, 127, 10});
    a.draw(*window);
    // Only one layer is cached, so returning to 10 builds a new one.
    EXPECT_NE(CBackgroundPanel::sharedLayer(), second);
}

// The strip as the window shows it, before and after the caption changes.
TEST_F(CaptionBar, ShowsTheCaptionPathAndFollowsItsChanges) {
    auto surface = [this] {
        const auto s = window->getSurface();
        // Converts the 16-bit window surface to RGBA so that images can be compared.
        return graphtest::from565(s.pixels, s.width, s.height, s.stride);
    };
    CBackgroundPanel bar;
    bar.setRect({0, 0, 127, 9});
    push_screen_title("Settings");
    bar.draw(*window);
    const graphtest::RgbaImage one = surface();
    window->clear();
    bar.draw(*window);  // nothing changed: the same strip
    EXPECT_EQ(graphtest::countDiffering(one, surface(), 0), 0u);
    push_screen_title("Map");
    window->clear();
    bar.draw(*window);
    // More than 50 pixels differ by over 8 once the title path changes.
    EXPECT_GT(graphtest::countDiffering(one, surface(), 8), 50u);
    // Nothing below the strip was touched.
    const graphtest::RgbaImage now = surface();
    // After clear, the red channel stays 0 at these samples below the strip.
    for (int y = 40; y < 272; y += 20) EXPECT_EQ(now.at(100, y)[0], 0) << y;
    // A darker scheme renders the strip again.
    theme_set_brightness(20);
    window->clear();
    bar.draw(*window);
    EXPECT_GT(graphtest::countDiffering(now, surface(), 8), 1000u);
    // Puts back brightness 150 and pops the two titles pushed here.
    theme_set_brightness(150);
    pop_screen_title();
    pop_screen_title();
}

}  // namespace
