#pragma once
// Subscribers of the trip statistics. A subscriber is not owned by them and
// removes itself before it goes.
#include "zozodi/location/TripStatRecord.h"

namespace zozodi {

class ITripStatListener {
public:
    virtual ~ITripStatListener() = default;
    // On the "TripStat" thread (or the thread that resets with a notice),
    // with the statistics' lock held: copy the record and ask for a redraw,
    // never wait for another thread.
    virtual void onTripStat(const TripStatRecord& record) = 0;
};

}  // namespace zozodi
