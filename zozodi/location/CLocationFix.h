#pragma once
// A position fix as the location manager last received it. Angles are
// radians.
namespace zozodi {

struct CLocationFix {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double horizontalAccuracy = -1;  // metres; -1 unknown
    double speed = 0;
    double heading = 0;
};

}  // namespace zozodi
