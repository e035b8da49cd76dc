// The trip statistics: trips started by the first valid fix and by resets,
// distance from moving fixes only and without jumps, time from the gaps
// between fixes, the listener list, fixes dropped while busy, the worker's
// end at the orderly exit and in the destructor, and threads racing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "navcore/geo_math.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "support/temp_dir.h"
#include "zozodi/device/DeviceServices.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationServices.h"
#include "zozodi/location/TripStat.h"

namespace zozodi {
namespace {

constexpr double kLat = 0.9686;  // about 55.5 degrees north, in radians
constexpr double kLon = 0.6550;
constexpr auto kPatience = std::chrono::seconds(30);

// The latitude that lies the largest distance not above `metres` north of
// kLat, as the collector measures it.
double latitudeAt(double metres) {
    double lat = kLat + metres / navcore::earth_radius_m;
    auto distance = [](double l) { return navcore::great_circle_distance(kLon, kLat, kLon, l); };
    while (distance(lat) > metres) lat = std::nextafter(lat, 0.0);
    while (distance(std::nextafter(lat, 10.0)) <= metres) lat = std::nextafter(lat, 10.0);
    return lat;
}

// A speed whose km/h are exactly `kmh` as the collector computes them (or
// the largest below).
double speedOf(double kmh) {
    double speed = kmh / 3.6;
    while (speed * 3.6 > kmh) speed = std::nextafter(speed, 0.0);
    return speed;
}

const double kMoving = speedOf(3.1);

CLocationFix fixAt(int64_t tickMs, double lat, double speed = speedOf(3.1), double accuracy = 5.0) {
    CLocationFix fix(+[]() -> int64_t { return 0; });
    fix.receiveTick = tickMs;
    fix.latitude = lat;
    fix.longitude = kLon;
    fix.speed = speed;
    fix.horizontalAccuracy = accuracy;
    fix.fixTime.set(2013, 3, 20, 10, 0, int(tickMs / 1000 % 60));
    return fix;
}

// Records what it is told; may hold the collector (and its lock) inside
// its call until released.
class RecordingListener : public ITripStatListener {
public:
    explicit RecordingListener(std::vector<std::string>* order = nullptr, std::string name = "")
        : m_Order(order), m_Name(std::move(name)) {}

    void onTripStat(const TripStatRecord& record) override {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Records.push_back(record);
        if (m_Order) m_Order->push_back(m_Name);
        m_Changed.notify_all();
        if (m_Hold) {
            m_Holding = true;
            m_Changed.notify_all();
            m_Changed.wait(lock, [this] { return !m_Hold; });
            m_Holding = false;
        }
    }

    size_t count() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Records.size();
    }
    TripStatRecord last() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Records.back();
    }
    bool waitForCount(size_t n) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, kPatience, [&] { return m_Records.size() >= n; });
    }
    void holdNext() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Hold = true;
    }
    bool waitHolding() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, kPatience, [&] { return m_Holding; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Hold = false;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<TripStatRecord> m_Records;
    std::vector<std::string>* m_Order;
    std::string m_Name;
    bool m_Hold = false;
    bool m_Holding = false;
};

// The worker's wait: on the real wake event, without a time limit, and
// reporting a time-out instead of the signal when the test asks for it. It
// also tells when the worker is back in its wait, its lock released.
struct ScriptedWait {
    std::atomic<int> timeoutsToReport{0};
    std::atomic<uint32_t> lastLimit{0};
    std::mutex mutex;
    std::condition_variable changed;
    bool waiting = false;
    bool started = false;

    TripStat::Wait function() {
        return [this](platform::Handle event, uint32_t ms) {
            lastLimit = ms;
            {
                std::lock_guard<std::mutex> lock(mutex);
                waiting = started = true;
                changed.notify_all();
            }
            platform::wait_forever(event);
            {
                std::lock_guard<std::mutex> lock(mutex);
                waiting = false;
            }
            if (timeoutsToReport > 0) {
                --timeoutsToReport;
                return false;
            }
            return true;
        };
    }
    // Once the worker runs: until it waits again.
    bool waitIdle() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kPatience, [this] { return waiting || !started; });
    }
};

class TripStatTest : public testing::Test {
protected:
    void SetUp() override {
        stat = new TripStat(nullptr, wait.function());
        stat->addListener(&listener);
    }
    void TearDown() override {
        stat->shutdown();
        stat->removeListener(&listener);
        stat.reset();
    }

    // Hands the fix in and waits until the worker has handed on its record.
    // A fix that finds the worker busy would be dropped: it waits first.
    TripStatRecord deliver(const CLocationFix& fix) {
        EXPECT_TRUE(wait.waitIdle());
        const size_t before = listener.count();
        stat->onLocation(fix);
        EXPECT_TRUE(listener.waitForCount(before + 1));
        EXPECT_TRUE(wait.waitIdle());
        return listener.last();
    }

    ScriptedWait wait;
    RecordingListener listener;
    CRefPtr<TripStat> stat;
};

TEST_F(TripStatTest, TheFirstValidFixStartsTheTripAndTheWorker) {
    EXPECT_FALSE(stat->isWorkerRunning());
    // Fixes without a usable accuracy start nothing.
    for (double accuracy : {-1.0, 0.0}) stat->onLocation(fixAt(1000, kLat, kMoving, accuracy));
    EXPECT_FALSE(stat->isWorkerRunning());

    const CLocationFix first = fixAt(5000, kLat);
    const TripStatRecord r = deliver(first);
    EXPECT_TRUE(stat->isWorkerRunning());
    EXPECT_EQ(r.distance, 0);
    EXPECT_EQ(r.time, 0);
    EXPECT_EQ(r.startTime, first.fixTime);
    EXPECT_EQ(wait.lastLimit.load(), TripStat::wake_timeout_ms);
    EXPECT_EQ(stat->record(), r);
}

TEST_F(TripStatTest, OnlyFixesFasterThan3KmhMoveTheTrip) {
    deliver(fixAt(0, kLat));
    // Exactly 3 km/h, 500 m away: the trip stays where it was.
    TripStatRecord r = deliver(fixAt(1000, latitudeAt(500), speedOf(3.0)));
    EXPECT_EQ(r.distance, 0);
    EXPECT_DOUBLE_EQ(r.time, 1);
    // 3.1 km/h, 700 m from the last moving fix (the first one).
    r = deliver(fixAt(2000, latitudeAt(700), speedOf(3.1)));
    EXPECT_NEAR(r.distance, 700, 1e-6);
    EXPECT_DOUBLE_EQ(r.time, 2);
}

TEST_F(TripStatTest, StepsOfUpTo1000MetresAreAddedLongerOnesAreJumps) {
    deliver(fixAt(0, kLat));
    TripStatRecord r = deliver(fixAt(1000, latitudeAt(1000)));
    EXPECT_NEAR(r.distance, 1000, 1e-6);
    EXPECT_LE(r.distance, 1000);

    // A fresh trip, then a step just over 1000 m: dropped, and the trip goes
    // on from where it landed.
    stat->reset(false);
    deliver(fixAt(2000, kLat));
    const double landed = latitudeAt(1000.1);
    r = deliver(fixAt(3000, landed));
    EXPECT_EQ(r.distance, 0);
    r = deliver(fixAt(4000, landed + 300 / navcore::earth_radius_m));
    EXPECT_NEAR(r.distance, 300, 1e-3);
}

TEST_F(TripStatTest, GapsOfUpTo25SecondsAreTripTime) {
    struct Case {
        const char* what;
        int64_t gapMs;
        bool timedOut;
        double added;
    };
    const Case cases[] = {
        {"25 s", 25000, false, 25}, {"26 s", 26000, false, 0},        {"0.5 s", 500, false, 0.5},
        {"after a time-out", 1000, true, 0}, {"backwards", -1000, false, 0},
    };
    int64_t tick = 100000;
    deliver(fixAt(tick, kLat, 0));
    double time = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wait.timeoutsToReport = c.timedOut ? 1 : 0;
        tick += c.gapMs;
        time += c.added;
        const TripStatRecord r = deliver(fixAt(tick, kLat, 0));
        EXPECT_DOUBLE_EQ(r.time, time);
        EXPECT_EQ(r.distance, 0);  // standing still
    }
}

TEST_F(TripStatTest, AFixWithoutAccuracyChangesNothing) {
    deliver(fixAt(0, kLat));
    // Counted, it would move the trip 500 m and bridge the gap of 40 s.
    stat->onLocation(fixAt(20000, latitudeAt(500), kMoving, -1));
    const TripStatRecord r = deliver(fixAt(40000, kLat));
    EXPECT_EQ(r.distance, 0);
    EXPECT_EQ(r.time, 0);
    EXPECT_EQ(listener.count(), 2u);
}

TEST_F(TripStatTest, ResetsZeroTheTripAndTheNextFixStartsANewOne) {
    CLocationFix first = fixAt(0, kLat);
    first.fixTime.set(2013, 3, 20, 8, 0, 0);
    deliver(first);
    TripStatRecord r = deliver(fixAt(10000, latitudeAt(400)));
    ASSERT_GT(r.distance, 0);
    ASSERT_GT(r.time, 0);

    // With notice: zeros with the old start, at once, on this thread.
    const size_t before = listener.count();
    stat->reset(true);
    ASSERT_EQ(listener.count(), before + 1);
    r = listener.last();
    EXPECT_EQ(r.distance, 0);
    EXPECT_EQ(r.time, 0);
    EXPECT_EQ(r.startTime, first.fixTime);

    // The next valid fix starts the trip anew, from its own place.
    CLocationFix second = fixAt(20000, latitudeAt(900));
    second.fixTime.set(2013, 3, 20, 9, 0, 0);
    r = deliver(second);
    EXPECT_EQ(r.distance, 0);
    EXPECT_EQ(r.time, 0);
    EXPECT_EQ(r.startTime, second.fixTime);

    // Without notice: nothing until the next fix.
    deliver(fixAt(21000, latitudeAt(950)));
    const size_t quiet = listener.count();
    stat->reset(false);
    EXPECT_EQ(listener.count(), quiet);
    EXPECT_EQ(stat->record().distance, 0);
    CLocationFix third = fixAt(22000, kLat);
    third.fixTime.set(2013, 3, 20, 9, 30, 0);
    r = deliver(third);
    EXPECT_EQ(listener.count(), quiet + 1);
    EXPECT_EQ(r.distance, 0);
    EXPECT_EQ(r.time, 0);
    EXPECT_EQ(r.startTime, third.fixTime);
}

TEST_F(TripStatTest, ListenersAreCalledHeadFirstAndRemovedOneEntryAtATime) {
    std::vector<std::string> order;
    RecordingListener a(&order, "a"), b(&order, "b"), c(&order, "c");
    stat->removeListener(&listener);
    stat->addListener(&a);
    stat->addListener(&b);
    stat->addListener(&a);  // twice: two entries
    stat->addListener(&c);
    stat->removeListener(&listener);  // never added (any more): nothing changes
    stat->reset(true);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b", "a"}));

    // Removal takes the first entry from the head.
    order.clear();
    stat->removeListener(&a);
    stat->removeListener(&c);
    stat->reset(true);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));

    // The worker calls them in the same order.
    order.clear();
    stat->onLocation(fixAt(0, kLat));
    ASSERT_TRUE(a.waitForCount(4));
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
    stat->removeListener(&a);
    stat->removeListener(&b);
    stat->addListener(&listener);
}

TEST_F(TripStatTest, AFixThatFindsTheCollectorBusyIsDroppedWithoutWaiting) {
    deliver(fixAt(0, kLat));
    // The worker holds the lock while the listener holds its call.
    listener.holdNext();
    stat->onLocation(fixAt(5000, kLat));
    ASSERT_TRUE(listener.waitHolding());
    // Counted, this fix would move the trip 300 m.
    auto delivery = std::async(std::launch::async, [this] { stat->onLocation(fixAt(10000, latitudeAt(300))); });
    const bool returned = delivery.wait_for(kPatience) == std::future_status::ready;
    listener.release();
    ASSERT_TRUE(returned) << "the delivery thread waited for the lock";
    const TripStatRecord r = deliver(fixAt(15000, kLat));
    EXPECT_EQ(r.distance, 0);
    EXPECT_DOUBLE_EQ(r.time, 15);
    EXPECT_EQ(listener.count(), 3u);
}

TEST_F(TripStatTest, AfterShutdownTheWorkerHasEndedAndFixesAreNotProcessed) {
    deliver(fixAt(0, kLat));
    stat->shutdown();
    EXPECT_FALSE(stat->isWorkerRunning());
    EXPECT_EQ(stat->refCount(), 1);  // the thread let go of its reference
    stat->shutdown();                // a second call does nothing
    stat->onLocation(fixAt(1000, latitudeAt(100)));
    EXPECT_EQ(listener.count(), 1u);
    EXPECT_EQ(stat->record().distance, 0);
}

TEST(TripStatLifetime, TheDestructorEndsTheWorkerWhenTheExitStepDidNot) {
    RecordingListener listener;
    const int threadsBefore = platform::running_thread_count();
    {
        // Held like the program's collector: by itself, not through a count
        // that could free it.
        TripStat stat(nullptr);
        stat.addRef();
        stat.addListener(&listener);
        stat.onLocation(fixAt(0, kLat));
        ASSERT_TRUE(listener.waitForCount(1));
        EXPECT_EQ(platform::running_thread_count(), threadsBefore + 1);
        stat.removeListener(&listener);
    }
    EXPECT_EQ(platform::running_thread_count(), threadsBefore);
}

TEST(TripStatLifetime, TheExitStepEndsTheProgramsCollectorBeforeTheFinalWait) {
    // The program's collector and location manager are made once per
    // process: the statement runs in a fresh run of this test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            navtest::TempDir folder;
            platform::set_app_directory(folder.str());
            int code = platform::running_thread_count() == 0 ? 0 : 9;
            installLocationServices();
            TripStat& stat = TripStat::instance();
            RecordingListener listener;
            stat.addListener(&listener);
            // The collector hears the manager's fixes.
            CLocationManager::instance().onLocation(fixAt(0, kLat));
            if (code == 0 && !listener.waitForCount(1)) code = 10;
            if (code == 0 && platform::running_thread_count() != 1) code = 11;
            runShutdownSteps();
            if (code == 0 && !platform::wait_for_all_threads(0)) code = 12;
            if (code == 0 && stat.isWorkerRunning()) code = 13;
            stat.removeListener(&listener);
            std::error_code ignored;
            std::filesystem::remove_all(folder.path(), ignored);
            _exit(code);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TripStatThreads, AProviderDeliversWhileTheUiSideChangesListenersAndResets) {
    ScriptedWait wait;
    CRefPtr<TripStat> stat(new TripStat(nullptr, wait.function()));
    RecordingListener steady;
    stat->addListener(&steady);
    std::atomic<bool> done{false};
    std::thread provider([&] {
        for (int i = 0; i < 3000; ++i) {
            stat->onLocation(fixAt(int64_t(i) * 1000, kLat + (i % 50) * 20 / navcore::earth_radius_m));
            if (i % 64 == 0) std::this_thread::yield();
        }
        done = true;
    });
    RecordingListener others[4];
    for (int round = 0; !done; ++round) {
        RecordingListener& l = others[round % 4];
        stat->addListener(&l);
        if (round % 3 == 0) stat->reset(round % 2 == 0);
        (void)stat->record();
        stat->removeListener(&l);
    }
    provider.join();
    stat->shutdown();
    stat->removeListener(&steady);
    EXPECT_GT(steady.count(), 0u);
}

}  // namespace
}  // namespace zozodi
