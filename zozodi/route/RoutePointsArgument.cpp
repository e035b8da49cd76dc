/*
 * Checks each element of the remote "points" array in turn and appends it as a float pair; the
 * first bad element stops the loop with its message in `result`, and points appended before it
 * stay in `out`.
 */
#include "zozodi/route/RoutePointsArgument.h"

#include <cmath>

#include "zozodi/api/CApiCommand.h"

namespace zozodi {

namespace {

constexpr double kMaxLatitude = 85.0511;
constexpr double kMaxLongitude = 180.0;

bool fail(Json::Value& result, const char* message) {
    CApiCommand::setError(result, "invalidArguments", message);
    return false;
}

// Booleans become 1 or 0, and the other accepted types go through asDouble, so an integer 3 reads
// as 3.0.
double numberOf(const Json::Value& value) { return value.isBool() ? (value.asBool() ? 1.0 : 0.0) : value.asDouble(); }

}  // namespace

bool isNumberArgument(const Json::Value& value) {
    switch (value.type()) {
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
        case Json::booleanValue: return true;
        default: return false;
    }
}

bool readRoutePoints(const Json::Value& points, RoutePointArray& out, Json::Value& result) {
    // Any non-array, not only null, adds nothing and succeeds.
    if (!points.isArray()) return true;  // null: no points
    for (const Json::Value& element : points) {
        // A null element counts as an empty object.
        if (!element.isObject() && !element.isNull())
            return fail(result, "element of <points> array must be an object");
        // A null element has no members, so it fails here with the keys message.
        if (!element.isMember("lat") || !element.isMember("lon"))
            return fail(result, "element of <points> array must have keys <lat> and <lon>");
        const Json::Value& lat = element["lat"];
        const Json::Value& lon = element["lon"];
        if (!isNumberArgument(lat) || !isNumberArgument(lon))
            return fail(result, "element of <points> array must contain double values");
        // Range and finiteness failures reuse the type message, so 91.0 and a string get the same
        // text.
        const double la = numberOf(lat);
        const double lo = numberOf(lon);
        // Out-of-range values have no map position.
        if (!std::isfinite(la) || !std::isfinite(lo) || std::fabs(la) > kMaxLatitude || std::fabs(lo) > kMaxLongitude)
            return fail(result, "element of <points> array must contain double values");
        out.pushBack({float(la), float(lo)});
    }
    return true;
}

}  // namespace zozodi
