// The serial reader's raw NMEA log: no file nor folder when it is off, the
// bytes exactly as read, flushes at recorded ticks, all on disk once the
// reader is closed, a file per reader, and
// a receiver on a pseudo terminal whose log replays to the same fixes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <json/value.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "location/nmea_fixtures.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/CNMEACommReader.h"
#include "zozodi/location/CNMEAcommProvider.h"
#include "zozodi/location/CNMEAfileProvider.h"
#include "zozodi/location/CNMEAparser.h"
#include "zozodi/location/GPSsettings.h"
#include "zozodi/location/LocationManagerSettings.h"

namespace zozodi {
namespace {

namespace fs = std::filesystem;

std::atomic<int64_t> testNow{1000};
int64_t testClock() { return testNow.load(); }

struct Heard : ILocationListener {
    void onLocation(const CLocationFix& fix) override {
        std::lock_guard<std::mutex> guard(lock);
        fixes.push_back(fix);
        changed.notify_all();
    }
    void onSatellites(int, int, const int32_t*, const CSatelliteInfo*) override {}
    bool waitForFixes(size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(60), [&] { return fixes.size() >= count; });
    }
    std::vector<CLocationFix> snapshot() {
        std::lock_guard<std::mutex> guard(lock);
        return fixes;
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<CLocationFix> fixes;
};

struct Pty {
    Pty() { EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0); }
    ~Pty() {
        ::close(slave);
        ::close(master);
    }
    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    int master = -1, slave = -1;
    char name[256] = {};
};

// A program folder of its own and the program's clock at a set second.
class NMEALogTest : public testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(tmp.str());
        wallBefore = platform::unix_time_ms();
        tickBefore = platform::tick_count_ms();
        testNow = 1000;
    }
    void TearDown() override {
        platform::set_unix_time_ms(wallBefore + platform::tick_count_ms() - tickBefore);
    }
    // Local time at that second of 2026-03-01 12:00.
    static void setLocalTime(int second) {
        CDateTime t;
        t.set(2026, 3, 1, 12, 0, second);
        t.setSystemTime();
    }
    fs::path tracks() const { return tmp.path() / "tracks"; }
    fs::path logFile(int second) const {
        char name[64];
        std::snprintf(name, sizeof name, "wayfindorix_2026-03-01_1200%02d.nmea", second);
        return tracks() / name;
    }
    // Reads from the port until `count` bytes came; the bytes a reader fed.
    static size_t readAll(CNMEACommReader& reader, CNMEAparser& parser, size_t count) {
        size_t got = 0;
        for (int tries = 0; got < count && tries < 200; ++tries) {
            const int n = reader.readInto(parser);
            if (n > 0) got += static_cast<size_t>(n);
        }
        return got;
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    int64_t wallBefore = 0, tickBefore = 0;
};

TEST_F(NMEALogTest, OffThereIsNoFileAndNoFolder) {
    Pty pty;
    CRefPtr<CNMEACommReader> reader(new CNMEACommReader(CString(pty.name), 4800, false, &testClock));
    ASSERT_TRUE(reader->isOpen());
    EXPECT_EQ(reader->log(), nullptr);
    CNMEAparser parser;
    pty.send("$GPRMC,noise\r\n");
    EXPECT_EQ(readAll(*reader, parser, 14), 14u);
    reader.reset();
    EXPECT_FALSE(fs::exists(tracks()));
}

// The log is the user's location history: made in a folder and a file
// that only the owner can read. A file named "tracks" may be the user's:
// it stays, and there is no log.
TEST_F(NMEALogTest, TheLogIsPrivateAndNeverTakesTheNameTracksFromAFile) {
    const mode_t umaskBefore = ::umask(0);
    for (const bool fileInTheWay : {false, true}) {
        SCOPED_TRACE(fileInTheWay ? "a file named tracks" : "no tracks folder yet");
        fs::remove_all(tracks());
        if (fileInTheWay) tmp.write("tracks", "the user's notes");
        setLocalTime(7);
        Pty pty;
        CRefPtr<CNMEACommReader> reader(new CNMEACommReader(CString(pty.name), 4800, true, &testClock));
        ASSERT_TRUE(reader->log());
        EXPECT_EQ(reader->log()->isOpen(), !fileInTheWay);
        reader.reset();
        if (fileInTheWay) {
            EXPECT_EQ(navtest::read_text(tracks()), "the user's notes");
            continue;
        }
        EXPECT_EQ(fs::status(tracks()).permissions(), fs::perms::owner_all);
        EXPECT_EQ(fs::status(logFile(7)).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
    ::umask(umaskBefore);
}

TEST_F(NMEALogTest, OnTheBytesAreThoseReadFlushedAtOnceAndThenEveryFiveSeconds) {
    setLocalTime(7);
    Pty pty;
    CRefPtr<CNMEACommReader> reader(new CNMEACommReader(CString(pty.name), 4800, true, &testClock));
    ASSERT_TRUE(reader->log() && reader->log()->isOpen());
    const fs::path file = logFile(7);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);

    // A stream with noise and a sentence cut in two, sent in steps at
    // recorded ticks: what is on disk after each step.
    const std::string drive = navtest::nmeaDrive(4, nmeagen::all_types, 5u);
    const size_t third = drive.size() / 3;
    struct Step {
        int64_t tick;
        std::string bytes;
        bool flushed;  // everything sent so far is on disk after the step
    };
    const std::vector<Step> steps = {
        {1000, drive.substr(0, third), true},               // the first write
        {3000, drive.substr(third, third), false},          // 2 s later: buffered
        {5999, std::string("\x01\xff garbage $GP"), false},  // still within 5 s
        {6000, drive.substr(2 * third), true},              // 5 s after the first flush
        {7000, std::string("$GPGGA,1"), false},
    };
    std::string sent;
    size_t onDisk = 0;
    CNMEAparser parser;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tick);
        testNow = s.tick;
        pty.send(s.bytes);
        sent += s.bytes;
        EXPECT_EQ(readAll(*reader, parser, s.bytes.size()), s.bytes.size());
        if (s.flushed) onDisk = sent.size();
        EXPECT_EQ(fs::file_size(file), onDisk);
    }
    // Closed: every byte, as read, even while a reader thread that has
    // finished still holds the reader.
    CRefPtr<CNMEACommReader> heldByTheThread = reader;
    reader->close();
    EXPECT_EQ(navtest::read_text(file), sent);
    reader.reset();
    heldByTheThread.reset();
    EXPECT_EQ(navtest::read_text(file), sent);
}

TEST_F(NMEALogTest, EachSerialReaderWritesItsOwnFile) {
    Pty pty;
    CNMEAparser parser;
    struct Reader {
        int second;
        std::string bytes;
    };
    const Reader runs[] = {{10, "$GPGGA,first reader\r\n"}, {11, "$GPGGA,second reader\r\n"},
                        {11, "$GPGGA,third reader, same second\r\n"}};
    for (const Reader& r : runs) {
        setLocalTime(r.second);
        CRefPtr<CNMEACommReader> reader(new CNMEACommReader(CString(pty.name), 4800, true, &testClock));
        pty.send(r.bytes);
        EXPECT_EQ(readAll(*reader, parser, r.bytes.size()), r.bytes.size());
    }
    EXPECT_EQ(navtest::read_text(logFile(10)), runs[0].bytes);
    // A reader within the same second replaces the file of the one before.
    EXPECT_EQ(navtest::read_text(logFile(11)), runs[2].bytes);
}

TEST_F(NMEALogTest, AReceiverOnAPseudoTerminalIsLoggedAndTheLogReplaysToTheSameFixes) {
    setLocalTime(20);
    Pty pty;
    CProfile profile;
    profile.Init(CPath("settings.db"));
    GPSsettings gps(profile);
    LocationManagerSettings settings(profile);

    // Live: NMEA written on the master arrives as fixes through the manager.
    std::vector<CLocationFix> live;
    {
        CLocationManager manager(
            settings, [&gps](std::vector<CLocationProvider*>& out) { out.push_back(new CNMEAcommProvider(gps, true)); },
            &platform::tick_count_ms);
        Heard heard;
        manager.addListener(&heard);
        Json::Value device(Json::objectValue);
        device["GPS port"] = pty.name;
        device["GPS speed"] = 4800;
        manager.init(device);
        ASSERT_TRUE(manager.isRunning());
        const std::string stream = navtest::nmeaDrive(5, nmeagen::all_types, 3u);
        for (size_t at = 0; at < stream.size(); at += 97) pty.send(stream.substr(at, 97));
        ASSERT_TRUE(heard.waitForFixes(5));
        manager.stop(false);
        manager.removeListener(&heard);
        live = heard.snapshot();
    }
    ASSERT_EQ(live.size(), 5u);
    const fs::path file = logFile(20);
    ASSERT_TRUE(fs::exists(file));

    // Replayed: the log through the file provider gives the same fixes.
    CRefPtr<CNMEAfileProvider> replay(new CNMEAfileProvider);
    replay->setFileAndSpeed(CPath(file.string().c_str()), 20.0f);
    replay->setPauseHook([](uint32_t) {});
    Heard heard;
    replay->setListener(&heard);
    ASSERT_TRUE(replay->start());
    while (replay->isReading()) std::this_thread::yield();
    replay->stop(0);
    const std::vector<CLocationFix> replayed = heard.snapshot();
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(replayed[i].latitude, live[i].latitude);
        EXPECT_EQ(replayed[i].longitude, live[i].longitude);
        EXPECT_EQ(replayed[i].altitude, live[i].altitude);
        EXPECT_EQ(replayed[i].speed, live[i].speed);
        EXPECT_EQ(replayed[i].heading, live[i].heading);
        EXPECT_EQ(replayed[i].horizontalAccuracy, live[i].horizontalAccuracy);
        EXPECT_EQ(replayed[i].fixTime, live[i].fixTime);
    }
}

}  // namespace
}  // namespace zozodi
