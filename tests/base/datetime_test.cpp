/*
 * Tests CDateTime. set() expands two-digit years, and differences are plain calendar arithmetic
 * with no time zone. A difference that involves an invalid date is 0. Unix time converts both ways
 * and fills in the day of the week. The last test moves the program clock with setSystemTime and
 * then restores it.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "zozodi/base/CDateTime.h"

using zozodi::CDateTime;

namespace {

// Builds a date through set(), with the time defaulting to midnight.
CDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    CDateTime t;
    t.set(y, mo, d, h, mi, s);
    return t;
}

TEST(CDateTime, TwoDigitYears) {
    // Below 70 adds 2000, 70 up to 1969 adds 1900 (1969 gives 3869), and from 1970 on the year is
    // kept.
    const std::pair<int, int> years[] = {{9, 2009}, {0, 2000}, {69, 2069}, {70, 1970}, {99, 1999}, {1969, 3869},
                                         {1970, 1970}, {2011, 2011}};
    for (auto [given, stored] : years) EXPECT_EQ(at(given, 1, 1).year, stored) << given;
}

TEST(CDateTime, Differences) {
    struct Case {
        CDateTime a, b;
        int64_t seconds;
    };
    const Case cases[] = {
        {at(2011, 3, 27, 1, 59, 59), at(2011, 3, 27, 2, 0, 0), 1},  // no time zone, no DST jump
        {at(2011, 12, 31, 23, 0, 0), at(2012, 1, 1, 1, 0, 30), 7230},
        {at(2012, 3, 1), at(2012, 2, 28), -2 * 86400},            // leap year
        {at(2011, 2, 29), at(2011, 3, 1), 0},                      // not a date
        {at(2011, 1, 1, 24, 0, 0), at(2011, 1, 2), 0},
        {CDateTime(), at(2011, 1, 1), 0},
    };
    // A difference in which either date is invalid, such as February 29 of 2011, hour 24 or a
    // default date, is 0.
    for (const Case& c : cases) EXPECT_EQ(CDateTime::diffSeconds(c.a, c.b), c.seconds);
    // diffMinutes truncates toward zero: 119 seconds gives 1 and -119 gives -1.
    EXPECT_EQ(CDateTime::diffMinutes(at(2011, 1, 1, 0, 0, 0), at(2011, 1, 1, 0, 1, 59)), 1);
    EXPECT_EQ(CDateTime::diffMinutes(at(2011, 1, 1, 0, 1, 59), at(2011, 1, 1, 0, 0, 0)), -1);
}

TEST(CDateTime, UnixTimeConversions) {
    CDateTime epoch = CDateTime::fromUnixTime(0);
    EXPECT_EQ(epoch, at(1970, 1, 1));
    // Days of the week count from Sunday as 0, so 1 January 1970, a Thursday, is 4.
    EXPECT_EQ(epoch.dayOfWeek, 4);
    EXPECT_EQ(CDateTime::fromUnixTime(1300000000), at(2011, 3, 13, 7, 6, 40));
    EXPECT_EQ(CDateTime::fromUnixTime(1300000000).dayOfWeek, 0);
    CDateTime before = CDateTime::fromUnixTime(-1);
    EXPECT_EQ(before.year, 1969);  // set() would read 1969 as a two-digit year plus 1900
    EXPECT_EQ(before.toUnixTime(), -1);
    EXPECT_EQ(before.dayOfWeek, 3);
    EXPECT_EQ(at(2011, 3, 13, 7, 6, 40).toUnixTime(), 1300000000);

    // A time out of range leaves year and month at 0.
    CDateTime failed = CDateTime::fromUnixTime(INT64_MAX);
    EXPECT_EQ(failed.year, 0);
    EXPECT_EQ(failed.month, 0);
    EXPECT_EQ(CDateTime::fromUnixTime(-20000000000).year, 0);  // before 1601

    CDateTime t = at(2011, 1, 1, 0, 30, 0);
    t.addSeconds(-3600);
    EXPECT_EQ(t, at(2010, 12, 31, 23, 30, 0));
    EXPECT_EQ(t.dayOfWeek, 5);
}

TEST(CDateTime, SettingTheClockMovesTheProgramsTime) {
    CDateTime utc;
    utc.setUtcNow();
    CDateTime local;
    local.setLocalNow();
    EXPECT_TRUE(utc.isValid());
    // Local time must lie within 14 hours of UTC.
    EXPECT_LE(std::abs(CDateTime::diffSeconds(utc, local)), 14 * 3600);

    int64_t before = platform::unix_time_ms();
    CDateTime target = at(2030, 6, 1, 12, 0, 0);
    target.setSystemTime();
    CDateTime now;
    now.setLocalNow();
    EXPECT_LE(std::abs(CDateTime::diffSeconds(target, now)), 2);
    // Restoring the clock keeps later tests on real time.
    platform::set_unix_time_ms(before);

    int64_t a = zozodi::tick_count_ms();
    EXPECT_GE(zozodi::tick_count_ms(), a);
    EXPECT_GT(a, 0);
}

}  // namespace
