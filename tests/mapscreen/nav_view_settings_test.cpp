// The map view's settings records and the main settings it reads.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/mapscreen/NavViewSettings.h"

namespace {

using namespace zozodi;

class NavViewSettingsTest : public testing::Test {
protected:
    // The folder is declared before the guard, so it exists when the guard switches to it and is
    // removed only after the guard has switched back.
    navtest::TempDir dir;
    navtest::AppDirectoryGuard appDir{dir.str()};
};

// Two records over one profile file under different names: each change is saved under its own
// record, and the untouched 3D scale reloads as the default 5000.
TEST_F(NavViewSettingsTest, FreshDefaultsAndAReload) {
    {
        // This profile is closed at the end of the block, after saveAll(), so the second one reads
        // the file from scratch.
        CProfile profile;
        profile.Init("settings.db");
        NavViewSettings flat(profile, "Nav2Dsettings"), tilted(profile, "Nav3Dsettings");
        for (NavViewSettings* s : {&flat, &tilted}) {
            EXPECT_EQ(s->m_Scale.get(), 5000.0) << s->getName();
            const CPointF a = anchor(*s);
            EXPECT_FLOAT_EQ(a.x, 0.5f);
            EXPECT_FLOAT_EQ(a.y, 0.64f);
        }
        flat.m_Scale.set(25000.0);
        tilted.m_CentreY.set(0.8);
        ASSERT_TRUE(profile.saveAll());
    }
    CProfile profile;
    profile.Init("settings.db");
    NavViewSettings flat(profile, "Nav2Dsettings"), tilted(profile, "Nav3Dsettings");
    EXPECT_EQ(flat.m_Scale.get(), 25000.0);
    EXPECT_FLOAT_EQ(anchor(tilted).y, 0.8f);
    EXPECT_EQ(tilted.m_Scale.get(), 5000.0);
}

TEST_F(NavViewSettingsTest, AutoZoomMaskAndPerspectiveAngle) {
    CProfile profile;
    profile.Init("settings.db");
    MainSettings main(profile);
    // A fresh profile's mask is 3, auto-zoom on in both views.
    EXPECT_EQ(main.getAutoZoomMask(), 3);
    const struct Row {
        int mask;
        bool flat, tilted;
    } rows[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}};
    for (const Row& row : rows) {
        main.setAutoZoomMask(row.mask);
        EXPECT_EQ(auto_zoom_enabled(main, false), row.flat) << row.mask;
        EXPECT_EQ(auto_zoom_enabled(main, true), row.tilted) << row.mask;
    }
    // The stored byte maps linearly onto the angle: 0 gives the lowest, 255 the highest, and 198
    // lies 198/255 of the span of 1.0995574 above the lowest.
    const std::pair<int, float> angles[] = {{0, 0.15707964f}, {198, 0.15707964f + 198.0f / 255.0f * 1.0995574f},
                                            {255, 1.2566371f}};
    for (auto [byte, angle] : angles) {
        main.setPerspectiveAngle(byte);
        EXPECT_NEAR(perspective_angle(main), angle, 1e-6) << byte;
    }
}

}  // namespace
