#pragma once
// The values of the current trip, as the trip statistics hand them to their
// listeners.
#include "zozodi/base/CDateTime.h"

namespace zozodi {

struct TripStatRecord {
    double distance = 0;  // metres travelled
    double time = 0;      // seconds of trip time
    CDateTime startTime;  // the fix time of the fix that started the trip

    // Exact comparison of the two values; the start time without its day of
    // the week. Listeners redraw only when the record differs.
    friend bool operator==(const TripStatRecord& a, const TripStatRecord& b) {
        return a.distance == b.distance && a.time == b.time && a.startTime == b.startTime;
    }
    friend bool operator!=(const TripStatRecord& a, const TripStatRecord& b) { return !(a == b); }
};

}  // namespace zozodi
