/*
 * Checks that CDeviceInfo's two densities read -1 in a fresh database, keep values written through
 * the profile across a reopen, and are stored in a column declared REAL.
 */
#include <gtest/gtest.h>

#include "framework/settings_fixture.h"
#include "zozodi/framework/CDeviceInfo.h"

namespace settingstest {
namespace {

TEST_F(SettingsTest, DeviceInfoKeepsBothDensitiesUnsetUntilWritten) {
    {
        CProfile profile;
        profile.Init("settings.db");
        CDeviceInfo info(profile);
        EXPECT_STREQ(info.getName(), "CDeviceInfo");
        EXPECT_DOUBLE_EQ(info.m_DpiX.get(), -1.0);
        EXPECT_DOUBLE_EQ(info.m_DpiY.get(), -1.0);
        info.m_DpiX.set(100.0);
        info.m_DpiY.set(110.5);
        ASSERT_TRUE(profile.saveAll());
    }
    // A second profile on the same file reads back 110.5 exactly, so the fraction survives
    // storage.
    CProfile profile;
    profile.Init("settings.db");
    CDeviceInfo info(profile);
    EXPECT_DOUBLE_EQ(info.m_DpiX.get(), 100.0);
    EXPECT_DOUBLE_EQ(info.m_DpiY.get(), 110.5);
    EXPECT_NE(tableSql("CDeviceInfo").find("REAL"), std::string::npos) << tableSql("CDeviceInfo");
}

}  // namespace
}  // namespace settingstest
