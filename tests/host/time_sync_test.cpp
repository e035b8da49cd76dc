#include <cstdlib>
#include <ctime>

#include "host/host_fixture.h"

namespace hosttest {
namespace {

TEST_F(HostTest, TimeSyncSettingsDefaultsAndStoredFlag) {
    EXPECT_EQ(mainSettings->getTimeZoneOffset(), 14400);
    EXPECT_FALSE(mainSettings->isGpsTimeSyncEnabled());
    EXPECT_FALSE(mainSettings->hasTimeZoneName());

    mainSettings->setGpsTimeSyncEnabled(5);
    EXPECT_EQ(mainSettings->getTimeSyncEnabled(), 1);
    EXPECT_TRUE(mainSettings->isGpsTimeSyncEnabled());
    mainSettings->setGpsTimeSyncEnabled(0);
    EXPECT_EQ(mainSettings->getTimeSyncEnabled(), 0);
    mainSettings->setTimeZoneName(CString("(UTC+01:00) Vaduz"));
    EXPECT_TRUE(mainSettings->hasTimeZoneName());
}

struct SyncCase {
    const char* what;
    int providerKind;
    bool enabled;
    int64_t fixUtc;     // seconds
    bool expectSet;
};

TEST_F(HostTest, GpsTimeSetsTheClockOnlyWhenFarOffAndPlausible) {
    // 2026-12-14 09:00:00 UTC.
    const int64_t now = 1797238800;
    const int64_t y2010 = 1276329600;  // 2010-06-12
    const int64_t y2090 = 3800000000;  // 2090-06
    const SyncCase cases[] = {
        {"live receiver, 40 s ahead", 1, true, now + 40, true},
        {"live receiver, 40 s behind", 1, true, now - 40, true},
        {"20 s off", 1, true, now + 20, false},
        {"file replay", 2, true, now + 40, false},
        {"no provider", 0, true, now + 40, false},
        {"switched off", 1, false, now + 40, false},
        {"dated 2010", 1, true, y2010, false},
        {"60 years away", 1, true, y2090, false},
    };
    // The machine's time zone must not matter.
    const char* savedTz = std::getenv("TZ");
    std::string saved = savedTz ? savedTz : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = makeHost();
        providerKind = c.providerKind;
        nowMs = now * 1000;
        clockSets.clear();
        mainSettings->setGpsTimeSyncEnabled(c.enabled);
        mainSettings->setTimeZoneOffset(3600);
        CLocationFix fix = makeFix(47.14, 9.52, 10, 0, 6);
        fix.fixTime = CDateTime::fromUnixTime(c.fixUtc);
        host->onLocation(fix);
        if (c.expectSet) {
            ASSERT_EQ(clockSets.size(), 1u);
            EXPECT_EQ(clockSets[0], c.fixUtc * 1000);
        } else {
            EXPECT_TRUE(clockSets.empty());
        }
    }
    if (savedTz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_F(HostTest, FixWithoutAccuracyNeverSetsTheClock) {
    auto host = makeHost();
    nowMs = int64_t(1797238800) * 1000;
    mainSettings->setGpsTimeSyncEnabled(1);
    CLocationFix fix = makeFix(47.14, 9.52, 10, 0, 6);
    fix.fixTime = CDateTime::fromUnixTime(1797238800 + 3600);
    host->onLocation(fix);  // the first valid fix
    fix.horizontalAccuracy = -1;
    clockSets.clear();
    host->onLocation(fix);
    EXPECT_TRUE(clockSets.empty());
}

}  // namespace
}  // namespace hosttest
