#pragma once
// CLocationFix: one position as a provider built it from its receiver's
// report. Angles are radians (latitude north positive, longitude east
// positive, heading clockwise from true north); lengths metres; speed
// metres per second.
//
// A fix whose latitude and longitude are both exactly 0.0 carries no
// position, and one with a negative speed is not passed on: the location
// manager drops both. An accuracy is usable only when above 0 (0.0 comes
// from an empty dilution field, negative means not available).
//
// The record owns nothing but its label, which stays the shared empty string
// unless someone sets it: building and copying a fix never allocates.
#include <cstdint>

#include "zozodi/base/CDateTime.h"
#include "zozodi/base/CString.h"

namespace zozodi {

struct CLocationFix {
    // The millisecond clock that stamps `receiveTick`; platform::tick_count_ms
    // unless a test hands in its own.
    using Clock = int64_t (*)();

    CLocationFix();
    explicit CLocationFix(Clock clock);

    // Back to the values of construction, `receiveTick` the clock's now.
    void reset();
    void reset(Clock clock);

    CDateTime fixTime;      // UTC as the receiver reports it; all parts 0 until set
    CDateTime receiveTime;  // UTC system time when the fix was built
    int64_t receiveTick = 0;
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    // Dilution of precision times 5; negative: not available.
    double horizontalAccuracy = -1.0;
    double verticalAccuracy = -1.0;
    double speed = 0.0;
    double heading = 0.0;
    // An optional label; no provider of ours sets it.
    CString type;
};

}  // namespace zozodi
