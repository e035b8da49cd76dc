#pragma once
// A calendar record without time zone: year (four digits), month 1-12,
// day 1-31, day of week (0 = Sunday), hour, minute, second. Whether it holds
// local time or UTC is up to its user.
#include <cstdint>

namespace zozodi {

struct CDateTime {
    int16_t year = 0;
    int16_t month = 0;
    int16_t day = 0;
    int16_t dayOfWeek = 0;
    int16_t hour = 0;
    int16_t minute = 0;
    int16_t second = 0;

    void setLocalNow();
    void setUtcNow();
    // Sets the program's local clock to this record (see platform/clock.h:
    // the program moves its own view of the time, not the system's).
    void setSystemTime() const;

    // Day of week becomes 0. Two-digit years land in 1970-2069: below 70
    // they get 2000 added, from 70 to 1969 1900.
    void set(int year, int month, int day, int hour, int minute, int second);

    // Compares the date and the time of day, not the day of week.
    bool operator==(const CDateTime& other) const;
    bool operator!=(const CDateTime& other) const { return !(*this == other); }

    // A real date in 1601-30827 with a valid time of day.
    bool isValid() const;

    // Seconds from a to b; 0 when either is not a valid record.
    static int64_t diffSeconds(const CDateTime& a, const CDateTime& b);
    static int64_t diffMinutes(const CDateTime& a, const CDateTime& b);

    // Seconds since 1970-01-01 00:00:00 of the record taken as it is.
    int64_t toUnixTime() const;
    // All fields 0 when the result is outside 1601-30827.
    static CDateTime fromUnixTime(int64_t seconds);
    void addSeconds(int32_t seconds);
};

// Seconds from 1970-01-01 to the current local time.
int64_t unix_time_local();

// Monotonic milliseconds (64 bits, no wrap): the program's clock for
// time-outs and time stamps.
int64_t tick_count_ms();

}  // namespace zozodi
