#pragma once
// A temporary program folder with a location manager of the test's own,
// the fix filter's clock in the test's hand and the local time fixed
// (three hours ahead of UTC), for the track recorder's tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/bookmarks/CTrackRecorder.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"

namespace tracktest {

using namespace zozodi;
namespace fs = std::filesystem;

constexpr double kRad = M_PI / 180.0;
constexpr double kEarthRadius = 6371008.8;

inline std::atomic<int64_t>& testTick() {
    static std::atomic<int64_t> tick{100000};
    return tick;
}
inline int64_t testClock() { return testTick().load(); }

// A fix as a receiver gives it: degrees, km/h and degrees of heading in,
// radians and m/s out; the fix time in UTC.
inline CLocationFix fixAt(double latDeg, double lonDeg, double kmh = 36.0, double headingDeg = 90.0,
                          int64_t utcSeconds = 1797215254) {
    CLocationFix fix(&testClock);
    fix.latitude = latDeg * kRad;
    fix.longitude = lonDeg * kRad;
    fix.speed = kmh / 3.6;
    fix.heading = headingDeg * kRad;
    fix.horizontalAccuracy = 5.0;
    fix.fixTime = CDateTime::fromUnixTime(utcSeconds);
    return fix;
}

// `metres` north of the fix.
inline CLocationFix northOf(const CLocationFix& fix, double metres) {
    CLocationFix moved = fix;
    moved.latitude += metres / kEarthRadius;
    return moved;
}

class TrackTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) savedTz = tz;
        ::setenv("TZ", "XYZ-3", 1);
        ::tzset();
        wallBefore = platform::unix_time_ms();
        tickBefore = platform::tick_count_ms();
        setLocalTime(2026, 12, 13, 2, 27, 34);
        testTick() = 100000;
        profile = std::make_unique<CProfile>();
        profile->Init(CPath("settings.db"));
        settings = std::make_unique<LocationManagerSettings>(*profile);
        manager = std::make_unique<CLocationManager>(
            *settings, [](std::vector<CLocationProvider*>&) {}, &testClock);
    }
    void TearDown() override {
        manager.reset();
        settings.reset();
        profile.reset();
        platform::set_unix_time_ms(wallBefore + platform::tick_count_ms() - tickBefore);
        if (savedTz)
            ::setenv("TZ", savedTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // The program's clock reads this local time now.
    static void setLocalTime(int year, int month, int day, int hour, int minute, int second) {
        CDateTime local;
        local.set(year, month, day, hour, minute, second);
        platform::set_unix_time_ms((local.toUnixTime() - 3 * 3600) * 1000);
    }
    // A fix through the manager, as a provider delivers it, `ms` after the last.
    void deliver(const CLocationFix& fix, int64_t ms = 2000) {
        testTick() += ms;
        manager->onLocation(fix);
    }
    fs::path tracks() const { return dir.path() / "tracks"; }
    std::vector<std::string> trackFiles() const {
        std::vector<std::string> out;
        if (!fs::exists(tracks())) return out;
        for (const auto& e : fs::directory_iterator(tracks())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    navtest::TempDir dir;
    navtest::AppDirectoryGuard appDir{dir.str()};
    std::optional<std::string> savedTz;
    int64_t wallBefore = 0;
    int64_t tickBefore = 0;
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<LocationManagerSettings> settings;
    std::unique_ptr<CLocationManager> manager;
};

}  // namespace tracktest
