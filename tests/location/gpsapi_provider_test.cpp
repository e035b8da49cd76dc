// The GPS driver provider over a scripted driver: records turned into fixes
// and satellite reports on the poll thread, opening and closing the driver,
// a driver that is missing or cannot open, and what the location manager
// makes of the provider.
#include <gtest/gtest.h>
#include <json/value.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/gps_driver.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/fake_location_provider.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/location/CGPSAPIProvider.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"

namespace zozodi {
namespace {

namespace valid = platform::gps_valid;
using platform::Gps_position;

// A driver that hands out the records the test queues, one per get_position,
// and sets the new-location event for each queued record.
class ScriptedGpsDriver : public platform::Gps_driver {
public:
    // The provider's availability follows this flag: the missing-driver cases expect isAvailable
    // and isConfigured to be false when it is cleared, and a manager built with it cleared leaves
    // the provider out.
    bool loaded() const override { return isLoaded; }

    // Counts every attempt, failed ones included, so a case with openFails expects one open and no
    // close. The new-location handle is kept so push can signal it; the second handle is ignored.
    platform::Gps_device* open(platform::Handle newLocation, platform::Handle) override {
        std::lock_guard<std::mutex> guard(m_Mutex);
        ++opens;
        if (openFails) return nullptr;
        m_NewLocation = newLocation;
        return new platform::Gps_device();
    }

    // Each call takes at most one queued entry; an empty queue answers ENODATA. maxAgeMs is kept
    // so a test can check what age the provider asks for.
    uint32_t get_position(platform::Gps_device* device, Gps_position& position, uint32_t maxAgeMs) override {
        std::lock_guard<std::mutex> guard(m_Mutex);
        EXPECT_NE(device, nullptr);
        lastMaxAge = maxAgeMs;
        if (m_Script.empty()) return ENODATA;
        const Entry entry = m_Script.front();
        m_Script.pop_front();
        // Waking push comes before the failure check, so a failing entry still lets the next
        // record be queued.
        m_Taken.notify_all();
        if (entry.fails) return ENODATA;
        position = entry.position;
        return 0;
    }

    // Clearing the handle makes a push after close fail its assertion instead of signalling a
    // stale event.
    void close(platform::Gps_device* device) override {
        std::lock_guard<std::mutex> guard(m_Mutex);
        ++closes;
        m_NewLocation = nullptr;
        delete device;
    }

    // Queues a record (or a failing request) and signals it, once the poll
    // thread has taken the one before: signals that come faster collapse
    // into one, as the driver's do.
    void push(const Gps_position& position, bool fails = false) {
        // Blocks until the poll thread has taken the previous entry, so at most one entry is ever
        // queued; a provider that never calls get_position leaves push waiting for ever.
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Taken.wait(lock, [&] { return m_Script.empty(); });
        m_Script.push_back({position, fails});
        ASSERT_NE(m_NewLocation, nullptr) << "the device is not open";
        platform::event_set(m_NewLocation);
    }

    // Public for the tests to set before the provider opens the driver and to read once it is
    // stopped.
    bool isLoaded = true;
    bool openFails = false;
    int opens = 0;
    int closes = 0;
    uint32_t lastMaxAge = 0;

private:
    // With fails set, the entry is still consumed but get_position returns ENODATA and leaves the
    // position untouched.
    struct Entry {
        Gps_position position;
        bool fails;
    };
    std::mutex m_Mutex;
    std::condition_variable m_Taken;
    std::deque<Entry> m_Script;
    platform::Handle m_NewLocation = nullptr;
};

// The fields of one satellite node, copied out so a report can be checked after the callback has
// returned.
struct SatelliteCopy {
    int prn;
    float elevation;
    float azimuth;
    int snr;
};

// One onSatellites call; usedPrns holds only as many entries as were clamped to be read.
struct Report {
    int channels = 0;
    int usedCount = 0;
    std::vector<int32_t> usedPrns;
    std::vector<SatelliteCopy> satellites;
};

// Keeps what reaches it; the test waits for a given number of fixes.
class CollectingListener : public ILocationListener {
public:
    // Notifying under the lock wakes waitForFixes, which counts fixes only.
    void onLocation(const CLocationFix& fix) override {
        std::lock_guard<std::mutex> guard(m_Mutex);
        fixes.push_back(fix);
        m_Changed.notify_all();
    }
    // Reports wake nobody: the tests wait for the marker's fix and rely on any report from earlier
    // records having arrived before it.
    void onSatellites(int channels, int usedCount, const int32_t* usedPrns,
                      const CSatelliteInfo* satellites) override {
        Report report;
        report.channels = channels;
        report.usedCount = usedCount;
        // Reads min(usedCount, channels) entries, never fewer than zero: with 7 used and 12
        // channels, 7 PRNs are copied.
        report.usedPrns.assign(usedPrns, usedPrns + std::max(0, std::min(usedCount, channels)));
        for (const CSatelliteInfo* s = satellites; s; s = s->next)
            report.satellites.push_back({s->prn, s->elevation, s->azimuth, s->snr});
        std::lock_guard<std::mutex> guard(m_Mutex);
        reports.push_back(report);
    }
    // No timeout: a fix that never comes hangs the test instead of failing it.
    void waitForFixes(size_t count) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return fixes.size() >= count; });
    }

    std::vector<CLocationFix> fixes;
    std::vector<Report> reports;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
};

// Degrees to radians: the expected angles are written as degrees times this factor, since the fix
// carries radians.
constexpr double degree = 0.017453292;

// A record the test ends each case with: once its fix has arrived, every
// record before it has been handled.
Gps_position marker() {
    // Latitude 47.5 appears in no case record, so a last fix at 47.5 degrees identifies the
    // marker; having no satellite fields, it adds no report.
    Gps_position p;
    p.valid_fields = valid::latitude | valid::longitude;
    p.latitude = 47.5;
    p.longitude = 9.5;
    return p;
}

// Slot i holds PRN i+1, elevation 10+i, azimuth 100+i and SNR 30+i, so the last of n nodes must
// read PRN n, elevation 9+n, azimuth 99+n and SNR 29+n; three satellites are used, PRNs 1 to 3.
Gps_position withSatellitesInView(int count) {
    Gps_position p;
    p.valid_fields = valid::satellites_in_view | valid::in_view_prn | valid::in_view_elevation |
                     valid::in_view_azimuth | valid::in_view_snr | valid::satellite_count |
                     valid::satellites_used_prns;
    p.satellites_in_view = static_cast<uint32_t>(count);
    p.satellite_count = 3;
    for (int i = 0; i < platform::gps_max_satellites; ++i) {
        p.in_view_prn[i] = static_cast<uint32_t>(i + 1);
        p.in_view_elevation[i] = static_cast<uint32_t>(10 + i);
        p.in_view_azimuth[i] = static_cast<uint32_t>(100 + i);
        p.in_view_snr[i] = static_cast<uint32_t>(30 + i);
    }
    p.satellites_used_prns[0] = 1;
    p.satellites_used_prns[1] = 2;
    p.satellites_used_prns[2] = 3;
    return p;
}

// One record and what it must give; angles are expected in radians, speed in m/s, and an accuracy
// of -1 means none.
struct RecordCase {
    const char* name;
    Gps_position record;
    bool requestFails;
    // The fix the record gives; `hasFix` false: the record gives nothing.
    bool hasFix;
    double latitude, longitude, horizontalAccuracy, verticalAccuracy, altitude, speed, heading;
    int fixYear;  // 0: the fix time is the receive time
    // The satellite report: -1 none, else the node count.
    int nodes;
    int usedCount;
    // 1 selects the sky-view checks; no_prn marks the single fresh node made from a count alone.
    int firstPrn;
};

std::vector<RecordCase> recordCases() {
    std::vector<RecordCase> cases;
    {
        Gps_position p;
        p.valid_fields = valid::utc_time;
        p.utc_time = {2026, 3, 14, 12, 30, 15, 0};
        // A time alone still gives a fix at latitude and longitude 0 with both accuracies -1,
        // dated from the record.
        cases.push_back({"utc time only: a fix at 0/0", p, false, true, 0, 0, -1.0, -1.0, 0, 0, 0, 2026, -1, 0, 0});
    }
    {
        Gps_position p;
        p.valid_fields = valid::latitude | valid::longitude | valid::horizontal_dilution;
        p.latitude = 47.1;
        p.longitude = 9.52;
        p.horizontal_dilution = 1.2f;
        // Accuracy is 5 m per unit of dilution: hdop 1.2 gives 6.0, while vertical accuracy stays
        // -1 with no vdop.
        cases.push_back({"position and hdop 1.2: accuracy 6", p, false, true, 47.1 * degree, 9.52 * degree, 6.0, -1.0,
                         0, 0, 0, 0, -1, 0, 0});
    }
    {
        Gps_position p;
        p.valid_fields = valid::horizontal_dilution | valid::vertical_dilution | valid::altitude_ellipsoid;
        p.horizontal_dilution = 2.0f;
        p.vertical_dilution = 3.0f;
        p.altitude_ellipsoid = 512.0f;
        // Without a position, hdop 2.0 gives no horizontal accuracy, but vdop 3.0 still gives 15.0
        // vertically, and with no sea-level altitude the ellipsoid's 512 is taken.
        cases.push_back({"hdop without a position: no accuracy", p, false, true, 0, 0, -1.0, 15.0, 512.0, 0, 0, 0, -1,
                         0, 0});
    }
    {
        Gps_position p;
        p.valid_fields = valid::latitude | valid::speed | valid::heading | valid::altitude_sea_level |
                         valid::altitude_ellipsoid;
        p.latitude = -33.5;
        p.speed = 10.0f;  // knots
        p.heading = 90.0f;
        p.altitude_sea_level = 455.0f;
        p.altitude_ellipsoid = 503.0f;
        // Sea level wins when both altitudes are valid (455, not 503); 10 knots becomes 10 ×
        // 0.514444 = 5.14444444 m/s; the longitude bit is unset, so 0 is expected.
        cases.push_back({"motion and altitude above sea level first", p, false, true, -33.5 * degree, 0, -1.0, -1.0,
                         455.0, 5.14444444, 90 * degree, 0, -1, 0, 0});
    }
    {
        Gps_position p;
        p.valid_fields = valid::satellite_count | valid::satellites_used_prns;
        p.satellite_count = 7;
        for (int i = 0; i < 7; ++i) p.satellites_used_prns[i] = static_cast<uint32_t>(20 + i);
        // Seven used PRNs (20 to 26) but no sky view: one node with no_prn and elevation -1.
        cases.push_back({"satellite count 7 without a sky view: one fresh node", p, false, true, 0, 0, -1.0, -1.0, 0,
                         0, 0, 0, 1, 7, CSatelliteInfo::no_prn});
    }
    cases.push_back({"15 satellites in view: 12 nodes", withSatellitesInView(15), false, true, 0, 0, -1.0, -1.0, 0, 0,
                     0, 0, 12, 3, 1});
    cases.push_back({"4 satellites in view: 4 nodes", withSatellitesInView(4), false, true, 0, 0, -1.0, -1.0, 0, 0, 0,
                     0, 4, 3, 1});
    {
        Gps_position p;
        p.valid_fields = valid::satellite_count;
        p.satellite_count = 5;
        // Without the used-PRN bit, the used count is 0 even though the satellite count is 5.
        cases.push_back({"count without the used-PRN bit: used count 0", p, false, true, 0, 0, -1.0, -1.0, 0, 0, 0, 0,
                         1, 0, CSatelliteInfo::no_prn});
    }
    // No valid bit at all: the case expects neither a fix nor a report.
    cases.push_back({"no valid field: nothing", Gps_position(), false, false, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0});
    {
        Gps_position p;
        p.valid_fields = valid::latitude | valid::longitude;
        p.latitude = 10;
        // The request fails, so the valid latitude and longitude must not reach the listener.
        cases.push_back({"a failed request: nothing", p, true, false, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0});
    }
    return cases;
}

TEST(GpsApiProvider, RecordsBecomeFixesAndSatelliteReports) {
    for (const RecordCase& c : recordCases()) {
        SCOPED_TRACE(c.name);
        // A fresh driver and provider for each case, so no motion or satellite state carries from
        // one case to the next.
        auto driver = std::make_shared<ScriptedGpsDriver>();
        CRefPtr<CGPSAPIProvider> provider(new CGPSAPIProvider(driver));
        CollectingListener listener;
        provider->setListener(&listener);
        ASSERT_TRUE(provider->start());
        // The marker is queued only once this record has been taken, so its fix proves the record
        // has been handled: two fixes are awaited when the record gives one, one when it gives
        // none.
        driver->push(c.record, c.requestFails);
        driver->push(marker());
        listener.waitForFixes(c.hasFix ? 2 : 1);
        // Stopping first keeps the poll thread from writing to the listener while its vectors are
        // read.
        provider->stop(0);
        // Every request must allow records up to 2000 ms old.
        EXPECT_EQ(driver->lastMaxAge, 2000u);

        ASSERT_EQ(listener.fixes.size(), c.hasFix ? 2u : 1u);
        EXPECT_NEAR(listener.fixes.back().latitude, 47.5 * degree, 1e-6);
        // The marker itself adds no report, so any report counted here came from the case record.
        const size_t markerReports = 0;
        if (!c.hasFix) {
            EXPECT_EQ(listener.reports.size(), markerReports);
            continue;
        }
        const CLocationFix& fix = listener.fixes.front();
        EXPECT_NEAR(fix.latitude, c.latitude, 1e-6);
        EXPECT_NEAR(fix.longitude, c.longitude, 1e-6);
        EXPECT_NEAR(fix.horizontalAccuracy, c.horizontalAccuracy, 1e-5);
        EXPECT_NEAR(fix.verticalAccuracy, c.verticalAccuracy, 1e-5);
        EXPECT_NEAR(fix.altitude, c.altitude, 1e-3);
        EXPECT_NEAR(fix.speed, c.speed, 1e-5);
        EXPECT_NEAR(fix.heading, c.heading, 1e-6);
        // With a dated record the fix time comes from utc_time; without one it must equal the
        // receive time.
        if (c.fixYear) {
            EXPECT_EQ(fix.fixTime.year, c.fixYear);
            EXPECT_EQ(fix.fixTime.minute, 30);
            EXPECT_EQ(fix.fixTime.second, 15);
        } else {
            EXPECT_TRUE(fix.fixTime == fix.receiveTime);
        }

        if (c.nodes < 0) {
            EXPECT_TRUE(listener.reports.empty());
            continue;
        }
        ASSERT_EQ(listener.reports.size(), 1u);
        const Report& report = listener.reports[0];
        // Every report names 12 channels, whatever the number of nodes.
        EXPECT_EQ(report.channels, 12);
        EXPECT_EQ(report.usedCount, c.usedCount);
        ASSERT_EQ(static_cast<int>(report.satellites.size()), c.nodes);
        EXPECT_EQ(report.satellites[0].prn, c.firstPrn);
        // Only the satellite-count case has a used count of 7.
        if (c.usedCount == 7) {
            EXPECT_EQ(report.usedPrns, (std::vector<int32_t>{20, 21, 22, 23, 24, 25, 26}));
            EXPECT_EQ(report.satellites[0].elevation, -1.0f);  // a fresh node
        }
        // Sky-view cases: with 4 in view the last node must read PRN 4, elevation 13, azimuth 103
        // and SNR 33.
        if (c.firstPrn == 1) {
            const SatelliteCopy& last = report.satellites.back();
            EXPECT_EQ(last.prn, c.nodes);
            EXPECT_EQ(last.elevation, 10.0f + c.nodes - 1);
            EXPECT_EQ(last.azimuth, 100.0f + c.nodes - 1);
            EXPECT_EQ(last.snr, 30 + c.nodes - 1);
            EXPECT_EQ(report.usedPrns, (std::vector<int32_t>{1, 2, 3}));
        }
    }
}

// A record with a position but no speed or course (a receiver without RMC,
// or a stream joined mid-way) keeps the motion of the session's last record
// that had it; a new session starts from rest.
TEST(GpsApiProvider, APositionWithoutMotionKeepsTheSessionsLastSpeedAndHeading) {
    // Values outside the given valid bits are set all the same, so the provider must look at the
    // bits and not at the numbers.
    auto at = [](uint32_t motion, float knots, float course, bool timed) {
        Gps_position p = marker();
        p.valid_fields |= motion | (timed ? valid::utc_time : 0u);
        p.speed = knots;
        p.heading = course;
        p.utc_time = {2026, 3, 14, 12, 30, 15, 0};
        return p;
    };
    struct Step {
        const char* name;
        bool restart;  // stop and start the provider first
        Gps_position record;
        double speed, heading;  // m/s, degrees
    } steps[] = {
        {"a position before any motion: at rest", false, at(0, 0, 0, false), 0, 0},
        {"a full record", false, at(valid::speed | valid::heading, 10, 90, true), 5.14444444, 90},
        {"a position alone keeps both", false, at(0, 0, 0, false), 5.14444444, 90},
        {"a speed alone keeps the heading", false, at(valid::speed, 20, 0, false), 10.2888889, 90},
        {"a heading alone keeps the speed", false, at(valid::heading, 0, 180, false), 10.2888889, 180},
        {"a position alone in a new session: at rest", true, at(0, 0, 0, false), 0, 0},
    };
    // One provider for every step, so motion carries from step to step until the restart.
    auto driver = std::make_shared<ScriptedGpsDriver>();
    CRefPtr<CGPSAPIProvider> provider(new CGPSAPIProvider(driver));
    CollectingListener listener;
    provider->setListener(&listener);
    ASSERT_TRUE(provider->start());
    size_t count = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Stopping and starting opens a new session, which the last step expects to start at rest.
        if (step.restart) {
            provider->stop(0);
            ASSERT_TRUE(provider->start());
        }
        driver->push(step.record);
        // Each step waits for its own fix; count totals the fixes so far.
        listener.waitForFixes(++count);
        const CLocationFix& fix = listener.fixes.back();
        EXPECT_NEAR(fix.speed, step.speed, 1e-5);
        // Expected headings are in degrees; 20 knots, for example, gives 10.2888889 m/s.
        EXPECT_NEAR(fix.heading, step.heading * degree, 1e-6);
        // A record without a time is stamped when it arrived.
        EXPECT_EQ(fix.fixTime == fix.receiveTime, !(step.record.valid_fields & valid::utc_time));
    }
    provider->stop(0);
}

TEST(GpsApiProvider, OpensTheDriverOnceAndClosesItOnStop) {
    auto driver = std::make_shared<ScriptedGpsDriver>();
    CRefPtr<CGPSAPIProvider> provider(new CGPSAPIProvider(driver));
    // Answers expected from a driver that is loaded: available and configured, settings accepted
    // from an empty value, a live receiver, no settings dialog.
    EXPECT_TRUE(provider->isAvailable());
    EXPECT_TRUE(provider->isConfigured());
    EXPECT_TRUE(provider->loadDeviceSettings(Json::Value()));
    EXPECT_EQ(provider->getKind(), CLocationProvider::kLiveReceiver);
    EXPECT_EQ(provider->getSettingsFSM(), nullptr);

    // A second start while running must not open the driver again.
    EXPECT_TRUE(provider->start());
    EXPECT_TRUE(provider->start());
    EXPECT_EQ(driver->opens, 1);
    // A second stop must not close it again.
    provider->stop(0);
    provider->stop(1);
    EXPECT_EQ(driver->closes, 1);

    // Open again after a stop; releasing an open provider ends its thread and
    // closes the driver.
    CollectingListener listener;
    provider->setListener(&listener);
    EXPECT_TRUE(provider->start());
    EXPECT_EQ(driver->opens, 2);
    // The marker's fix shows the new poll thread is running before the provider is released.
    driver->push(marker());
    listener.waitForFixes(1);
    // Dropping the last reference has to end the thread and close the driver, hence two closes.
    provider.reset();
    EXPECT_EQ(driver->closes, 2);
}

TEST(GpsApiProvider, ADriverThatIsMissingOrCannotOpen) {
    struct Case {
        const char* name;
        bool loaded;
        bool openFails;
        bool available;
        int opens;
    } cases[] = {
        {"not loaded", false, false, false, 0},
        {"open fails", true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto driver = std::make_shared<ScriptedGpsDriver>();
        driver->isLoaded = c.loaded;
        driver->openFails = c.openFails;
        CRefPtr<CGPSAPIProvider> provider(new CGPSAPIProvider(driver));
        EXPECT_EQ(provider->isAvailable(), c.available);
        EXPECT_EQ(provider->isConfigured(), c.available);
        EXPECT_FALSE(provider->start());
        // Stopping after a failed start must not close a device that was never opened.
        provider->stop(0);
        EXPECT_EQ(driver->opens, c.opens);
        EXPECT_EQ(driver->closes, 0);
    }
    // A null driver counts as unavailable and cannot start.
    CRefPtr<CGPSAPIProvider> withoutDriver(new CGPSAPIProvider(nullptr));
    EXPECT_FALSE(withoutDriver->isAvailable());
    EXPECT_FALSE(withoutDriver->start());
}

// The provider in a location manager of the test's own.
class GpsApiManagerTest : public testing::Test {
protected:
    // The app directory is pointed at the temp folder first, so settings.db is created there; the
    // settings are built on the profile.
    void SetUp() override {
        platform::set_app_directory(tmp.str());
        profile = std::make_unique<CProfile>();
        profile->Init(CPath("settings.db"));
        settings = std::make_unique<LocationManagerSettings>(*profile);
    }
    // Freed in reverse order of building: the manager holds the settings, which hold the profile.
    void TearDown() override {
        manager.reset();
        settings.reset();
        profile.reset();
    }
    // isLoaded is set before the manager exists, since the manager weighs the providers when it is
    // set up; the fake NMEA-file provider is listed before the GPSAPI provider.
    void makeManager(bool driverLoaded) {
        driver->isLoaded = driverLoaded;
        manager = std::make_unique<CLocationManager>(
            *settings,
            [this](std::vector<CLocationProvider*>& out) {
                out.push_back(new navtest::FakeLocationProvider("zozodi.locationprovider.NMEAfile"));
                out.push_back(new CGPSAPIProvider(driver));
            },
            &platform::tick_count_ms);
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<LocationManagerSettings> settings;
    // Shared with the provider the manager creates, so the test can feed it and count opens and
    // closes.
    std::shared_ptr<ScriptedGpsDriver> driver = std::make_shared<ScriptedGpsDriver>();
    std::unique_ptr<CLocationManager> manager;
};

TEST_F(GpsApiManagerTest, AutodetectionPicksTheDriverAndDropsFixesWithoutAPosition) {
    makeManager(true);
    CollectingListener listener;
    manager->addListener(&listener);
    manager->init(Json::Value(Json::objectValue));
    ASSERT_NE(manager->getProvider(), nullptr);
    // Autodetection must choose the GPSAPI provider although the fake one is listed first.
    EXPECT_STREQ(manager->getProvider()->getClass()->name, "zozodi.locationprovider.GPSAPI");
    EXPECT_TRUE(manager->isRunning());

    Gps_position timeOnly;
    timeOnly.valid_fields = valid::utc_time;
    timeOnly.utc_time = {2026, 3, 14, 12, 30, 15, 0};
    // Unlike the provider alone, which turns a time-only record into a fix at 0/0, the manager
    // must drop it: only the marker's fix arrives.
    driver->push(timeOnly);
    driver->push(marker());
    listener.waitForFixes(1);
    ASSERT_EQ(listener.fixes.size(), 1u);
    EXPECT_NEAR(listener.fixes[0].latitude, 47.5 * degree, 1e-6);

    // Shutting the manager down must close the driver exactly once.
    manager->shutdown();
    EXPECT_EQ(driver->closes, 1);
    manager->removeListener(&listener);
}

TEST_F(GpsApiManagerTest, AManagerLeavesOutADriverThatIsNotLoaded) {
    makeManager(false);
    manager->init(Json::Value(Json::objectValue));
    std::vector<std::string> names;
    // Walks every provider the manager kept.
    for (CRefPtr<CLocationProvider> p = manager->firstProvider(); p; p = manager->nextProvider())
        names.push_back(p->getClass()->name);
    // A driver that is not loaded leaves only the fake provider, and nothing opens it.
    EXPECT_EQ(names, std::vector<std::string>{"zozodi.locationprovider.NMEAfile"});
    EXPECT_EQ(driver->opens, 0);
}

}  // namespace
}  // namespace zozodi
