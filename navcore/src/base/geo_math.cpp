/*
 * Converts between geographic radians and integer map units, measures distances and normalises
 * angles. Longitude scales straight to map units, while latitude passes through mercator first.
 * The inverse conversions undo the scaling, then the projection. Past mercator_limit_lat the
 * projection switches to a linear map so values stay finite. Distances use the haversine formula
 * on a sphere of earth_radius_m, and the point-to-box distance is a flat approximation.
 */
#include "navcore/geo_math.h"

#include <cmath>
#include <limits>

namespace navcore {
namespace {

constexpr double pi = 3.14159265358979323846;

double sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// Rounds half away from zero, then truncates. NaN gives 0, and results past the int32 range clamp
// to its ends. Example: a scaled 2.6 becomes 3.1 and then 3, and -2.6 becomes -3.1 and then -3.
int32_t to_map_units(double v) {
    double scaled = v * map_units_per_radian + 0.5 * sign(v);
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (scaled <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}

// Takes back the half unit that to_map_units added, toward zero on either side. A unit of 0 stays
// 0.
double from_map_units(double n) { return (n - 0.5 * sign(n)) * radians_per_map_unit; }

Geo_point map_units_to_geo(double x, double y) {
    return {from_map_units(x), inverse_mercator(from_map_units(y))};
}

// Single-precision constants, as the angle helpers have always used them.
constexpr float pi_f = static_cast<float>(pi);
constexpr float half_pi_f = static_cast<float>(pi / 2);
constexpr float three_half_pi_f = static_cast<float>(3 * pi / 2);
constexpr float two_pi_f = static_cast<float>(2 * pi);
constexpr float inv_two_pi_f = static_cast<float>(1 / (2 * pi));

// Subtracts whole turns to land in [0, 2π). Example: 7 gives floor(7/2π) = 1 and about 0.717,
// while -1 gives floor = -1 and about 5.283.
float wrap_two_pi(float t) {
    return t - static_cast<float>(std::floor(static_cast<double>(t * inv_two_pi_f))) * two_pi_f;
}

}  // namespace

void Geo_bbox::widen(const Geo_point& p) {
    if (p.lon < min_lon) min_lon = p.lon;
    if (p.lon > max_lon) max_lon = p.lon;
    if (p.lat < min_lat) min_lat = p.lat;
    if (p.lat > max_lat) max_lat = p.lat;
}

double mercator(double lat) {
    // Inside the limit this is ln(tan φ + sec φ). Beyond it, latitude scales linearly so that the
    // poles still give finite values.
    if (std::fabs(lat) < mercator_limit_lat) return std::log(std::tan(lat) + 1 / std::cos(lat));
    return lat / mercator_limit_lat * pi;
}

double inverse_mercator(double m) {
    // atan(sinh m) inverts the logarithmic branch, and the linear branch is undone by m·limit/π.
    if (std::fabs(m) < pi) return std::atan(std::sinh(m));
    return m * mercator_limit_lat * (1 / pi);
}

// Unlike to_map_units this only truncates, with no half-unit rounding, and applies the same NaN
// and range clamping.
int32_t saturated_map_unit(double units) {
    if (std::isnan(units)) return 0;
    if (units >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (units <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(units);
}

Map_point geo_to_map_point(double lon, double lat) { return {to_map_units(lon), to_map_units(mercator(lat))}; }

// Out-of-range or non-finite input gives no point here, where geo_to_map_point would saturate it.
std::optional<Map_point> geo_to_map_point_checked(double lon, double lat) {
    if (!std::isfinite(lon) || !std::isfinite(lat)) return std::nullopt;
    if (std::fabs(lon) > pi || std::fabs(lat) > mercator_limit_lat) return std::nullopt;
    return geo_to_map_point(lon, lat);
}

Geo_point map_point_to_geo(int32_t x, int32_t y) { return map_units_to_geo(x, y); }

Geo_bbox map_rect_to_geo_bbox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The corners are ordered first, so either diagonal pair of corners gives the same box.
    int32_t xmin = x1 < x2 ? x1 : x2, xmax = x1 < x2 ? x2 : x1;
    int32_t ymin = y1 < y2 ? y1 : y2, ymax = y1 < y2 ? y2 : y1;
    Geo_bbox box;
    box.widen(map_point_to_geo(xmin, ymin));
    box.widen(map_point_to_geo(xmax, ymin));
    box.widen(map_point_to_geo(xmin, ymax));
    box.widen(map_point_to_geo(xmax, ymax));
    return box;
}

double great_circle_distance(double lon1, double lat1, double lon2, double lat2) {
    double s_lat = std::sin((lat2 - lat1) / 2);
    double s_lon = std::sin((lon2 - lon1) / 2);
    // Haversine term: a is the squared half-chord, and atan2 of √a and √(1-a) gives half the
    // central angle.
    double a = s_lat * s_lat + std::cos(lat1) * std::cos(lat2) * s_lon * s_lon;
    return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * earth_radius_m;
}

double map_point_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Geo_point a = map_point_to_geo(x1, y1), b = map_point_to_geo(x2, y2);
    return great_circle_distance(a.lon, a.lat, b.lon, b.lat);
}

double map_dx_distance(int32_t dx, int32_t x, int32_t y) {
    Geo_point a = map_point_to_geo(x, y);
    // x + dx is summed in double, so a step past the int32 range cannot overflow before
    // conversion.
    Geo_point b = map_units_to_geo(static_cast<double>(x) + dx, y);
    return great_circle_distance(a.lon, a.lat, b.lon, b.lat);
}

double point_box_distance(double lon, double lat, const Geo_bbox& box) {
    double dx = 0, dy = 0;
    // A coordinate inside the box's span leaves its gap at 0, so a point inside the box is at
    // distance 0.
    if (lon < box.min_lon) dx = box.min_lon - lon;
    else if (lon > box.max_lon) dx = lon - box.max_lon;
    if (lat < box.min_lat) dy = box.min_lat - lat;
    else if (lat > box.max_lat) dy = lat - box.max_lat;
    // The longitude gap is shortened by cos of the point's own latitude.
    double ex = dx * std::cos(lat) * earth_radius_m, ey = dy * earth_radius_m;
    return std::sqrt(ex * ex + ey * ey);
}

// Example: 4 rad gives wrap(4+π) - π = 4 - 2π ≈ -2.283, within [-π, π).
float normalize_angle_signed(float angle) { return wrap_two_pi(angle + pi_f) - pi_f; }
// Mirrors the angle about π/2, turning an angle counter-clockwise from the x axis into one
// clockwise from the y axis. Example: 0 gives π/2.
float bearing_angle_unsigned(float angle) { return wrap_two_pi(half_pi_f - angle); }
// Gives the same value as bearing_angle_unsigned, shifted into [-π, π).
float bearing_angle_signed(float angle) { return wrap_two_pi(three_half_pi_f - angle) - pi_f; }

}  // namespace navcore
