// The location manager's GPX track dump: the file's exact bytes, when lines
// reach the file (recorded ticks, never waited for), what is written of
// fixes the manager drops, the orderly exit, and that every flush leaves a
// document that xmllint and gpsbabel read back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/fake_location_provider.h"
#include "support/temp_dir.h"
#include "zozodi/device/DeviceServices.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/location/CGpxTrackDump.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"
#include "zozodi/location/LocationServices.h"

namespace zozodi {
namespace {

namespace fs = std::filesystem;

std::atomic<int64_t> testNow{1000};
int64_t testClock() { return testNow.load(); }

constexpr double rad = M_PI / 180.0;

// The published GPX 1.1 schema, beside the OpenStreetMap extracts.
const std::string schema = std::string(NAV_OSM_DIR) + "/../gpx/gpx-1.1.xsd";

CLocationFix fixAt(double latDeg, double lonDeg, int second, double speed = 10.0) {
    CLocationFix fix(&testClock);
    fix.latitude = latDeg * rad;
    fix.longitude = lonDeg * rad;
    fix.altitude = 120.5;
    fix.speed = speed;
    fix.heading = 90.0 * rad;
    fix.fixTime.set(2026, 3, 1, 12, 0, second);
    return fix;
}

// The output of a command and its exit status.
struct Command {
    int status = -1;
    std::string out;
};

Command run(const std::string& command) {
    Command r;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    r.status = ::pclose(pipe);
    return r;
}

// The track points as gpsbabel reads them from the file, one CSV line each
// (latitude, longitude, altitude, speed, course, date, time).
std::vector<std::string> gpsbabelPoints(const fs::path& file) {
    Command r = run("gpsbabel -t -i gpx -f '" + file.string() + "' -o unicsv,utc=0 -F -");
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> points;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);  // the column names
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        points.push_back(line.substr(line.find(',') + 1));  // without the running number
    }
    return points;
}

// A program folder of its own, local time three hours ahead of UTC, and
// the program's clock at 2026-03-01 12:04:05 UTC.
class GpxTrackDumpTest : public testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(tmp.str());
        profile = std::make_unique<CProfile>();
        profile->Init(CPath("settings.db"));
        settings = std::make_unique<LocationManagerSettings>(*profile);
        if (const char* tz = std::getenv("TZ")) savedTz = tz;
        ::setenv("TZ", "XYZ-3", 1);
        ::tzset();
        wallBefore = platform::unix_time_ms();
        tickBefore = platform::tick_count_ms();
        setTime(5);
        testNow = 1000;
    }
    void TearDown() override {
        manager.reset();
        settings.reset();
        profile.reset();
        platform::set_unix_time_ms(wallBefore + platform::tick_count_ms() - tickBefore);
        if (savedTz) ::setenv("TZ", savedTz->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    static void setTime(int second) {
        CDateTime t;
        t.set(2026, 3, 1, 12, 4, second);
        platform::set_unix_time_ms(t.toUnixTime() * 1000);
    }
    void makeManager(bool gpx, std::vector<CLocationProvider*> offered = {}) {
        manager = std::make_unique<CLocationManager>(
            *settings, [offered](std::vector<CLocationProvider*>& out) { out = offered; }, &testClock, gpx);
    }
    fs::path tracks() const { return tmp.path() / "tracks"; }
    fs::path file(int second = 5) const {
        char name[64];
        std::snprintf(name, sizeof name, "wayfindorix_2026-03-01_1504%02d.gpx", second);
        return tracks() / name;
    }
    std::string bytes(int second = 5) const { return navtest::read_text(file(second)); }
    // What lies between the header and the closing text.
    std::string points(int second = 5) const {
        std::string all = bytes(second);
        size_t start = all.find("<trkseg>\r\n");
        size_t end = all.rfind(CGpxTrackDump::closing_text);
        if (start == std::string::npos || end == std::string::npos) return "(not a track file)";
        start += 10;
        return all.substr(start, end - start);
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    std::optional<std::string> savedTz;
    int64_t wallBefore = 0, tickBefore = 0;
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<LocationManagerSettings> settings;
    std::unique_ptr<CLocationManager> manager;
};

const char* const header =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\r\n"
    "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\""
    " xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\" creator=\"Oregon 400t\" version=\"1.1\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1"
    " http://www.topografix.com/GPX/1/1/gpx.xsd http://www.garmin.com/xmlschemas/GpxExtensions/v3"
    " http://www8.garmin.com/xmlschemas/GpxExtensionsv3.xsd http://www.garmin.com/xmlschemas/TrackPointExtension/v1"
    " http://www8.garmin.com/xmlschemas/TrackPointExtensionv1.xsd\">\r\n"
    "  <metadata>\r\n"
    "    <link href=\"https://wayfindorix.invalid/\">\r\n"
    "      <text>Wayfindorix</text>\r\n"
    "    </link>\r\n"
    "    <time>2026-03-01T12:04:05Z</time>\r\n"
    "  </metadata>\r\n"
    "  <trk>\r\n"
    "    <name>Wayfindorix track (2026-03-01 15:04:05)</name>\r\n"
    "    <trkseg>\r\n";
const char* const closing = "    </trkseg>\r\n  </trk>\r\n</gpx>";

TEST_F(GpxTrackDumpTest, AFileWithTwoPointsHasExactlyTheseBytes) {
    makeManager(true);
    ASSERT_TRUE(manager->gpxDump() && manager->gpxDump()->isOpen());
    EXPECT_EQ(bytes(), std::string(header) + closing);
    EXPECT_EQ(std::string(closing).size(), 31u);

    manager->onLocation(fixAt(55.5, 37.5, 0));
    testNow = 6000;
    manager->onLocation(fixAt(55.5, 37.6, 1, 12.25));
    EXPECT_EQ(bytes(),
              std::string(header) +
                  "      <trkpt lat=\"55.499997\" lon=\"37.499998\"><ele>120.50</ele><speed>10.00</speed>"
                  "<course>90.0</course><time>2026-03-01T12:00:00Z</time></trkpt>\r\n"
                  "      <trkpt lat=\"55.499997\" lon=\"37.599998\"><ele>120.50</ele><speed>12.25</speed>"
                  "<course>90.0</course><time>2026-03-01T12:00:01Z</time></trkpt>\r\n" +
                  closing);
}

TEST_F(GpxTrackDumpTest, TheOptionDecidesWhetherThereIsAFileAndATracksFolder) {
    struct Case {
        const char* name;
        bool option;
        bool plainFileInTheWay;
    };
    const Case cases[] = {
        {"off", false, false},
        {"on", true, false},
        {"on, a plain file named tracks", true, true},
    };
    const mode_t umaskBefore = ::umask(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tracks());
        if (c.plainFileInTheWay) tmp.write("tracks", "not a folder");
        makeManager(c.option);
        manager.reset();
        if (!c.option) {
            EXPECT_FALSE(fs::exists(tracks()));
            continue;
        }
        if (c.plainFileInTheWay) {
            // The user's file stays; there is no dump this run.
            EXPECT_EQ(navtest::read_text(tracks()), "not a folder");
            continue;
        }
        ASSERT_TRUE(fs::is_directory(tracks()));
        // The user's location history: readable by the owner only.
        EXPECT_EQ(fs::status(tracks()).permissions(), fs::perms::owner_all);
        EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        // No fix: the header and the closing text, a valid document with an
        // empty track segment.
        EXPECT_EQ(bytes(), std::string(header) + closing);
        if (!fs::exists(schema)) continue;
        Command valid = run("xmllint --noout --schema '" + schema + "' '" + file().string() + "'");
        EXPECT_EQ(valid.status, 0) << valid.out;
    }
    ::umask(umaskBefore);
    if (!fs::exists(schema)) GTEST_SKIP() << "not validated: the GPX schema " << schema << " is absent";
}

TEST_F(GpxTrackDumpTest, LinesReachTheFileAtOnceAndThenEveryFiveSeconds) {
    makeManager(true);
    // The first fix at once.
    testNow = 1000;
    manager->onLocation(fixAt(55.5, 37.5, 0));
    const std::string first = points();
    EXPECT_NE(first.find("12:00:00Z"), std::string::npos);

    // The next 5 s wait in memory, a repeated line among them kept once.
    for (int64_t tick : {2000, 3000, 5999}) {
        testNow = tick;
        manager->onLocation(fixAt(55.5, 37.5 + double(tick) / 1e6, 1));
    }
    manager->onLocation(fixAt(55.5, 37.5 + 5999 / 1e6, 1));
    EXPECT_EQ(points(), first);
    testNow = 6000;
    manager->onLocation(fixAt(55.5, 37.6, 2));
    const std::string all = points();
    EXPECT_EQ(all.rfind(first, 0), 0u);
    size_t lines = 0;
    for (size_t at = all.find("<trkpt"); at != std::string::npos; at = all.find("<trkpt", at + 1)) ++lines;
    EXPECT_EQ(lines, 5u);

    // The next flush is due 5 s after that one, not after the last fix.
    testNow = 10999;
    manager->onLocation(fixAt(55.5, 37.7, 3));
    EXPECT_EQ(points(), all);
    testNow = 11000;
    manager->onLocation(fixAt(55.5, 37.7, 3));  // the same line: written once
    EXPECT_EQ(points().find("12:00:03Z"), points().rfind("12:00:03Z"));
    EXPECT_NE(points().find("12:00:03Z"), std::string::npos);
}

TEST_F(GpxTrackDumpTest, WhatIsWrittenOfAFix) {
    auto with = [](double lat, double lon, const char* type) {
        CLocationFix fix = fixAt(0, 0, 7);
        fix.latitude = lat;
        fix.longitude = lon;
        fix.type = CString(type);
        return fix;
    };
    struct Case {
        const char* name;
        CLocationFix fix;
        bool passedOn;  // the manager keeps it as its current fix
        const char* expected;
    };
    const Case cases[] = {
        {"one radian", with(1.0, -1.0, ""), true, "lat=\"57.295776\" lon=\"-57.295776\""},
        {"no position: dropped by the manager, written all the same", with(0.0, 0.0, ""), false,
         "lat=\"0.000000\" lon=\"0.000000\""},
        {"a label", with(0.5, 0.5, "gps"), true, "</time><type>gps</type></trkpt>\r\n"},
        {"a label with markup", with(0.5, 0.6, "<a&b>"), true, "<type>&lt;a&amp;b&gt;</type>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tracks());
        setTime(5);  // the file is named after the wall clock's second: earlier cases took time
        makeManager(true);
        manager->onLocation(c.fix);
        EXPECT_NE(points().find(c.expected), std::string::npos) << points();
        EXPECT_EQ(manager->currentFix().fixTime.second == 7, c.passedOn);
        Command wellFormed = run("xmllint --noout '" + file().string() + "'");
        EXPECT_EQ(wellFormed.status, 0) << wellFormed.out;
    }
}

TEST_F(GpxTrackDumpTest, TheOrderlyExitWritesThePendingPointsAndASecondFileReplacesTheFirst) {
    // The program's exit: the shutdown step stops the provider, then the
    // points of the last seconds reach the file.
    CRefPtr<navtest::FakeLocationProvider> provider(new navtest::FakeLocationProvider("zozodi.locationprovider.GPSAPI"));
    makeManager(true, {provider.get()});
    deviceServices() = DeviceServices();
    installLocationServices(*manager);
    manager->init(Json::Value(Json::objectValue));
    ASSERT_TRUE(manager->isRunning());
    provider->deliver(fixAt(55.5, 37.5, 0));
    testNow = 2000;
    provider->deliver(fixAt(55.5, 37.6, 1));
    EXPECT_EQ(points().find("12:00:01Z"), std::string::npos);
    runShutdownSteps();
    EXPECT_EQ(provider->stops, 1);
    EXPECT_NE(points().find("12:00:01Z"), std::string::npos);
    deviceServices() = defaultDeviceServices();

    // The destructor writes what is pending too.
    fs::remove_all(tracks());
    makeManager(true);
    manager->onLocation(fixAt(55.5, 37.5, 0));
    manager->onLocation(fixAt(55.5, 37.6, 1));
    manager.reset();
    EXPECT_NE(points().find("12:00:01Z"), std::string::npos);

    // Another run within the same second starts the file anew.
    makeManager(true);
    EXPECT_EQ(bytes(), std::string(header) + closing);
    manager.reset();
    setTime(6);
    makeManager(true);
    EXPECT_TRUE(fs::exists(file(6)));
    EXPECT_TRUE(fs::exists(file(5)));
}

TEST_F(GpxTrackDumpTest, EveryFlushLeavesADocumentThatGpsbabelReadsBack) {
    makeManager(true);
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        testNow = 1000 + 1000 * i;
        const double lat = 47.1 + 0.001 * i, lon = 9.5 - 0.002 * i;
        CLocationFix fix = fixAt(lat, lon, i, 5.0 + i);
        fix.heading = (30.0 * i) * rad;
        manager->onLocation(fix);
        char line[160];
        std::snprintf(line, sizeof line, "%.6f,%.6f,120.5,%.2f,%.1f,2026/03/01,12:00:%02d",
                      lat * rad * 57.2957763671875, lon * rad * 57.2957763671875, 5.0 + i,
                      30.0 * i * rad * 57.2957763671875, i);
        expected.push_back(line);
        // Flushes at ticks 1000, 6000 and 11000.
        if (i % 5 != 0) continue;
        SCOPED_TRACE(i);
        Command wellFormed = run("xmllint --noout '" + file().string() + "'");
        EXPECT_EQ(wellFormed.status, 0) << wellFormed.out;
        EXPECT_EQ(gpsbabelPoints(file()), expected);
    }
}

}  // namespace
}  // namespace zozodi
