/*
 * Converts between broken-down calendar records and Unix seconds, and reads and sets the platform
 * clock. from_unix and toUnixTime go through the two day-count helpers, which treat each year as
 * running from March so the leap day falls at its end. Records are checked against the years 1601
 * to 30827 and real month lengths; out-of-range input gives a default record or a difference of 0.
 */
#include "zozodi/base/CDateTime.h"

#include "platform/clock.h"

namespace zozodi {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // A year counted from March: January and February belong to the year before, so (1970,1,1)
    // runs as year 1969, shifted month 10, doy 306, doe 135080 and returns 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

int days_in_month(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return days[m - 1];
}

constexpr int min_year = 1601;
constexpr int max_year = 30827;

CDateTime from_unix(int64_t seconds) {
    // Division truncates toward zero; for -1 s this gives days 0 and rest -1, fixed below to day
    // -1 and 86399, i.e. 1969-12-31 23:59:59.
    int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t y, m, d;
    civil_from_days(days, y, m, d);
    CDateTime t;
    if (y < min_year || y > max_year) return t;
    t.year = static_cast<int16_t>(y);
    t.month = static_cast<int16_t>(m);
    t.day = static_cast<int16_t>(d);
    // days % 7 lies in -6..6, so +11 keeps it positive; day 0 gives 4 and day -1 gives 3, counting
    // Sunday as 0.
    t.dayOfWeek = static_cast<int16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t.hour = static_cast<int16_t>(rest / 3600);
    t.minute = static_cast<int16_t>(rest / 60 % 60);
    t.second = static_cast<int16_t>(rest % 60);
    return t;
}

}  // namespace

void CDateTime::setUtcNow() { *this = from_unix(platform::unix_time_ms() / 1000); }

void CDateTime::setLocalNow() { *this = from_unix(unix_time_local()); }

void CDateTime::setSystemTime() const {
    if (!isValid()) return;
    // The record is local time: find the UTC instant whose local time it is.
    int64_t local = toUnixTime();
    // The offset depends on the instant, so it is looked up again at the first guess to land right
    // across a daylight-saving change.
    int64_t utc = local - platform::local_offset_seconds(local);
    utc = local - platform::local_offset_seconds(utc);
    platform::set_unix_time_ms(utc * 1000);
}

void CDateTime::set(int y, int mo, int d, int h, int mi, int s) {
    // Two-digit years: 0-69 become 2000-2069, 70-99 become 1970-1999; 1970 and later stay as
    // given.
    if (y < 70)
        y += 2000;
    else if (y < 1970)
        y += 1900;
    year = static_cast<int16_t>(y);
    month = static_cast<int16_t>(mo);
    day = static_cast<int16_t>(d);
    // The weekday is not derived here; 0 until a conversion fills it.
    dayOfWeek = 0;
    hour = static_cast<int16_t>(h);
    minute = static_cast<int16_t>(mi);
    second = static_cast<int16_t>(s);
}

// The weekday is left out, so a record from set() equals the same moment from from_unix.
bool CDateTime::operator==(const CDateTime& o) const {
    return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
           second == o.second;
}

bool CDateTime::isValid() const {
    return year >= min_year && year <= max_year && month >= 1 && month <= 12 && day >= 1 &&
           day <= days_in_month(year, month) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
           second >= 0 && second < 60;
}

int64_t CDateTime::toUnixTime() const {
    return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

int64_t CDateTime::diffSeconds(const CDateTime& a, const CDateTime& b) {
    if (!a.isValid() || !b.isValid()) return 0;
    return b.toUnixTime() - a.toUnixTime();
}

// Truncates toward zero: -90 s gives -1 minute.
int64_t CDateTime::diffMinutes(const CDateTime& a, const CDateTime& b) { return diffSeconds(a, b) / 60; }

CDateTime CDateTime::fromUnixTime(int64_t seconds) {
    // Beyond this the day count overflows; far outside the valid years anyway.
    constexpr int64_t limit = int64_t(1) << 50;
    if (seconds > limit || seconds < -limit) return CDateTime();
    return from_unix(seconds);
}

// Going through Unix seconds carries overflow into minutes, days and months and refills the
// weekday.
void CDateTime::addSeconds(int32_t seconds) { *this = fromUnixTime(toUnixTime() + seconds); }

int64_t unix_time_local() {
    int64_t utc = platform::unix_time_ms() / 1000;
    return utc + platform::local_offset_seconds(utc);
}

int64_t tick_count_ms() { return platform::tick_count_ms(); }

}  // namespace zozodi
