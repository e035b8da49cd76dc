#pragma once
// Conversions of receiver values into the units of a CLocationFix. They run
// in single precision with these exact constants, as the receivers' values
// always have been converted: a fix carries about seven significant digits
// of each angle, and 1 knot is 0.514444444 m/s (not 1852/3600).
namespace zozodi {

constexpr float degrees_to_radians = 0.017453292f;
constexpr float minutes_to_degrees = 0.016666668f;
constexpr float knots_to_metres_per_second = 0.514444444f;

inline double degreesToRadians(float degrees) { return static_cast<double>(degrees * degrees_to_radians); }

// Whole degrees and minutes, as NMEA writes a coordinate, in radians.
inline double degreesMinutesToRadians(int degrees, float minutes) {
    float angle = static_cast<float>(degrees) + minutes * minutes_to_degrees;
    return static_cast<double>(angle * degrees_to_radians);
}

inline double knotsToMetresPerSecond(float knots) {
    return static_cast<double>(knots * knots_to_metres_per_second);
}

}  // namespace zozodi
