#pragma once
// When the sun rises and sets: a low-precision solar model (mean longitude
// without the equation of centre, refraction and the sun's radius folded
// into a fixed altitude just under a degree below the horizon), good to a
// quarter of an hour, which is all the choice between the day and the
// night colours needs.
#include "zozodi/base/CDateTime.h"

namespace zozodi {

// A place (degrees, north and east positive) and a moment in UTC.
struct SunQuery {
    double latitude = 0;
    double longitude = 0;
    CDateTime time;
};

// Days from 2000-01-01 12:00 UT to the moment (Gregorian calendar; seconds
// count): the Julian date minus 2451545.0.
double days_since_j2000(const CDateTime& utc);

// Sunrise and sunset of the query's UTC date in UTC hours, each in [0, 24).
// West of about 100 W or east of about 120 E the day spans midnight UTC and
// the sunset comes out before the sunrise. Returns 0, or -1 when the sun
// stays below the horizon all day (rise and set untouched), -2 when it
// stays above.
int sun_rise_set(const SunQuery& query, double& rise, double& set);

// Whether the sun is up at the query's hour and minute (seconds are not
// used). The comparisons are strict: the sunrise minute itself is night.
bool is_daytime(const SunQuery& query);

}  // namespace zozodi
