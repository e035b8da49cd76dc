// The NMEA data sources and the reader thread: replay pacing by speed
// factor, the end of a replay, the pause after empty port reads, and
// listeners of the reader thread. Waits are recorded, never slept.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "location/nmea_fixtures.h"
#include "support/fifo.h"
#include "support/temp_dir.h"
#include "zozodi/location/CGPSDataReader.h"
#include "zozodi/location/CNMEAFileReader.h"
#include "zozodi/location/CNMEAparser.h"

namespace zozodi {
namespace {

struct CountingListener : INMEAListener {
    void onNMEAData(const CNMEAData& data) override {
        ++records;
        lastSeconds = data.hour * 3600 + data.minute * 60 + static_cast<int>(data.seconds);
    }
    int records = 0;
    int lastSeconds = -1;
};

// A source whose reads give the scripted results in turn, then 0 (a port
// that delivers nothing) for ever.
struct ScriptedReader : INMEAReader {
    bool isOpen() override { return true; }
    bool isLive() override { return true; }
    int readInto(CNMEAparser&) override {
        ++reads;
        return next < script.size() ? script[next++] : 0;
    }
    int write(const void*, int) override { return -1; }
    void close() override {}
    std::vector<int> script;
    size_t next = 0;
    int reads = 0;
};

TEST(NMEAFileReader, SpeedFactorSetsTheDelayAfterEachPosition) {
    struct Case {
        float factor;
        bool accepted;
        uint32_t delayMs;
    };
    const Case cases[] = {
        {1.0f, true, 1000}, {2.0f, true, 500},  {4.0f, true, 250},    {20.0f, true, 50},  {0.1f, true, 10000},
        {25.0f, false, 1000}, {0.05f, false, 1000}, {-1.0f, false, 1000}, {0.0f, false, 1000},
    };
    navtest::TempDir tmp;
    const std::string path = tmp.write("drive.nm", navtest::nmeaDrive(3)).string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        CRefPtr<CNMEAFileReader> file(new CNMEAFileReader(CPath(path.c_str())));
        ASSERT_TRUE(file->isOpen());
        EXPECT_FALSE(file->isLive());
        EXPECT_EQ(file->setSpeedFactor(c.factor), c.accepted);
        EXPECT_EQ(file->delayMs(), c.delayMs);

        // Played through the reader thread's loop (here on the test's
        // thread): one wait of the delay after each RMC, then the end.
        std::vector<uint32_t> waits;
        CRefPtr<CGPSDataReader> thread(new CGPSDataReader([&](uint32_t ms) { waits.push_back(ms); }));
        CountingListener heard;
        thread->setParser(CRefPtr<CNMEAparser>(new CNMEAparser()));
        thread->setReader(file);
        thread->addListener(&heard, false);
        EXPECT_EQ(thread->run(), -1);
        EXPECT_EQ(heard.records, 3);
        EXPECT_EQ(heard.lastSeconds, 12 * 3600 + 2);
        EXPECT_EQ(waits, std::vector<uint32_t>(3, c.delayMs));
        EXPECT_FALSE(thread->isRunning());
        // The end of the file ends the source; it does not start over.
        EXPECT_FALSE(file->isOpen());
        CNMEAparser parser;
        EXPECT_EQ(file->readInto(parser), -1);
    }
}

TEST(NMEAFileReader, AReplayWithoutRMCGivesNothingAndEndsAtTheEndOfTheFile) {
    navtest::TempDir tmp;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"GGA only", navtest::nmeaDrive(5, nmeagen::gga)},
        {"GGA, GSA and GSV", navtest::nmeaDrive(5, nmeagen::gga | nmeagen::gsa | nmeagen::gsv)},
        {"an empty file", ""},
        {"no sentence at all", std::string(5000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.write("plain.nm", c.bytes).string();
        std::vector<uint32_t> waits;
        CRefPtr<CGPSDataReader> thread(new CGPSDataReader([&](uint32_t ms) { waits.push_back(ms); }));
        CountingListener heard;
        thread->setParser(CRefPtr<CNMEAparser>(new CNMEAparser()));
        thread->setReader(CRefPtr<INMEAReader>(new CNMEAFileReader(CPath(path.c_str()))));
        thread->addListener(&heard, false);
        EXPECT_EQ(thread->run(), -1);
        EXPECT_EQ(heard.records, 0);
        EXPECT_TRUE(waits.empty());
    }
    // A file that is not there gives a source that is not open.
    CRefPtr<CNMEAFileReader> missing(new CNMEAFileReader(CPath((tmp.str() + "/none.nm").c_str())));
    EXPECT_FALSE(missing->isOpen());
    EXPECT_EQ(missing->write("x", 1), -1);
}

// A device file naming a FIFO (or a device) as its replay: the source is
// refused at once, not waited on (the main thread makes it at the start).
TEST(NMEAFileReader, AFifoIsNoReplayAndIsRefusedAtOnce) {
    navtest::TempDir tmp;
    const std::filesystem::path fifo = tmp.path() / "drive.nm";
    ASSERT_TRUE(navtest::make_fifo(fifo));
    for (const std::string& path : {fifo.string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        bool open = true;
        EXPECT_TRUE(navtest::returns_without_waiting_on(fifo, [&] {
            CRefPtr<CNMEAFileReader> reader(new CNMEAFileReader(CPath(path.c_str())));
            open = reader->isOpen();
        }));
        EXPECT_FALSE(open);
    }
}

TEST(GPSDataReader, EveryThirdEmptyReadPausesAndTheThreadGoesOn) {
    CRefPtr<ScriptedReader> port(new ScriptedReader);
    // A read with data between empty ones does not reset the count.
    port->script = {0, 0, 5, 0, 0, 0, 0};
    std::vector<uint32_t> waits;
    CRefPtr<CGPSDataReader> thread;
    thread = new CGPSDataReader([&](uint32_t ms) {
        waits.push_back(ms);
        // The loop would go on for ever: the third pause stops it.
        if (waits.size() == 3) thread->requestStop();
    });
    thread->setParser(CRefPtr<CNMEAparser>(new CNMEAparser()));
    thread->setReader(port);
    // Stopped from outside, not ended by its source.
    EXPECT_EQ(thread->run(), 0);
    EXPECT_EQ(waits, (std::vector<uint32_t>{500, 500, 500}));
    // Pauses after the 3rd, 6th and 9th empty read: reads 4, 7 and 10.
    EXPECT_EQ(port->reads, 10);
    EXPECT_FALSE(thread->isRunning());
}

TEST(GPSDataReader, ListenersHearEachRecordInOrderWhileRunningOnly) {
    struct Recorder : INMEAListener {
        Recorder(std::vector<int>& order, int id) : order(order), id(id) {}
        void onNMEAData(const CNMEAData&) override { order.push_back(id); }
        std::vector<int>& order;
        int id;
    };
    std::vector<int> order;
    navtest::TempDir tmp;
    const std::string path = tmp.write("drive.nm", navtest::nmeaDrive(2, nmeagen::all_types, 7u)).string();
    CRefPtr<CGPSDataReader> thread(new CGPSDataReader([](uint32_t) {}));
    CRefPtr<CNMEAparser> parser(new CNMEAparser());
    thread->setParser(parser);
    thread->setReader(CRefPtr<INMEAReader>(new CNMEAFileReader(CPath(path.c_str()))));
    thread->addListener(new Recorder(order, 1), true);  // owned: goes with the thread object
    Recorder second(order, 2);
    thread->addListener(&second, false);
    thread->addListener(nullptr, false);

    // Not running: a record is not passed on.
    thread->onNMEAData(CNMEAData());
    EXPECT_TRUE(order.empty());

    EXPECT_EQ(thread->run(), -1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(thread->lastRecord().minute, 0);
    EXPECT_FLOAT_EQ(thread->lastRecord().seconds, 1.0f);
    // The finished thread left the parser's listener slot.
    EXPECT_EQ(parser->setListener(nullptr), nullptr);
}

TEST(GPSDataReader, WithoutParserOrReaderItEndsAtOnce) {
    CRefPtr<CGPSDataReader> none(new CGPSDataReader);
    EXPECT_EQ(none->run(), 0);
    // Never ran: waiting for its end returns at once.
    none->waitUntilFinished();

    CRefPtr<CGPSDataReader> noReader(new CGPSDataReader);
    noReader->setParser(CRefPtr<CNMEAparser>(new CNMEAparser()));
    noReader->run();
    EXPECT_FALSE(noReader->isRunning());
}

}  // namespace
}  // namespace zozodi
