// The saver that stores a created route's points off the route manager's
// thread: a save asked for is never lost (not at flush, not at the end),
// requests made while a save runs or in the interval after it become one
// more save, and a save that throws leaves the saver working.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/wait_for.h"
#include "zozodi/route/RouteHintSaver.h"

namespace {

using zozodi::RouteHintSaver;

// A save that can be held open until the test lets it finish.
struct HeldSave {
    std::mutex lock;
    std::condition_variable opened;
    bool open = true;
    std::atomic<int> started{0}, finished{0};
    int valueSeen = -1;
    std::atomic<int> value{0};

    void operator()() {
        ++started;
        std::unique_lock<std::mutex> guard(lock);
        opened.wait(guard, [this] { return open; });
        valueSeen = value.load();
        ++finished;
    }
    void hold() {
        std::lock_guard<std::mutex> guard(lock);
        open = false;
    }
    void release() {
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        opened.notify_all();
    }
};

TEST(RouteHintSaver, FlushWaitsForTheSaveAskedForAndSeesTheStateOfTheRequest) {
    HeldSave save;
    RouteHintSaver saver([&] { save(); });
    saver.flush();  // nothing asked for: returns at once
    EXPECT_EQ(save.started.load(), 0);
    for (int round = 1; round <= 3; ++round) {
        save.value = round;
        saver.request();
        saver.flush();
        EXPECT_EQ(save.finished.load(), round);
        EXPECT_EQ(save.valueSeen, round);
    }
}

TEST(RouteHintSaver, RequestsWhileASaveRunsBecomeOneMoreSave) {
    HeldSave save;
    RouteHintSaver saver([&] { save(); });
    save.hold();
    saver.request();
    ASSERT_TRUE(navtest::wait_for([&] { return save.started.load() == 1; }));
    for (int i = 0; i < 5; ++i) {
        save.value = 10 + i;
        saver.request();
    }
    save.release();
    saver.flush();
    EXPECT_EQ(save.finished.load(), 2);
    EXPECT_EQ(save.valueSeen, 14);
}

TEST(RouteHintSaver, RequestsInTheIntervalAfterASaveWaitForItsEndOrAFlush) {
    for (const bool flush : {true, false}) {
        HeldSave save;
        {
            RouteHintSaver saver([&] { save(); }, std::chrono::minutes(1));
            saver.request();
            ASSERT_TRUE(navtest::wait_for([&] { return save.finished.load() == 1; }));
            for (int i = 0; i < 5; ++i) {
                save.value = 20 + i;
                saver.request();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(save.started.load(), 1) << "no save before the interval ends";
            if (flush) {
                saver.flush();
                EXPECT_EQ(save.finished.load(), 2);
            }
        }
        EXPECT_EQ(save.finished.load(), 2) << (flush ? "flushed" : "ended");
        EXPECT_EQ(save.valueSeen, 24);
    }
}

TEST(RouteHintSaver, AtTheProgramsEndSavesRunAtOnce) {
    HeldSave save;
    RouteHintSaver saver([&] { save(); }, std::chrono::minutes(1));
    saver.request();
    ASSERT_TRUE(navtest::wait_for([&] { return save.finished.load() == 1; }));
    save.value = 30;
    saver.request();  // held back by the interval
    saver.saveAtOnceFromNowOn();
    EXPECT_EQ(save.finished.load(), 2);
    EXPECT_EQ(save.valueSeen, 30);
    save.value = 31;
    saver.request();  // no interval any more
    EXPECT_TRUE(navtest::wait_for([&] { return save.finished.load() == 3; }));
    EXPECT_EQ(save.valueSeen, 31);
}

TEST(RouteHintSaver, TheEndFinishesASaveAskedFor) {
    HeldSave save;
    {
        RouteHintSaver saver([&] { save(); });
        save.hold();
        saver.request();
        ASSERT_TRUE(navtest::wait_for([&] { return save.started.load() == 1; }));
        save.value = 7;
        saver.request();
        save.release();
    }
    EXPECT_EQ(save.finished.load(), 2);
    EXPECT_EQ(save.valueSeen, 7);
}

TEST(RouteHintSaver, ASaveThatThrowsLeavesTheSaverWorking) {
    std::atomic<int> calls{0};
    RouteHintSaver saver([&] {
        if (++calls == 1) throw std::runtime_error("disk full");
    });
    saver.request();
    saver.flush();
    saver.request();
    saver.flush();
    EXPECT_EQ(calls.load(), 2);
}

}  // namespace
