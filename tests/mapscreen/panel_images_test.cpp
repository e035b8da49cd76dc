/*
 * Each test paints several drawers side by side onto one shared 480 x 272 RGB565 window and
 * compares the whole surface with a single reference image. SetUp fixes the font, the day scheme,
 * the neutral brightness and a background fill, so the pixels do not depend on earlier tests. It
 * also saves the 3D-view and sound settings, which TearDown puts back because the menu test
 * changes those singletons.
 */
#include <gtest/gtest.h>

#include "graphics/support/test_surfaces.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CClockPanelDrawer.h"
#include "zozodi/mapscreen/CEmergingMenuDrawer.h"

// The clock's face, normal and pressed, and the open emerging menu in both
// sound states on the in-memory RGB565 window, compared with the references
// in tests/mapscreen/reference (NAV_UPDATE_REFERENCE=1 rewrites them).
namespace {

using namespace zozodi;

class PanelImages : public ::testing::Test {
protected:
    void SetUp() override {
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        theme_set_brightness(ColorSettings::kNeutralBrightness);
        ASSERT_TRUE(window->init(480, 272));  // 127 x 72 mm
        // At 96 dpi a millimetre is about 3.78 pixels, so the clock's 15 x 7 mm rect covers
        // roughly 57 x 26 pixels.
        window->setDPI(96, 96);
        graphtest::fillBackground(*window, 0.45f, 0.55f, 0.7f);
        MainSettings& s = MainSettings::instance();
        savedView = s.getView3D();
        savedSoundOff = s.getSoundOff();
    }
    void TearDown() override {
        MainSettings::instance().setView3D(savedView);
        MainSettings::instance().setSoundOff(savedSoundOff);
    }
    graphtest::RgbaImage surface() const {
        const CGraphBuffer s = window->getSurface();
        return graphtest::from565(s.pixels, s.width, s.height, s.stride);
    }
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window{new CGraphContext_WinCE_GDI_AGG_565()};
    int savedView = 1, savedSoundOff = 0;
};

TEST_F(PanelImages, ClockFaceNormalAndPressed) {
    const CRectF whole{0, 0, 127, 72};
    CDateTime nine;
    nine.set(2026, 12, 14, 9, 5, 0);
    // The time source is a lambda that returns a fixed time, so the face never depends on the real
    // clock.
    CRefPtr<CClockPanelDrawer> normal(new CClockPanelDrawer({10, 10, 15, 7}, [nine] { return nine; }));
    normal->draw(whole, *window);
    CDateTime late;
    late.set(2026, 12, 14, 23, 59, 0);
    CRefPtr<CClockPanelDrawer> pressed(new CClockPanelDrawer({40, 10, 15, 7}, [late] { return late; }));
    pressed->draw(whole, *window);
    // The pressed face is drawn over this drawer's own normal drawing at x = 40.
    pressed->renderFace(true);
    pressed->draw(whole, *window);
    EXPECT_TRUE(graphtest::matchesReference("clock_panel", surface()));
}

TEST_F(PanelImages, OpenEmergingMenu) {
    MainSettings& s = MainSettings::instance();
    // These are set before each drawer is made and drawn, so the first menu shows the 2D, sound-on
    // labels and the second the 3D, sound-off ones.
    s.setView3D(0);
    s.setSoundOff(0);
    CRefPtr<CEmergingMenuDrawer> on(new CEmergingMenuDrawer);
    on->updateLabels(CEmergingMenuDrawer::kStrategy, CString("Fast"));
    on->draw({10, 5, 25, 30}, *window);
    s.setView3D(1);
    s.setSoundOff(1);
    CRefPtr<CEmergingMenuDrawer> off(new CEmergingMenuDrawer);
    off->updateLabels(CEmergingMenuDrawer::kStrategy, CString("Short"));
    off->setPressedButton(CEmergingMenuDrawer::kStrategy);
    off->draw({50, 5, 40, 30}, *window);
    EXPECT_TRUE(graphtest::matchesReference("emerging_menu", surface()));
}

}  // namespace
