#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "graphics/support/test_surfaces.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CInfoWidget.h"

// Drawings over the map on the in-memory RGB565 window, compared with the
// references in tests/mapscreen/reference (NAV_UPDATE_REFERENCE=1 rewrites
// them).
namespace {

using namespace zozodi;

struct PlainWidget : CInfoWidget {
    void drawContent() override {}
};

class WidgetImages : public ::testing::Test {
protected:
    void SetUp() override {
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        theme_set_brightness(ColorSettings::kNeutralBrightness);
        ASSERT_TRUE(window->init(480, 272));  // 127 x 72 mm
        window->setDPI(96, 96);
    }
    graphtest::RgbaImage surface() const {
        const CGraphBuffer s = window->getSurface();
        return graphtest::from565(s.pixels, s.width, s.height, s.stride);
    }
    // The darkest of the pixels in columns x0..x1 of row y (sum of channels).
    int darkest(const graphtest::RgbaImage& image, int x0, int x1, int y) const {
        int least = 3 * 255;
        for (int x = x0; x <= x1; ++x) {
            const uint8_t* p = image.at(x, y);
            least = std::min(least, p[0] + p[1] + p[2]);
        }
        return least;
    }
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window{new CGraphContext_WinCE_GDI_AGG_565()};
};

TEST_F(WidgetImages, BackgroundOfEveryAlignment) {
    graphtest::fillBackground(*window, 0.45f, 0.55f, 0.7f);
    std::vector<std::unique_ptr<PlainWidget>> widgets;
    for (int alignment = 0; alignment <= 5; ++alignment) {
        auto w = std::make_unique<PlainWidget>();
        w->setRect({2.0f + 42.0f * float(alignment % 3), 4.0f + 34.0f * float(alignment / 3), 38, 28}, alignment);
        w->paint(*window);
        widgets.push_back(std::move(w));
    }
    const graphtest::RgbaImage image = surface();
    EXPECT_TRUE(graphtest::matchesReference("widget_backgrounds", image));

    // Alignment 1 (x 44..82 mm, rows 4..32 mm): its left edge shows the
    // fill as inside, with no frame; its right side carries the frame.
    auto column = [](float mm) { return int(mm / 25.4f * 96); };
    const int row = column(18);
    const int inside = darkest(image, column(50), column(50), row);
    EXPECT_NEAR(darkest(image, column(44), column(44), row), inside, 8);
    EXPECT_LT(darkest(image, column(81.7f) - 1, column(81.85f) + 1, row), inside - 60);
}

}  // namespace
