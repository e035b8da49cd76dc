#include <gtest/gtest.h>

#include <numbers>

#include "graphics/support/test_surfaces.h"
#include "guidance_fixture.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CCompassWidget.h"
#include "zozodi/mapscreen/ManeuverIcons.h"

// Manoeuvre icons and the compass on the in-memory RGB565 window, compared
// with the references in tests/mapscreen/reference (NAV_UPDATE_REFERENCE=1
// rewrites them).
namespace {

using namespace guidancetest;

class GuidanceImages : public GuidanceWidgets {
protected:
    void SetUp() override {
        GuidanceWidgets::SetUp();
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        ASSERT_TRUE(window->init(480, 272));  // 127 x 72 mm
        window->setDPI(96, 96);
        graphtest::fillBackground(*window, 0.45f, 0.55f, 0.7f);
    }
    graphtest::RgbaImage surface() const {
        const CGraphBuffer s = window->getSurface();
        return graphtest::from565(s.pixels, s.width, s.height, s.stride);
    }
    static int px(float mm) { return int(mm / 25.4f * 96); }
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window{new CGraphContext_WinCE_GDI_AGG_565()};
};

TEST_F(GuidanceImages, ManoeuvreIcons) {
    ManeuverIconCache cache;
    const struct {
        const char* id;
        CRectF at;
    } icons[] = {
        {"BAN_TURN_90", {4, 4, 36, 30}},
        {"BAN_ROUND_LEFT_3", {44, 4, 36, 30}},
        {"IDB_TOROUTE_45", {84, 4, 36, 30}},
        {"BAN_FINISH", {4, 38, 30, 30}},
        {"BAN_UTURN_LEFT", {44, 38, 30, 30}},
        {"BAN_EXIT_LEFT", {84, 38, 30, 30}},
    };
    for (const auto& icon : icons) {
        CRefPtr<CGraphLayer> layer = get_maneuver_icon(cache, CString(icon.id), *window, icon.at, false, false);
        ASSERT_TRUE(layer) << icon.id;
        window->blendLayer(layer, {icon.at.x, icon.at.y}, CRectF{0, 0, -0.0f, -0.0f});
    }
    const graphtest::RgbaImage image = surface();
    EXPECT_TRUE(graphtest::matchesReference("maneuver_icons", image));

    // The plate is blue in its top band; the right turn's stem is white
    // near its foot (0.13 of the glyph frame across, 0.85 down).
    const uint8_t* plate = image.at(px(22), px(6));
    EXPECT_GT(plate[2], 200);
    EXPECT_LT(plate[0], 60);
    // The glyph frame: the plate's lower four fifths squared.
    const CRectF frame{4 + 6, 4 + 6, 24, 24};
    const uint8_t* stem = image.at(px(frame.x + 0.132f * frame.width), px(frame.y + 0.85f * frame.height));
    EXPECT_GT(stem[0] + stem[1] + stem[2], 3 * 220);
}

TEST_F(GuidanceImages, Compass) {
    const float pi = std::numbers::pi_v<float>;
    CCompassWidget headingUp(values), northUp(values);
    headingUp.setRect({10, 10, 40, 40});
    northUp.setRect({60, 10, 40, 40});
    northUp.setSelected(true);
    values.headingValue = pi / 4;
    values.orientation = 1;
    headingUp.paint(*window);
    values.orientation = 0;
    northUp.paint(*window);
    const graphtest::RgbaImage image = surface();
    EXPECT_TRUE(graphtest::matchesReference("compass", image));

    // North up: the blue half of the needle above the centre, the red one
    // below.
    const uint8_t* blue = image.at(px(80), px(26));
    const uint8_t* red = image.at(px(80), px(34));
    EXPECT_GT(blue[2], blue[0] + 80);
    EXPECT_GT(red[0], red[2] + 80);
}

}  // namespace
