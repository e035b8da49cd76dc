// The NMEA providers: settings from the device data and "GPSsettings",
// starting and stopping the reader thread (one thread, a stop that ends it
// before the source closes), fixes and satellite reports built from the
// parser's records, and a serial receiver on a pseudo terminal end to end
// through the location manager.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <pty.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include "location/nmea_fixtures.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/CNMEAFileReader.h"
#include "zozodi/location/CNMEAcommProvider.h"
#include "zozodi/location/CNMEAfileProvider.h"
#include "zozodi/location/GPSsettings.h"
#include "zozodi/location/LocationManagerSettings.h"
#include "zozodi/location/LocationUnits.h"

namespace zozodi {
namespace {

// Parses with jsoncpp. A failure fails the test and names the text and the error, and the value is
// returned all the same, so the case goes on.
Json::Value json(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text << errors;
    return value;
}

// What reached a listener, readable from the test's thread.
struct Heard : ILocationListener {
    // Runs on the provider's reader thread. The fix is appended under the lock and any waiter is
    // woken.
    void onLocation(const CLocationFix& fix) override {
        std::lock_guard<std::mutex> guard(lock);
        fixes.push_back(fix);
        changed.notify_all();
    }
    void onSatellites(int channels, int usedCount, const int32_t* usedPrns,
                      const CSatelliteInfo* satellites) override {
        // Used PRNs are copied up to the smaller of usedCount and channels. Nodes are walked
        // through `next` until null and copied by value, so the report keeps no pointer of the
        // provider's.
        std::lock_guard<std::mutex> guard(lock);
        Report r{channels, usedCount, {}, {}};
        for (int i = 0; i < std::min(usedCount, channels); ++i) r.used.push_back(usedPrns[i]);
        for (const CSatelliteInfo* s = satellites; s; s = s->next) r.nodes.push_back(*s);
        reports.push_back(r);
    }
    // Waits until `count` fixes came (a safety limit only: fixes normally
    // come at once).
    bool waitForFixes(size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate guards against spurious wake-ups. False means 60 seconds passed with fewer
        // fixes than asked.
        return changed.wait_for(guard, std::chrono::seconds(60), [&] { return fixes.size() >= count; });
    }
    struct Report {
        int channels, usedCount;
        std::vector<int32_t> used;
        std::vector<CSatelliteInfo> nodes;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::vector<CLocationFix> fixes;
    std::vector<Report> reports;
};

// A program folder and settings.db of the test's own.
class NMEAProviderTest : public testing::Test {
protected:
    // The program folder points at the temporary directory, so settings.db is created there. The
    // profile is initialised before GPSsettings is built on it.
    void SetUp() override {
        platform::set_app_directory(tmp.str());
        profile = std::make_unique<CProfile>();
        profile->Init(CPath("settings.db"));
        gps = std::make_unique<GPSsettings>(*profile);
    }
    void TearDown() override {
        // gps is released before the profile it was built from.
        gps.reset();
        profile.reset();
    }
    // The pause hook runs on the reader thread, so the list is copied out under the lock.
    std::vector<uint32_t> waits() {
        std::lock_guard<std::mutex> guard(waitLock);
        return recordedWaits;
    }
    CReaderPause::Hook recordWaits() {
        // Records each pause the provider asks for, in milliseconds.
        return [this](uint32_t ms) {
            std::lock_guard<std::mutex> guard(waitLock);
            recordedWaits.push_back(ms);
        };
    }

    navtest::TempDir tmp;
    // appDir is declared after tmp, so it is destroyed first.
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<GPSsettings> gps;
    std::mutex waitLock;
    std::vector<uint32_t> recordedWaits;
};

TEST_F(NMEAProviderTest, FileProviderTakesTheDeviceDataAndPlaysTheFileAtItsPace) {
    // The program folder as a string; relative files are joined to it with backslashes.
    const std::string app = CString(getAppDirectory()).str();
    struct Case {
        const char* deviceData;
        bool loaded;
        std::string file;  // device path after loading
        float factor;
    };
    const Case cases[] = {
        {R"({"NMEA file": "replays/drive.nm", "NMEA speed": 4})", true, app + "\\replays\\drive.nm", 4.0f},
        {R"({"NMEA file": "\\abs\\drive.nm", "NMEA speed": 0.5})", true, "\\abs\\drive.nm", 0.5f},
        {R"({"NMEA file": "drive.nm", "NMEA speed": true})", true, app + "\\drive.nm", 1.0f},
        {R"({"NMEA file": "drive.nm", "NMEA speed": "4"})", true, app + "\\drive.nm", 1.0f},
        {R"({"NMEA file": 12, "NMEA speed": 2})", false, app + "\\demo.nm", 2.0f},
        {R"({"NMEA speed": 2})", false, app + "\\demo.nm", 1.0f},
        {R"([1, 2])", false, app + "\\demo.nm", 1.0f},
    };
    // A relative file is joined to the program folder, and one starting with a backslash is kept
    // as it is. A speed that is not a JSON number gives 1.0. A file that is not a string fails the
    // load and keeps demo.nm, yet speed 2 is still taken. With no file at all, or no object, the
    // load fails and the speed stays 1.0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceData);
        CRefPtr<CNMEAfileProvider> provider(new CNMEAfileProvider);
        // Before any loading, the file is demo.nm in the program folder.
        EXPECT_EQ(provider->file(), CString((app + "\\demo.nm").c_str()));
        EXPECT_EQ(provider->loadDeviceSettings(json(c.deviceData)), c.loaded);
        EXPECT_EQ(provider->file(), CString(c.file.c_str()));
        EXPECT_FLOAT_EQ(provider->speedFactor(), c.factor);
        // In every case isAvailable holds and isConfigured does not, whatever the data.
        EXPECT_TRUE(provider->isAvailable());
        EXPECT_FALSE(provider->isConfigured());
        EXPECT_EQ(provider->getKind(), CLocationProvider::kFileReplay);
    }

    // The first case played: the file below the program folder, 250 ms
    // after each RMC, one fix per RMC, and the thread ends with the file.
    tmp.write("replays/drive.nm", navtest::nmeaDrive(4));
    CRefPtr<CNMEAfileProvider> provider(new CNMEAfileProvider);
    ASSERT_TRUE(provider->loadDeviceSettings(json(R"({"NMEA file": "replays/drive.nm", "NMEA speed": 4})")));
    // Pauses go to recordWaits so their lengths can be checked afterwards.
    provider->setPauseHook(recordWaits());
    Heard heard;
    provider->setListener(&heard);
    ASSERT_TRUE(provider->start());
    // The replay ends by itself at the end of the file.
    while (provider->isReading()) std::this_thread::yield();
    provider->stop(0);
    // The drive gives four pauses of 250 ms, four fixes and four satellite reports.
    EXPECT_EQ(waits(), std::vector<uint32_t>(4, 250));
    EXPECT_EQ(heard.fixes.size(), 4u);
    EXPECT_EQ(heard.reports.size(), 4u);
    EXPECT_FALSE(provider->isReading());

    // A file that does not open: start fails.
    provider->setFileAndSpeed(CPath("missing.nm"), 1.0f);
    EXPECT_EQ(provider->file(), CString("missing.nm"));
    EXPECT_FALSE(provider->start());
}

TEST_F(NMEAProviderTest, CommProviderTakesPortAndSpeedAndStoresThem) {
    struct Case {
        const char* deviceData;
        bool loaded;
        const char* port;
        int baud;
        const char* storedPort;
        int storedBaud;
    };
    const Case cases[] = {
        {R"({"GPS port": "COM3", "GPS speed": 4800})", true, "COM3:", 4800, "COM3:", 4800},
        {R"({"GPS port": "COM3::", "GPS speed": 9600})", true, "COM3:", 9600, "COM3:", 9600},
        {R"({"GPS port": "COM3", "GPS speed": 4800.0})", true, "COM3:", 57600, "COM3:", 0},
        {R"({"GPS port": "COM3", "GPS speed": "4800"})", true, "COM3:", 57600, "COM3:", 0},
        {R"({"GPS port": "COM3", "GPS speed": true})", true, "COM3:", 57600, "COM3:", 0},
        {R"({"GPS port": "COM3", "GPS speed": 99999999999})", true, "COM3:", 57600, "COM3:", 0},
        {R"({"GPS port": "/dev/ttyUSB0"})", true, "/dev/ttyUSB0:", 57600, "/dev/ttyUSB0:", 0},
        {R"({"GPS port": 3, "GPS speed": 4800})", false, "GPD1:", 4800, "", 4800},
        {R"({"GPS speed": 4800})", false, "GPD1:", 57600, "", 0},
    };
    // The port gains a trailing ':', and a doubled one collapses to one. The speed must be an
    // integral JSON number that fits: 4800.0, "4800", true and 99999999999 each leave 57600 and
    // store 0. A port that is missing or not a string fails the load, leaves GPD1: and stores no
    // port, though a valid speed is still taken and stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceData);
        // The stored pair is cleared so each case's stored values are its own.
        gps->port.set(CString());
        gps->baud.set(0);
        CRefPtr<CNMEAcommProvider> provider(new CNMEAcommProvider(*gps));
        EXPECT_EQ(provider->loadDeviceSettings(json(c.deviceData)), c.loaded);
        EXPECT_EQ(provider->port(), c.port);
        EXPECT_EQ(provider->baudRate(), c.baud);
        EXPECT_EQ(gps->port.get(), c.storedPort);
        EXPECT_EQ(gps->baud.get(), c.storedBaud);
        EXPECT_EQ(provider->getKind(), CLocationProvider::kLiveReceiver);
    }

    // isConfigured takes the stored pair; resetSettings clears the stored
    // pair only.
    CRefPtr<CNMEAcommProvider> provider(new CNMEAcommProvider(*gps));
    gps->port.set(CString());
    EXPECT_FALSE(provider->isConfigured());
    // setPortAndSpeed writes through to the stored pair.
    provider->setPortAndSpeed(CString("COM7:"), 38400);
    EXPECT_EQ(gps->port.get(), "COM7:");
    EXPECT_EQ(gps->baud.get(), 38400);
    // A provider built afterwards starts from the stored pair.
    CRefPtr<CNMEAcommProvider> other(new CNMEAcommProvider(*gps));
    EXPECT_TRUE(other->isConfigured());
    EXPECT_EQ(other->port(), "COM7:");
    EXPECT_EQ(other->baudRate(), 38400);
    other->resetSettings();
    EXPECT_EQ(gps->port.get(), "");
    EXPECT_EQ(gps->baud.get(), 0);
    // The provider's own port and speed survive the reset.
    EXPECT_EQ(other->port(), "COM7:");
    EXPECT_EQ(other->baudRate(), 38400);
    // A port that is not there: the source does not open, start fails.
    other->setPortAndSpeed(CString("COM97:"), 4800);
    // COM97: does not open, so start fails and no thread reads.
    EXPECT_FALSE(other->start());
    EXPECT_FALSE(other->isReading());
}

// A source whose reads block as a port's do until interrupt(), writing
// what happens to it into a shared log.
struct BlockingSource : INMEAReader {
    // The log and its lock are shared with the provider and every source, and id tells the sources
    // apart in the log.
    BlockingSource(std::vector<std::string>& log, std::mutex& logLock, int id)
        : log(log), logLock(logLock), id(std::to_string(id)) {
        note("open");
    }
    bool isOpen() override { return !closed; }
    bool isLive() override { return true; }
    // Logs the read and marks itself entered, so the test can wait for the thread to be inside a
    // read. It then blocks until interrupt() and returns 0.
    int readInto(CNMEAparser&) override {
        note("read");
        std::unique_lock<std::mutex> guard(lock);
        entered = true;
        wake.notify_all();
        // The flag is checked under the lock, so an interrupt that comes before the wait is not
        // missed.
        wake.wait(guard, [this] { return interrupted; });
        // Unlocked before logging, so note() never runs while this lock is held.
        guard.unlock();
        note("read returns");
        return 0;
    }
    int write(const void*, int) override { return -1; }
    void close() override {
        note("close");
        closed = true;
    }
    void interrupt() override {
        note("interrupt");
        std::lock_guard<std::mutex> guard(lock);
        interrupted = true;
        wake.notify_all();
    }
    void waitUntilReading() {
        std::unique_lock<std::mutex> guard(lock);
        wake.wait(guard, [this] { return entered; });
    }
    void note(const std::string& what) {
        std::lock_guard<std::mutex> guard(logLock);
        log.push_back(what + " " + id);
    }
    std::vector<std::string>& log;
    std::mutex& logLock;
    std::string id;
    std::mutex lock;
    std::condition_variable wake;
    bool entered = false, interrupted = false;
    // Atomic because close and isOpen may run on different threads.
    std::atomic<bool> closed{false};
};

// Each start that makes a thread gets a new BlockingSource, numbered from 1, and all sources write
// to one log.
struct BlockingProvider : CNMEAProvider {
    bool isAvailable() override { return true; }
    bool isConfigured() override { return true; }
    bool loadDeviceSettings(const Json::Value&) override { return true; }
    int getKind() override { return kLiveReceiver; }
    // last keeps the newest source so the test can wait on it.
    CRefPtr<INMEAReader> createReader() override {
        last = new BlockingSource(log, logLock, ++created);
        return last;
    }
    // Copies the log under its lock, because sources write to it from the reader thread.
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> guard(logLock);
        return log;
    }
    std::vector<std::string> log;
    std::mutex logLock;
    int created = 0;
    CRefPtr<BlockingSource> last;
};

TEST_F(NMEAProviderTest, StopEndsTheReaderThreadBeforeTheSourceClosesAndStartMakesOneThread) {
    CRefPtr<BlockingProvider> provider(new BlockingProvider);
    ASSERT_TRUE(provider->start());
    ASSERT_TRUE(provider->start());  // already running: no second thread
    // created stays 1, so the second start made no source.
    EXPECT_EQ(provider->created, 1);
    // Waits until the thread is blocked in a read, so stop meets a read in progress.
    provider->last->waitUntilReading();
    EXPECT_TRUE(provider->isReading());

    // The thread waits in a read: stop wakes it, waits for it and only then
    // closes the source.
    provider->stop(0);
    EXPECT_FALSE(provider->isReading());
    // interrupt wakes the read, the read returns, and only then is the source closed.
    EXPECT_EQ(provider->events(), (std::vector<std::string>{"open 1", "read 1", "interrupt 1", "read returns 1", "close 1"}));

    // Stop then start at once: a new source and a new thread, the old ones
    // gone first.
    ASSERT_TRUE(provider->start());
    provider->last->waitUntilReading();
    provider->stop(0);
    ASSERT_TRUE(provider->start());
    provider->last->waitUntilReading();
    provider->stop(0);
    EXPECT_EQ(provider->created, 3);
    const std::vector<std::string> events = provider->events();
    // Three sources of five events each give 15 events.
    ASSERT_EQ(events.size(), 15u);
    for (int id = 2; id <= 3; ++id) {
        const std::string n = std::to_string(id);
        // Events 5..9 belong to source 2 and events 10..14 to source 3. Each source's events are
        // whole before the next source opens, so no two threads overlapped.
        EXPECT_EQ(std::vector<std::string>(events.begin() + 5 * (id - 1), events.begin() + 5 * id),
                  (std::vector<std::string>{"open " + n, "read " + n, "interrupt " + n, "read returns " + n,
                                            "close " + n}));
    }
    provider->stop(0);  // stopping a stopped provider does nothing
    EXPECT_EQ(provider->events().size(), 15u);
}

TEST_F(NMEAProviderTest, AListenerMayStopItsOwnProvider) {
    tmp.write("drive.nm", navtest::nmeaDrive(5));
    CRefPtr<CNMEAfileProvider> provider(new CNMEAfileProvider);
    provider->setFileAndSpeed(CPath((tmp.str() + "/drive.nm").c_str()), 1.0f);
    // Pauses reach a hook that does nothing.
    provider->setPauseHook([](uint32_t) {});
    struct Stopper : Heard {
        void onLocation(const CLocationFix& fix) override {
            // The listener is removed first so no further call reaches it.
            provider->setListener(nullptr);
            provider->stop(0);  // on the reader thread: must not wait for itself
            Heard::onLocation(fix);
        }
        CNMEAfileProvider* provider = nullptr;
    } stopper;
    stopper.provider = provider.get();
    provider->setListener(&stopper);
    ASSERT_TRUE(provider->start());
    // Stop runs before the fix is recorded here, so reading is already over when the wait returns.
    ASSERT_TRUE(stopper.waitForFixes(1));
    EXPECT_FALSE(provider->isReading());
    // A new start waits for the old thread to leave the parser first.
    provider->setListener(&stopper);
    ASSERT_TRUE(provider->start());
    ASSERT_TRUE(stopper.waitForFixes(2));
    // The second fix's second is 0, which is the first record of the file, so the new start
    // replays from the beginning.
    EXPECT_EQ(stopper.fixes[1].fixTime.second, 0);
    provider->stop(0);
}

TEST_F(NMEAProviderTest, ARecordBecomesAFix) {
    // Mirrors the provider's float arithmetic (minutes / 60, then degrees to radians, both as
    // float factors), so the checks below can use exact equality. For example, 55° 30.25' is about
    // 55.504 degrees.
    auto radians = [](int degrees, float minutes) {
        return static_cast<double>((static_cast<float>(degrees) + minutes * 0.016666668f) * 0.017453292f);
    };
    struct Case {
        const char* name;
        char latHemisphere, lonHemisphere;
        float seconds;
        float hdop, vdop;
        double latSign, lonSign;
        int second;
        double horizontal, vertical;
    };
    const Case cases[] = {
        {"north-east", 'N', 'E', 7.75f, 1.0f, 2.0f, 1, 1, 7, 5.0, 10.0},
        {"south-west", 'S', 'W', 59.99f, 0.0f, -1.0f, -1, -1, 59, 0.0, -1.0},
        {"no hemisphere yet", 0, 'E', 60.5f, -1.0f, 0.5f, 0, 1, 60, -1.0, 2.5},
        {"an unknown hemisphere", 'X', 'Y', 61.0f, 1.0f, 1.0f, 0, 0, 0, 5.0, 5.0},
        {"seconds not a number", 'N', 'E', NAN, 1.0f, 1.0f, 1, 1, 0, 5.0, 5.0},
        {"negative seconds", 'N', 'E', -3.0f, 1.0f, 1.0f, 1, 1, 0, 5.0, 5.0},
        {"seconds far out of range", 'N', 'E', 1e30f, 1.0f, 1.0f, 1, 1, 0, 5.0, 5.0},
    };
    // S and W negate, and no hemisphere or an unknown letter gives 0. Seconds are truncated: 7.75
    // gives 7, 59.99 gives 59 and 60.5 gives 60, but 61, NaN, negatives and 1e30 give 0. Accuracy
    // is DOP times 5 (1 gives 5, 0.5 gives 2.5), while -1 stays -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNMEAData data;
        // Year 26 becomes 2026 in the fix.
        data.year = 26, data.month = 3, data.day = 14, data.hour = 9, data.minute = 41;
        data.seconds = c.seconds;
        data.latitude = {55, 30.25f, c.latHemisphere};
        data.longitude = {37, 12.5f, c.lonHemisphere};
        data.hdop = c.hdop, data.vdop = c.vdop;
        data.altitude = 152.5f;
        data.speedKnots = 3.0f;
        data.course = 90.0f;
        CLocationFix fix;
        CNMEAProvider::recordToFix(data, fix);
        EXPECT_EQ(fix.fixTime.year, 2026);
        EXPECT_EQ(fix.fixTime.month, 3);
        EXPECT_EQ(fix.fixTime.day, 14);
        EXPECT_EQ(fix.fixTime.hour, 9);
        EXPECT_EQ(fix.fixTime.minute, 41);
        EXPECT_EQ(fix.fixTime.second, c.second);
        // receiveTime comes from the wall clock, not from the record.
        EXPECT_GE(fix.receiveTime.year, 2024);
        EXPECT_EQ(fix.latitude, c.latSign * radians(55, 30.25f));
        EXPECT_EQ(fix.longitude, c.lonSign * radians(37, 12.5f));
        EXPECT_EQ(fix.horizontalAccuracy, c.horizontal);
        EXPECT_EQ(fix.verticalAccuracy, c.vertical);
        EXPECT_EQ(fix.altitude, 152.5);
        // Knots become metres per second through a float factor, so 3 knots is about 1.5433 m/s.
        EXPECT_EQ(fix.speed, static_cast<double>(3.0f * 0.514444444f));
        EXPECT_NEAR(fix.speed, 1.543333332, 1e-6);
        // The course in degrees becomes radians through the same float factor as the coordinates.
        EXPECT_EQ(fix.heading, static_cast<double>(90.0f * 0.017453292f));
    }
}

TEST_F(NMEAProviderTest, SatelliteReportsHaveOneToFortyNodes) {
    struct Case {
        int inView;
        size_t nodes;
    };
    // In view 0 or below gives one placeholder node; more than 40 in view is capped at 40 nodes.
    const Case cases[] = {{0, 1}, {1, 1}, {9, 9}, {40, 40}, {60, 40}, {-3, 1}};
    CRefPtr<CNMEAfileProvider> provider(new CNMEAfileProvider);
    Heard heard;
    provider->setListener(&heard);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inView);
        heard.reports.clear();
        heard.fixes.clear();
        CNMEAData data;
        data.satellitesInView = c.inView;
        // Slot i holds PRN i + 1, elevation 10 + i, azimuth 100 + i and SNR 30 + i, so each node
        // shows which slot it came from.
        for (int i = 0; i < CNMEAData::max_satellites; ++i) {
            data.satellites[i] = {static_cast<uint8_t>(i + 1), static_cast<int8_t>(10 + i),
                                  static_cast<int16_t>(100 + i), static_cast<uint8_t>(30 + i)};
        }
        data.prnCount = 12;
        data.satellitesUsed = 3;
        data.usedPrns[0] = 4, data.usedPrns[1] = 8, data.usedPrns[2] = 15;
        // Called directly on the test's thread, as the parser would call it.
        provider->onNMEAData(data);
        // No position: no fix, but the report comes.
        EXPECT_TRUE(heard.fixes.empty());
        ASSERT_EQ(heard.reports.size(), 1u);
        const Heard::Report& r = heard.reports[0];
        // channels comes from prnCount, and usedCount from satellitesUsed.
        EXPECT_EQ(r.channels, 12);
        EXPECT_EQ(r.usedCount, 3);
        EXPECT_EQ(r.used, (std::vector<int32_t>{4, 8, 15}));
        ASSERT_EQ(r.nodes.size(), c.nodes);
        if (c.inView <= 0) {
            // The placeholder node has no PRN, elevation -1 and no SNR.
            EXPECT_EQ(r.nodes[0].prn, CSatelliteInfo::no_prn);
            EXPECT_EQ(r.nodes[0].elevation, -1.0f);
            EXPECT_EQ(r.nodes[0].snr, CSatelliteInfo::no_snr);
        } else {
            // The first satellite fills the first node.
            for (size_t i = 0; i < r.nodes.size(); ++i) {
                EXPECT_EQ(r.nodes[i].prn, i + 1);
                EXPECT_EQ(r.nodes[i].elevation, 10.0f + i);
                EXPECT_EQ(r.nodes[i].azimuth, 100.0f + i);
                EXPECT_EQ(r.nodes[i].snr, 30 + i);
            }
        }
    }
    // Without a listener nothing is called, and the nodes go back.
    provider->setListener(nullptr);
    CNMEAData data;
    data.satellitesInView = 40;
    // Must simply return without calling anyone.
    provider->onNMEAData(data);
}

TEST_F(NMEAProviderTest, ReplaysOfGGAOnlyOrNoisyStreams) {
    struct Case {
        const char* name;
        std::string bytes;
        size_t fixes;
    };
    const Case cases[] = {
        {"GGA only gives no fix", navtest::nmeaDrive(6, nmeagen::gga), 0},
        {"RMC only", navtest::nmeaDrive(6, nmeagen::rmc), 6},
        {"noise is dropped", navtest::nmeaDrive(6, nmeagen::all_types, 11u), 6},
    };
    // Fixes and reports both follow RMC: six RMCs give six of each, and GGA alone gives none. The
    // noisy stream still yields all six.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tmp.write("drive.nm", c.bytes);
        CRefPtr<CNMEAfileProvider> provider(new CNMEAfileProvider);
        provider->setFileAndSpeed(CPath((tmp.str() + "/drive.nm").c_str()), 20.0f);
        provider->setPauseHook([](uint32_t) {});
        Heard heard;
        provider->setListener(&heard);
        ASSERT_TRUE(provider->start());
        // The replay ends by itself at the end of the file.
        while (provider->isReading()) std::this_thread::yield();
        provider->stop(0);
        EXPECT_EQ(heard.fixes.size(), c.fixes);
        EXPECT_EQ(heard.reports.size(), c.fixes);
        // Each fix's second equals its index, so none were dropped, doubled or reordered.
        for (size_t i = 0; i < heard.fixes.size(); ++i) EXPECT_EQ(heard.fixes[i].fixTime.second, static_cast<int>(i));
    }
}

TEST_F(NMEAProviderTest, AReceiverOnAPseudoTerminalDeliversThroughTheManager) {
    int master = -1, slave = -1;
    char slaveName[256] = {};
    // openpty makes a master and slave pair. slaveName is handed over as the GPS port, and bytes
    // written to the master reach whoever reads the slave.
    ASSERT_EQ(openpty(&master, &slave, slaveName, nullptr, nullptr), 0);

    LocationManagerSettings settings(*profile);
    // The manager gets a factory that yields one comm provider on the test's GPS settings, and the
    // platform millisecond clock.
    CLocationManager manager(
        settings,
        [this](std::vector<CLocationProvider*>& out) { out.push_back(new CNMEAcommProvider(*gps)); },
        &platform::tick_count_ms);
    Heard heard;
    manager.addListener(&heard);
    // init takes the device data, and the port is stored with ':' added.
    manager.init(json(std::string(R"({"GPS port": ")") + slaveName + R"(", "GPS speed": 4800})"));
    ASSERT_TRUE(manager.isRunning());
    EXPECT_EQ(gps->port.get(), (std::string(slaveName) + ":").c_str());

    const std::string stream = navtest::nmeaDrive(3);
    // The whole drive goes in with one write on the master side.
    ASSERT_EQ(::write(master, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    ASSERT_TRUE(heard.waitForFixes(3));
    {
        std::lock_guard<std::mutex> guard(heard.lock);
        // The first fix sits at 55.5° N, 37.5° E, compared in radians.
        EXPECT_NEAR(heard.fixes[0].latitude, 55.5 * M_PI / 180, 1e-6);
        EXPECT_NEAR(heard.fixes[0].longitude, 37.5 * M_PI / 180, 1e-6);
        EXPECT_NEAR(heard.fixes[1].speed, 10.0, 0.01);
        EXPECT_EQ(heard.fixes[2].fixTime.second, 2);
        // HDOP 0.9 times 5, with 0.9 as the float the record holds.
        EXPECT_EQ(heard.fixes[2].horizontalAccuracy, static_cast<double>(0.9f) * 5.0);
    }
    // The manager's current fix is the last one delivered.
    EXPECT_NEAR(manager.currentFix().longitude, heard.fixes[2].longitude, 1e-12);

    // Stopping while the thread waits in a port read: the read returns, the
    // thread ends, and the port is closed after it.
    manager.stop(false);
    CRefPtr<CNMEAProvider> provider;
    // The manager's provider, seen as a CNMEAProvider: after stop it no longer reads and holds no
    // reader.
    assignCast(provider, manager.getProvider());
    ASSERT_TRUE(provider);
    EXPECT_FALSE(provider->isReading());
    EXPECT_FALSE(provider->reader());
    // The listener is removed before the descriptors close.
    manager.removeListener(&heard);
    ::close(slave);
    ::close(master);
}

}  // namespace
}  // namespace zozodi
