/*
 * Tests the host's location intake and its GPS loop. onLocation only stores a fix;
 * gpsThread().step(wake, tick) then runs one pass of the loop at a given millisecond tick, so the
 * tests drive it without waiting on the real thread. A pass projects the fix to map units, writes
 * it to the active map settings and notifies listeners. Between fixes, a timeout pass may
 * extrapolate the position. With a matcher set, the matched position and heading come from it.
 * Separate tests check that a handed-over fix is dropped while the loop holds its lock and that
 * readers racing a provider never see half a fix.
 */
#include <cmath>
#include <future>
#include <numbers>
#include <thread>

#include "host/host_fixture.h"
#include "navcore/geo_math.h"
#include "navcore/router/map_fixed_pos.h"
#include "navcore/store2/map_host.h"

namespace hosttest {
namespace {

using Wake = CGPSThreadProc::Wake;

// Tolerance for a map coordinate computed in float: the gap to the next float past v, plus one
// unit for rounding to an integer. For v = 20000000, between 2^24 and 2^25, the gap is 2, giving
// 3.
double floatStep(int32_t v) {
    float f = float(v);
    return double(std::nextafter(f, 2 * f) - f) + 1.0;
}

// Feeds a fix through the intake and the loop, as the thread would.
void deliver(CMapDataset& host, const CLocationFix& fix, int64_t tick) {
    // Stores the fix, then runs one loop pass woken for a fix at the given tick.
    host.onLocation(fix);
    host.gpsThread().step(Wake::Fix, tick);
}

TEST_F(HostTest, FixesBeforeTheFirstValidOneAreOnlyStoredAndTheFirstValidOneIsAnnouncedOnce) {
    auto host = makeHost();
    std::vector<std::string> log;
    RecordingListener listener("l", 0, &log);
    host->addListener(&listener);

    // Only stored: no pass runs, so the fix can be read back, but no position is set and no
    // listener hears of it.
    host->onLocation(makeFix(47.1, 9.5, 3, 0.5, -1));
    EXPECT_DOUBLE_EQ(host->currentLocationFix().latitude, makeFix(47.1, 9.5, 3, 0.5, -1).latitude);
    EXPECT_FALSE(host->validFixSeen());
    EXPECT_EQ(host->fixPosition(), (navcore::Map_point{0, 0}));
    EXPECT_TRUE(log.empty());

    deliver(*host, makeFix(47.1, 9.5, 3, 0.5, 6), 1000);
    deliver(*host, makeFix(47.1, 9.5001, 3, 0.5, 6), 2000);
    deliver(*host, makeFix(47.1, 9.5002, 3, 0.5, -1), 3000);
    EXPECT_TRUE(host->validFixSeen());
    // Four events for three fixes: 3 once, for the first fix with an accuracy of 6, and 2 for it
    // and each later one, including the last, whose accuracy is -1.
    EXPECT_EQ(listener.events, (std::vector<int32_t>{3, 2, 2, 2}));
    host->removeListener(&listener);
}

TEST_F(HostTest, FixIsProjectedWrittenToTheActiveMapSettingsAndPublished) {
    auto host = makeHost();
    const CLocationFix fix = makeFix(47.14, 9.52, 12, 1.25, 6);
    deliver(*host, fix, 500);

    // Longitude is the x argument; no matcher is set, so the matched position equals the projected
    // fix.
    navcore::Map_point expected = navcore::geo_to_map_point(float(fix.longitude), float(fix.latitude));
    EXPECT_EQ(host->fixPosition(), expected);
    EXPECT_EQ(host->matchedPosition(), expected);  // no matcher before a map is open
    EXPECT_EQ(navcore::current_map_position(), expected);
    EXPECT_FLOAT_EQ(host->currentHeading(), 1.25f);
    EXPECT_FLOAT_EQ(host->movingHeading(), 1.25f);
    MapSettings* settings = host->activeMapSettings();
    EXPECT_EQ(settings->m_MapX.get(), expected.x);
    EXPECT_EQ(settings->m_MapY.get(), expected.y);
    EXPECT_FLOAT_EQ(float(settings->m_Heading.get()), 1.25f);
}

TEST_F(HostTest, SlowFixKeepsTheMovingHeadingAndIsNotExtrapolated) {
    auto host = makeHost();
    std::vector<std::string> log;
    RecordingListener listener("l", 0, &log);
    host->addListener(&listener);
    host->gpsThread().setExtrapolate(true);

    deliver(*host, makeFix(47.14, 9.52, 10, 0.75, 6), 1000);
    // A fix at speed 0.5 updates the current heading but not the moving one, and the settings take
    // the moving heading, still 0.75 from the fix at speed 10.
    deliver(*host, makeFix(47.14, 9.52, 0.5, 2.0, 6), 2000);
    EXPECT_FLOAT_EQ(host->currentHeading(), 2.0f);
    EXPECT_FLOAT_EQ(host->movingHeading(), 0.75f);
    EXPECT_FLOAT_EQ(float(host->activeMapSettings()->m_Heading.get()), 0.75f);

    size_t before = listener.events.size();
    // Thirty timeout passes with extrapolation on produce no event after the slow fix.
    for (int64_t tick = 2100; tick <= 5000; tick += 100) host->gpsThread().step(Wake::Timeout, tick);
    EXPECT_EQ(listener.events.size(), before);
    EXPECT_FALSE(host->isExtrapolated());
    host->removeListener(&listener);
}

TEST_F(HostTest, ExtrapolationFollowsTheHeadingFromTheLastFixForTenSeconds) {
    auto host = makeHost();
    std::vector<std::string> log;
    RecordingListener listener("l", 0, &log);
    host->addListener(&listener);
    const float east = float(std::numbers::pi / 2);
    deliver(*host, makeFix(47.14, 9.52, 10, east, 6), 1000);
    const navcore::Map_point base = host->fixPosition();

    // Switch off: nothing between fixes.
    host->gpsThread().step(Wake::Timeout, 2000);
    // Extrapolation is off, so the timeout adds nothing to the two events of the first fix.
    EXPECT_EQ(listener.events.size(), 2u);

    host->gpsThread().setExtrapolate(true);
    // Map units per metre at the fix, measured from a one-unit step in x.
    const double unitsPerMetre = 1.0 / navcore::map_dx_distance(1, base.x, base.y);
    int steps = 0;
    // Ticks 2000 to 10000 are 1 to 9 s after the fix and extrapolate; 11000 onward produce
    // nothing.
    for (int64_t tick = 2000; tick <= 13000; tick += 1000) {
        size_t before = listener.events.size();
        host->gpsThread().step(Wake::Timeout, tick);
        if (listener.events.size() == before) continue;
        ++steps;
        EXPECT_TRUE(host->isExtrapolated());
        // Each step from the fix itself: 10 m/s east for the time since it,
        // computed in single precision (one float step of the coordinate).
        double seconds = double(tick - 1000) / 1000.0;
        // Measured from the fix each time, not from the previous step: at tick 4000, seconds is 3,
        // so x should be base.x plus 30 metres in units.
        EXPECT_NEAR(host->fixPosition().x, base.x + unitsPerMetre * 10 * seconds, floatStep(base.x)) << tick;
        // Heading east moves only x.
        EXPECT_NEAR(host->fixPosition().y, base.y, floatStep(base.y)) << tick;
        EXPECT_EQ(host->matchedPosition(), host->fixPosition());
    }
    EXPECT_EQ(steps, 9);  // 1 s .. 9 s after the fix; from 10 s on none
    // A new fix starts over.
    deliver(*host, makeFix(47.14, 9.53, 10, east, 6), 20000);
    EXPECT_FALSE(host->isExtrapolated());
    // One second after the new fix, extrapolation starts again from it.
    host->gpsThread().step(Wake::Timeout, 21000);
    EXPECT_TRUE(host->isExtrapolated());
    host->removeListener(&listener);
}

// Snaps 100 units east and travels east (math angle 0).
struct FakeMatcher : navcore::MapFixedPos_t {
    // The base is built from an empty argument; only update is replaced.
    FakeMatcher() : MapFixedPos_t({}) {}
    // Ignores the fix's heading and speed; the candidate is added only once, which makes
    // getMatchCandidate non-null.
    navcore::obj_id update(int32_t x, int32_t y, float, float, float, bool) override {
        raw_ = {x, y};
        matched_ = {x + 100, y};
        edge_id_ = 0x1000000000000001ull;
        matched_heading_ = 0.0f;
        if (matcher_.candidates().empty()) matcher_.candidates().emplace_back(edge_id_);
        return edge_id_;
    }
};

struct LatchCase {
    const char* what;
    // Both vectors line up by index: headings[i] is expected after the fix with accuracies[i].
    std::vector<double> accuracies;  // of the fixes, in order
    std::vector<float> headings;     // expected map heading after each
};

TEST_F(HostTest, HeadingLatchHoldsTheFixHeadingUntilAccuracyDropsBelowFifteen) {
    const float fixHeading = 1.0f;
    // The matcher's math angle 0 expressed as a compass heading.
    const float east = float(std::numbers::pi / 2);  // the matcher's direction as a compass heading
    // First case: 20 and 15 keep the fix heading, 14.9 switches to the matcher's east, and 30
    // afterwards does not switch back. Second case: accuracy -1 switches as a value below 15
    // would.
    const LatchCase cases[] = {
        {"from the first fix below 15 for good", {20, 15, 14.9, 30}, {fixHeading, fixHeading, east, east}},
        {"no accuracy counts as below", {20, -1, 20}, {fixHeading, east, east}},
    };
    for (const LatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = makeHost();
        EXPECT_EQ(host->getMatchCandidate(), nullptr);
        host->setMapFixedPosForTest(new FakeMatcher);
        int64_t tick = 1000;
        for (size_t i = 0; i < c.accuracies.size(); ++i) {
            // Pre-increment: the fixes arrive at ticks 2000, 3000, and so on.
            deliver(*host, makeFix(47.14, 9.52, 10, fixHeading, c.accuracies[i]), tick += 1000);
            EXPECT_NEAR(host->currentHeading(), c.headings[i], 1e-6) << i;
            EXPECT_EQ(host->matchedPosition().x, host->fixPosition().x + 100);
        }
        EXPECT_NE(host->getMatchCandidate(), nullptr);
    }
}

TEST_F(HostTest, HandOverIsDroppedWhileTheLoopHoldsItsLock) {
    auto host = makeHost();
    std::promise<void> held, release;
    // Holds the loop's lock until released, standing in for a busy loop.
    std::thread loop([&] {
        navcore::Mutex_guard guard(host->gpsThread().lock());
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    // While the lock is held, post returns false at once rather than waiting.
    EXPECT_FALSE(host->gpsThread().post(makeFix(47.1, 9.5, 1, 0, 6)));
    release.set_value();
    loop.join();
    // With the lock free again, the same hand-over is accepted.
    EXPECT_TRUE(host->gpsThread().post(makeFix(47.1, 9.5, 1, 0, 6)));
}

TEST_F(HostTest, ConcurrentFixesAndReadersSeeWholeFixes) {
    auto host = makeHost(true);
    std::vector<std::string> log;
    RecordingListener listener("l", 0, &log);
    host->addListener(&listener);
    std::atomic<bool> done{false};
    std::thread provider([&] {
        for (int i = 1; i <= 3000; ++i) {
            // Longitude is always twice the latitude: a torn copy breaks it.
            CLocationFix fix = makeFix(0.01 * (i % 500), 0.02 * (i % 500), 5, 0.001 * i, 6);
            host->onLocation(fix);
        }
        done = true;
    });
    std::vector<std::thread> readers;
    std::atomic<int> torn{0};
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                CLocationFix fix = host->currentLocationFix();
                // Checks the longitude against twice the latitude, so any mix of two fixes shows
                // up.
                if (std::abs(fix.longitude - 2 * fix.latitude) > 1e-12) ++torn;
                (void)host->currentHeading();
                (void)host->matchedPosition();
                (void)navcore::current_map_position();
            }
        });
    }
    provider.join();
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn.load(), 0);
    host->shutdown();
    // After shutdown the loop thread no longer runs.
    EXPECT_FALSE(host->gpsThread().isRunning());
    host->removeListener(&listener);
}

}  // namespace
}  // namespace hosttest
