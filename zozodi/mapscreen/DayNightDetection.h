#pragma once
// The automatic choice between the day and the night colours: where the
// sun is up at the latest valid fix, or, without one and when the device
// may use its own clock, at the active map's remembered position at the
// clock's UTC time. The map screen's machine gathers the inputs and applies
// the answer.
#include <functional>
#include <optional>

#include "navcore/geo_math.h"
#include "zozodi/base/CDateTime.h"
#include "zozodi/base/CString.h"
#include "zozodi/location/CLocationFix.h"

namespace zozodi {

class MapSettings;

struct DayNightInputs {
    // A copy of the latest fix; valid when its horizontal accuracy is above 0.
    CLocationFix fix;
    // The device configuration's "UseLocalTimeForDayNightSwitch".
    bool useLocalTime = true;
    // The active map record's file and stored map point.
    CString mapFile;
    navcore::Map_point mapPoint;
    // The clock in UTC, read only when the map point decides; the program's
    // clock when empty.
    std::function<CDateTime()> utcNow;

    // Map file and point from the active record (none when null).
    void setMap(MapSettings* active);
};

// True for night, false for day; nothing when neither a valid fix nor the
// map's position may decide.
std::optional<bool> detect_night(const DayNightInputs& inputs);

}  // namespace zozodi
