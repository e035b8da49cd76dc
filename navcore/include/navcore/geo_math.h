#pragma once
// Conversions between geographic radians and map units, distances on the
// sphere and angle wrapping. Map units: signed 32-bit longitude and
// Mercator-projected latitude, pi radians = 2^30 units.
#include <cfloat>
#include <cstdint>
#include <optional>

namespace navcore {

struct Map_point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Map_point&, const Map_point&) = default;
};

struct Geo_point {
    double lon = 0;  // radians
    double lat = 0;  // radians
};

// Minimum longitude, minimum latitude, maximum longitude, maximum latitude
// (radians); an empty box holds +DBL_MAX minima and -DBL_MAX maxima.
struct Geo_bbox {
    double min_lon = DBL_MAX;
    double min_lat = DBL_MAX;
    double max_lon = -DBL_MAX;
    double max_lat = -DBL_MAX;

    void widen(const Geo_point& p);
    bool empty() const { return min_lon > max_lon || min_lat > max_lat; }
};

constexpr double map_units_per_radian = 341782637.7882158;         // 2^30 / pi
constexpr double radians_per_map_unit = 2.9258361585343192e-9;     // pi / 2^30
constexpr double mercator_limit_lat = 1.4844222297453324;          // where Mercator(lat) = pi
constexpr double earth_radius_m = 6371000.0;

// ln(tan lat + 1/cos lat) inside the limit, continued linearly beyond it.
double mercator(double lat);
double inverse_mercator(double m);

// Rounds half away from zero. Values beyond the 32-bit range saturate and
// NaN gives 0, so that no input is undefined behaviour; positions that come
// from outside (GPS fixes, commands, files) go through the checked form.
Map_point geo_to_map_point(double lon, double lat);
// Refuses non-finite values, longitudes beyond +-pi and latitudes beyond the
// Mercator limit.
std::optional<Map_point> geo_to_map_point_checked(double lon, double lat);

// A position computed in map units (an extrapolation, a sum of offsets) as
// a map coordinate: truncated toward zero, saturated at the 32-bit range,
// NaN giving 0. A plain conversion of a value beyond the range is undefined.
int32_t saturated_map_unit(double units);

// The edge of the rounding cell nearest to zero (half a unit towards zero).
Geo_point map_point_to_geo(int32_t x, int32_t y);

// The box of the four corners; the corners may come in any order.
Geo_bbox map_rect_to_geo_bbox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Haversine distance in metres.
double great_circle_distance(double lon1, double lat1, double lon2, double lat2);
double map_point_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Metres between (x, y) and (x + dx, y); x + dx may lie beyond 32 bits.
double map_dx_distance(int32_t dx, int32_t x, int32_t y);
// Metres from a point to a box (equirectangular around the point); 0 inside.
double point_box_distance(double lon, double lat, const Geo_bbox& box);

// Single-precision angle wrapping.
float normalize_angle_signed(float angle);  // same direction in [-pi, pi)
// Compass bearing (clockwise from north) <-> mathematical angle
// (counter-clockwise from east); each is its own inverse.
float bearing_angle_unsigned(float angle);  // pi/2 - angle in [0, 2pi)
float bearing_angle_signed(float angle);    // pi/2 - angle in [-pi, pi)

}  // namespace navcore
