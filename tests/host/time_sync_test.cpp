/*
 * Checks how the main settings keep the GPS time-sync flag and time zone, and how the host answers
 * a location fix by setting the machine clock and zone. The setting and checking go through the
 * fixture's fields: providerKind picks the location source, nowMs is the host's current time, and
 * clockSets and zoneSets record each clock and zone the host sets. MachineZone switches the
 * process's TZ for a test's scope, so results must not depend on the machine's own zone. The table
 * test builds a fresh host per case, so no state is carried from one fix to the next.
 */
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "host/host_fixture.h"
#include "platform/clock.h"

namespace hosttest {
namespace {

TEST_F(HostTest, TimeSyncSettingsDefaultsAndStoredFlag) {
    EXPECT_EQ(mainSettings->getTimeZoneOffset(), 14400);
    EXPECT_FALSE(mainSettings->isGpsTimeSyncEnabled());
    EXPECT_FALSE(mainSettings->hasTimeZoneName());

    // Any nonzero value is stored as 1, as the getter shows right after; 5 shows that normalising.
    mainSettings->setGpsTimeSyncEnabled(5);
    EXPECT_EQ(mainSettings->getTimeSyncEnabled(), 1);
    EXPECT_TRUE(mainSettings->isGpsTimeSyncEnabled());
    mainSettings->setGpsTimeSyncEnabled(0);
    EXPECT_EQ(mainSettings->getTimeSyncEnabled(), 0);
    mainSettings->setTimeZoneName(CString("(UTC+01:00) Vaduz"));
    EXPECT_TRUE(mainSettings->hasTimeZoneName());
}

// One fix scenario. providerKind 1 is the live receiver, 2 a file replay and 0 no provider, as the
// case names show. expectSet means the clock is set to fixUtc in milliseconds.
struct SyncCase {
    const char* what;
    int providerKind;
    bool enabled;
    int64_t fixUtc;     // seconds
    bool expectSet;
    bool expectZone;    // local time becomes UTC plus the chosen offset
};

// The machine's time zone for the test's scope.
class MachineZone {
public:
    // Remembers whether TZ was set at all, not just its value, so the destructor can tell "unset"
    // apart from "set to something".
    explicit MachineZone(const char* zone) {
        const char* saved = std::getenv("TZ");
        m_Had = saved != nullptr;
        if (saved) m_Saved = saved;
        setenv("TZ", zone, 1);
        // tzset makes the C library's local-time functions pick up the new TZ.
        tzset();
    }
    ~MachineZone() {
        // Puts back the saved value, or removes TZ if there was none, then tzset again so later
        // tests see the machine's zone.
        if (m_Had) setenv("TZ", m_Saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool m_Had = false;
    std::string m_Saved;
};

TEST_F(HostTest, GpsTimeSetsTheClockOnlyWhenFarOffAndPlausible) {
    // 2026-12-14 09:00:00 UTC.
    const int64_t now = 1797238800;
    const int64_t y2010 = 1276329600;  // 2010-06-12
    const int64_t y2090 = 3800000000;  // 2090-06
    // 40 s off either way sets the clock and the zone. At 20 s off only the zone is set, so the
    // clock threshold lies somewhere between 20 and 40 s. A replay, no provider, the switch off,
    // or an implausible year sets neither.
    const SyncCase cases[] = {
        {"live receiver, 40 s ahead", 1, true, now + 40, true, true},
        {"live receiver, 40 s behind", 1, true, now - 40, true, true},
        {"20 s off", 1, true, now + 20, false, true},
        {"file replay", 2, true, now + 40, false, false},
        {"no provider", 0, true, now + 40, false, false},
        {"switched off", 1, false, now + 40, false, false},
        {"dated 2010", 1, true, y2010, false, false},
        {"60 years away", 1, true, y2090, false, false},
    };
    // The machine's time zone must not matter.
    MachineZone zone("America/New_York");
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = makeHost();
        providerKind = c.providerKind;
        nowMs = now * 1000;
        clockSets.clear();
        zoneSets.clear();
        mainSettings->setGpsTimeSyncEnabled(c.enabled);
        // The expected zone set is this 3600, not the machine's zone.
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
        EXPECT_EQ(zoneSets, c.expectZone ? std::vector<int64_t>{3600} : std::vector<int64_t>{});
    }
}

// What the map screen's clock shows (local time, as every local time of
// the program) after a fix of a live receiver, with the program's own
// clocks: the time of the zone chosen, not of the machine's zone.
TEST_F(HostTest, TheClockShowsTheChosenZonesTimeAfterAFix) {
    MachineZone zone("America/New_York");
    // Its destructor puts the platform back on the system zone even when an assertion ends the
    // test early.
    struct SystemZoneAfterwards {
        ~SystemZoneAfterwards() { platform::use_system_time_zone(); }
    } restore;
    CMapDataset::Hooks hooks;
    hooks.profile = profile.get();
    hooks.mainSettings = mainSettings.get();
    hooks.providerKind = [] { return 1; };
    // With no GPS thread the test calls onLocation itself, so the fix arrives on this thread
    // before the clock is read.
    hooks.startGpsThread = false;
    auto host = std::make_unique<CMapDataset>(hooks);
    mainSettings->setGpsTimeSyncEnabled(1);
    const int64_t offset = 19800;  // UTC+05:30
    mainSettings->setTimeZoneOffset(offset);
    CLocationFix fix = makeFix(47.14, 9.52, 10, 0, 6);
    fix.fixTime = CDateTime::fromUnixTime(platform::unix_time_ms() / 1000);
    host->onLocation(fix);
    CDateTime shown;
    shown.setLocalNow();
    // Local time is UTC plus the chosen offset. The tolerance of 2 covers the reads on either side
    // of the fix falling into different seconds.
    const int64_t expected = platform::unix_time_ms() / 1000 + offset;
    EXPECT_LE(std::llabs(shown.toUnixTime() - expected), 2) << "shown " << shown.hour << ":" << shown.minute;
}

TEST_F(HostTest, FixWithoutAccuracyNeverSetsTheClock) {
    auto host = makeHost();
    nowMs = int64_t(1797238800) * 1000;
    mainSettings->setGpsTimeSyncEnabled(1);
    CLocationFix fix = makeFix(47.14, 9.52, 10, 0, 6);
    // The fix is 3600 s ahead of nowMs, far enough off to set the clock if accuracy allowed it.
    fix.fixTime = CDateTime::fromUnixTime(1797238800 + 3600);
    host->onLocation(fix);  // the first valid fix
    fix.horizontalAccuracy = -1;
    // Cleared after the first fix, so only what the accuracy-less second fix does is checked.
    clockSets.clear();
    host->onLocation(fix);
    EXPECT_TRUE(clockSets.empty());
}

}  // namespace
}  // namespace hosttest
