// Position fixes, the unit conversions every provider uses, and the pool of
// satellite nodes that travels beside the fixes.
#include <gtest/gtest.h>

#include <cmath>

#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/CSatelliteInfo.h"
#include "zozodi/location/LocationUnits.h"

namespace zozodi {
namespace {

// A fixed tick, so that receiveTick can be compared exactly with what the clock returned.
int64_t fixedClock() { return 424242; }

// Checks each field against its state after construction: zero times (dayOfWeek included), zero
// position, altitude, speed and heading, both accuracies at -1, and an empty label. receiveTick is
// left to the callers, because it depends on the clock that was given.
void expectFresh(const CLocationFix& fix) {
    const CDateTime zero;
    EXPECT_EQ(fix.fixTime, zero);
    EXPECT_EQ(fix.fixTime.dayOfWeek, 0);
    EXPECT_EQ(fix.receiveTime, zero);
    EXPECT_EQ(fix.latitude, 0.0);
    EXPECT_EQ(fix.longitude, 0.0);
    EXPECT_EQ(fix.altitude, 0.0);
    EXPECT_EQ(fix.horizontalAccuracy, -1.0);
    EXPECT_EQ(fix.verticalAccuracy, -1.0);
    EXPECT_EQ(fix.speed, 0.0);
    EXPECT_EQ(fix.heading, 0.0);
    EXPECT_TRUE(fix.type.empty());
}

// A fix built with a clock takes receiveTick from that clock. One built without a clock takes the
// system tick, which is only checked to be non-zero. reset() with a clock returns every field to
// the state after construction, receiveTick included.
TEST(LocationFix, FreshAndResetFixesHoldTheValuesOfConstruction) {
    CLocationFix fromClock(&fixedClock);
    expectFresh(fromClock);
    EXPECT_EQ(fromClock.receiveTick, 424242);

    CLocationFix fromSystem;
    expectFresh(fromSystem);
    EXPECT_NE(fromSystem.receiveTick, 0);

    CLocationFix used(&fixedClock);
    used.fixTime.set(11, 3, 1, 12, 35, 20);
    used.receiveTime.set(2011, 3, 1, 12, 35, 21);
    used.latitude = 0.8;
    used.longitude = 0.2;
    used.altitude = 545.4;
    used.horizontalAccuracy = 4.5;
    used.verticalAccuracy = 10.5;
    used.speed = 3.0;
    used.heading = 1.0;
    used.type = "demo";
    used.receiveTick = 7;
    used.reset(&fixedClock);
    expectFresh(used);
    EXPECT_EQ(used.receiveTick, 424242);
}

// Copy construction and assignment each give the new fix a label of its own: changing the copy's
// label, or appending to it, leaves the source's label as it was.
TEST(LocationFix, ACopysLabelIsItsOwn) {
    CLocationFix first(&fixedClock);
    first.type = "first";
    first.latitude = 0.5;
    CLocationFix copy(first);
    EXPECT_EQ(copy.latitude, 0.5);
    EXPECT_EQ(copy.type, "first");
    copy.type = "second";
    EXPECT_EQ(first.type, "first");

    CLocationFix assigned(&fixedClock);
    assigned = first;
    assigned.type += "!";
    EXPECT_EQ(first.type, "first");
    EXPECT_EQ(assigned.type, "first!");
}

// The conversions work in float and then widen the result.
TEST(LocationUnits, ReceiverValuesConvertInSinglePrecision) {
    // 3 knots with the single-precision constant, not 1852/3600.
    EXPECT_NEAR(knotsToMetresPerSecond(3.0f), 1.543333332, 1e-6);
    // Fails if the conversion were done in double: the float result differs from 3 × 1852 / 3600
    // by more than 1e-9.
    EXPECT_GT(std::abs(knotsToMetresPerSecond(3.0f) - 3.0 * 1852.0 / 3600.0), 1e-9);
    // Equality holds only for the float product of 3 and the single-precision constant, widened to
    // double.
    EXPECT_EQ(knotsToMetresPerSecond(3.0f), static_cast<double>(3.0f * 0.514444444f));

    struct Case {
        int degrees;
        float minutes;
        double radians;
    };
    const Case cases[] = {
        {48, 7.038f, 0.8398052},
        {11, 31.0f, 0.2010037},
        {0, 0.0f, 0.0},
        {179, 59.9999f, 3.1415927},
    };
    // Example: 48° 7.038' is 48.1173°, and 48.1173 × π/180 is about 0.839805. 179° 59.9999' lies
    // just under 180°, so its result is about π.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        // Surviving a round trip through float unchanged shows the value was computed in float
        // before it was widened.
        const double radians = degreesMinutesToRadians(c.degrees, c.minutes);
        EXPECT_NEAR(radians, c.radians, 1e-6);
        // Widened from a float: about seven significant digits.
        EXPECT_EQ(radians, static_cast<double>(static_cast<float>(radians)));
    }
    EXPECT_NEAR(degreesToRadians(90.0f), 1.5707963, 1e-6);
}

// A new node has prn and snr at 255, elevation and azimuth at -1 and no next node.
TEST(SatelliteInfo, NodesComeFreshFromThePool) {
    CSatelliteInfo* node = allocateSatelliteInfo();
    ASSERT_NE(node, nullptr);
    // A report from a receiver that sees no satellite is this one node.
    EXPECT_EQ(node->prn, 255);
    EXPECT_EQ(node->elevation, -1.0f);
    EXPECT_EQ(node->azimuth, -1.0f);
    EXPECT_EQ(node->snr, 255);
    EXPECT_EQ(node->next, nullptr);

    // A node that carried a satellite comes back fresh.
    node->prn = 4;
    node->elevation = 40;
    node->azimuth = 83;
    node->snr = 46;
    node->next = allocateSatelliteInfo();
    node->next->prn = 5;
    // Releases both nodes of the list, the chained one too.
    releaseSatelliteList(node);
    // Each node is released again at once, so the same node may come back on the second pass; it
    // must still read as fresh.
    for (int i = 0; i < 2; ++i) {
        CSatelliteInfo* again = allocateSatelliteInfo();
        EXPECT_EQ(again->prn, 255);
        EXPECT_EQ(again->snr, 255);
        EXPECT_EQ(again->elevation, -1.0f);
        EXPECT_EQ(again->next, nullptr);
        releaseSatelliteList(again);
    }
}

// A provider that builds and returns a twelve-node report again and again must be served from
// released nodes rather than from new blocks.
TEST(SatelliteInfo, RecycledReportsDoNotGrowThePool) {
    // One report as a provider builds it: a list of twelve nodes (more than
    // one block), handed over and returned at once.
    auto report = [] {
        CSatelliteInfo* head = allocateSatelliteInfo();
        CSatelliteInfo* last = head;
        for (int i = 1; i < 12; ++i) {
            last->next = allocateSatelliteInfo();
            last = last->next;
            last->prn = static_cast<uint8_t>(i);
        }
        releaseSatelliteList(head);
    };
    report();
    // The block count after the first report is the baseline; the test requires at least three
    // blocks at this point.
    const int blocks = satelliteInfoPool().blockCount();
    EXPECT_GE(blocks, 3);
    for (int i = 0; i < 1000; ++i) report();
    // A thousand more reports leave the count unchanged, so released nodes are reused.
    EXPECT_EQ(satelliteInfoPool().blockCount(), blocks);
}

}  // namespace
}  // namespace zozodi
