#include "zozodi/mapscreen/SunRiseSet.h"

#include <cmath>

namespace zozodi {

namespace {

constexpr double kRad = 0.017453292519943295;
constexpr double kDeg = 57.29577951308232;
// Hours of hour angle per radian (12 / pi).
constexpr double kHoursPerRadian = 3.819718634205488;
// Sidereal hours to solar hours.
constexpr double kSiderealToSolar = 0.9972695664235307;
// The sine of the sun's altitude at rising and setting: its centre a little
// under a degree below the horizon (refraction and the sun's radius).
constexpr double kHorizon = -0.014819213056112283;

// Reduced with fmod into (-range, range), then into [0, range).
double normalise(double value, double range) {
    double r = std::fmod(value, range);
    return r < 0 ? r + range : r;
}

// Days from 1970-01-01 to a Gregorian date.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// 1970-01-01 00:00 UT counted from 2000-01-01 12:00 UT.
constexpr double kUnixEpochFromJ2000 = -10957.5;

}  // namespace

double days_since_j2000(const CDateTime& utc) {
    double days = double(days_from_civil(utc.year, utc.month, utc.day));
    double seconds = utc.hour * 3600.0 + utc.minute * 60.0 + utc.second;
    return days + kUnixEpochFromJ2000 + seconds / 86400.0;
}

int sun_rise_set(const SunQuery& query, double& rise, double& set) {
    CDateTime noon = query.time;
    noon.hour = 12;
    noon.minute = 0;
    noon.second = 0;
    CDateTime midnight = noon;
    midnight.hour = 0;
    const double dn = days_since_j2000(noon);
    const double d0 = days_since_j2000(midnight);

    // Obliquity of the ecliptic and the sun's mean longitude.
    const double T = dn / 36525.0;
    const double e = normalise((84381.448 - 46.815 * T - 0.00059 * T * T + 0.001813 * T * T * T) / 3600.0, 360.0);
    const double L = normalise((1009667.85 + 129602771.27 * T + 1.089 * T * T) / 3600.0, 360.0);

    // Ecliptic (L, 0) to equatorial.
    const double b = 0.0;
    const double er = e * kRad, Lr = L * kRad, br = b * kRad;
    const double dec = normalise(
        90.0 - std::acos(std::sin(br) * std::cos(er) + std::cos(br) * std::sin(er) * std::sin(Lr)) * kDeg, 360.0);
    const double ra = normalise(
        90.0 - std::atan2(std::cos(Lr) * std::cos(br),
                          std::sin(Lr) * std::cos(er) * std::cos(br) - std::sin(br) * std::sin(er)) * kDeg,
        360.0);
    const double raHours = ra * 0.06666666666666667;

    // Greenwich mean sidereal time at 0h UT of the date.
    const double whole = std::trunc(d0);
    const double remainder = d0 - whole;
    double w, ds;
    if (remainder >= 0.5) {
        w = remainder - 0.5;
        ds = whole + 0.5;
    } else {
        w = remainder + 0.5;
        ds = whole - 0.5;
    }
    const double Tu = ds / 36525.0;
    const double gmstSeconds = 24110.54841 + 8640184.812866 * Tu + 0.093104 * Tu * Tu - 0.0000062 * Tu * Tu * Tu;
    const double gmst = normalise(gmstSeconds / 3600.0 + w * 24.06570982213994, 24.0);

    // Local sidereal time at 0h UT.
    double lst = gmst * 15.0 + query.longitude;
    if (lst < 0) lst += 360.0;
    lst = std::fmod(lst, 360.0) / 15.0;

    // Hour angle of rising and setting.
    const double latr = query.latitude * kRad, decr = dec * kRad;
    const double c = (kHorizon - std::sin(latr) * std::sin(decr)) / (std::cos(latr) * std::cos(decr));
    if (c > 1.0) return -1;
    if (c < -1.0) return -2;
    double H = std::acos(c) * kHoursPerRadian;
    if (H < 0) H += 24.0;
    double rising = raHours - H, setting = raHours + H;
    if (H > 12.0) std::swap(rising, setting);

    // Far from Greenwich one addition of 24 can leave a value below 0:
    // both are reduced into the day.
    rise = normalise((rising - lst) * kSiderealToSolar, 24.0);
    set = normalise((setting - lst) * kSiderealToSolar, 24.0);
    return 0;
}

bool is_daytime(const SunQuery& query) {
    double rise = 0, set = 0;
    const int result = sun_rise_set(query, rise, set);
    if (result == -2) return true;
    if (result != 0) return false;
    const double t = query.time.hour + query.time.minute * 0.016666666666666666;
    if (rise <= set) return rise < t && t < set;
    // The day spans midnight UTC: it began before 0:00 or ends after 24:00.
    return t > rise || t < set;
}

}  // namespace zozodi
