#include "zozodi/mapscreen/GuidanceFormat.h"

#include <cmath>
#include <limits>

namespace zozodi {

double snap_distance(double metres) {
    if (std::isnan(metres)) return 0;
    double step = 1000;
    if (metres < 25)
        step = 1;
    else if (metres < 50)
        step = 5;
    else if (metres < 250)
        step = 10;
    else if (metres < 1000)
        step = 50;
    else if (metres < 10000)
        step = 100;
    return std::floor(metres / step + 0.5) * step;
}

int64_t snap_distance_int(int64_t metres) {
    int64_t step = 1000;
    if (metres <= 24)
        step = 1;
    else if (metres <= 49)
        step = 5;
    else if (metres <= 249)
        step = 10;
    else if (metres <= 999)
        step = 50;
    else if (metres <= 9999)
        step = 100;
    // Half a step up, then down to the step: floor(d / step + 0.5) * step
    // without the rounding of a double for very long distances.
    const int64_t half = step / 2;
    if (metres > std::numeric_limits<int64_t>::max() - half) return metres / step * step;
    return (metres + half) / step * step;
}

SplitSeconds split_seconds(double seconds) {
    SplitSeconds out;
    if (!(seconds > 0)) return out;
    // Whole seconds split by integers: split as fractions of an hour, 3660 s
    // would come out as 1 hour 0 minutes 59.99 seconds.
    const double whole = std::floor(std::fmin(seconds, 9.0e15));
    const auto s = static_cast<uint64_t>(whole);
    out.hours = static_cast<uint8_t>((s / 3600) % 256);
    out.minutes = static_cast<uint8_t>(s % 3600 / 60);
    out.seconds = static_cast<uint8_t>(s % 60);
    return out;
}

char latitude_letter(double latitude) { return latitude > 0 ? 'N' : 'S'; }

char longitude_letter(double longitude) { return longitude > 0 ? 'E' : 'W'; }

int truncate_to_int(double value) {
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace zozodi
