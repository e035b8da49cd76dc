/*
 * Converts between screen positions and longitude/latitude for API commands, one point or box or
 * arrays of them. makeConversionView must run first: it sets up the renderer and stores both
 * transforms, the unit factor and the viewport height in a ConversionView. The two convert entry
 * points hand convert the per-item functions and the keys that make an input form qualify. Each
 * item passes through a pixel step and a map-point step. Any out-of-range or non-finite value is
 * thrown as a Refusal naming the input and key, and convert turns it into an invalidArguments
 * error.
 */
#include "zozodi/mapscreen/MapConversions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "navcore/geo_math.h"
#include "navcore/render/render_manager.h"
#include "zozodi/api/CApiCommand.h"
#include "zozodi/base/JsonMember.h"
#include "zozodi/mapscreen/ViewportDescription.h"

namespace zozodi {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;

// Missing and null count as 0, a bool as 0 or 1.
double toDouble(const Json::Value& v) {
    if (v.isNull()) return 0.0;
    if (v.isBool()) return v.asBool() ? 1.0 : 0.0;
    if (v.isNumeric()) return v.asDouble();
    // Any other type, such as a string or an array, throws std::runtime_error, which is not the
    // Refusal that convert catches.
    throw std::runtime_error("Type is not convertible to double");
}

bool allNumbers(const Json::Value& object, std::initializer_list<const char*> keys) {
    // A non-object fails at once. An object qualifies only when every listed key is numeric, so a
    // null or string member makes the form not qualify.
    if (!object.isObject()) return false;
    for (const char* key : keys)
        if (!jsonMember(object, key).isNumeric()) return false;
    return true;
}

// A failed conversion: which member of which input could not be converted.
struct Refusal {
    std::string message;
};

[[noreturn]] void refuse(const std::string& where, const char* key, const char* why) {
    throw Refusal{where + ": " + key + " " + why};
}

double finite(double v, const std::string& where, const char* key) {
    if (!std::isfinite(v)) refuse(where, key, "is not a finite number");
    return v;
}

// The bitmap's pixel column and upward row of a screen position.
void toPixel(const ConversionView& view, double x, double y, float& px, float& py) {
    // Adding 0.5 and truncating rounds a non-negative value half up: with unitsToPixels 1, x 12.5
    // gives pixel 13 and 12.4 gives 12.
    px = static_cast<float>(std::trunc(x * view.unitsToPixels + 0.5));
    // The row is the height minus the rounded value: height 480 and y 10 give trunc(480 - 10.5) =
    // 469.
    py = static_cast<float>(std::trunc(view.height - (y * view.unitsToPixels + 0.5)));
}

navcore::Map_point pixelToMap(const ConversionView& view, float px, float py, const std::string& where,
                              const char* xKey, const char* yKey) {
    double x = px, y = py;
    // screen_to_map turns the pixel into map units in place. round_coordinate then fails for a
    // value a Map_point cannot hold, and that key is refused.
    view.toMap.screen_to_map(x, y);
    navcore::Map_point p;
    if (!navcore::round_coordinate(x, p.x)) refuse(where, xKey, "lies outside the map's range");
    if (!navcore::round_coordinate(y, p.y)) refuse(where, yKey, "lies outside the map's range");
    return p;
}

navcore::Map_point geoToMap(double lonDegrees, double latDegrees, const std::string& where, const char* lonKey,
                            const char* latKey) {
    const double lon = finite(lonDegrees, where, lonKey) * kPi / 180.0;
    const double lat = finite(latDegrees, where, latKey) * kPi / 180.0;
    std::optional<navcore::Map_point> p = navcore::geo_to_map_point_checked(lon, lat);
    if (!p) {
        // A failed projection blames the longitude when it is beyond pi radians, as for 200
        // degrees (about 3.49 radians). Otherwise the latitude is blamed, as for lat 95 with lon
        // 10.
        if (std::fabs(lon) > kPi) refuse(where, lonKey, "lies outside the map's range");
        refuse(where, latKey, "lies outside the map's range");
    }
    return *p;
}

// A map point on the bitmap, in pixels with rows counted upward.
void mapToPixel(const ConversionView& view, navcore::Map_point p, int32_t& ix, int32_t& iy, const std::string& where,
                const char* xKey, const char* yKey) {
    double x = p.x, y = p.y;
    view.toScreen.map_to_screen(x, y);
    // Rounding into int32 refuses a point that projects beyond the pixel range, naming the
    // longitude or latitude key the caller passes.
    if (!navcore::round_coordinate(x, ix)) refuse(where, xKey, "lies outside the bitmap's range");
    if (!navcore::round_coordinate(y, iy)) refuse(where, yKey, "lies outside the bitmap's range");
}

void screenPoint(const ConversionView& view, const Json::Value& in, Json::Value& out, const std::string& where) {
    float px, py;
    toPixel(view, finite(toDouble(jsonMember(in, "x")), where, "x"), finite(toDouble(jsonMember(in, "y")), where, "y"), px,
            py);
    const navcore::Map_point m = pixelToMap(view, px, py, where, "x", "y");
    const navcore::Geo_point g = navcore::map_point_to_geo(m.x, m.y);
    out["lon"] = g.lon * kDegreesPerRadian;
    out["lat"] = g.lat * kDegreesPerRadian;
}

void screenBox(const ConversionView& view, const Json::Value& in, Json::Value& out, const std::string& where) {
    float c[4];
    toPixel(view, finite(toDouble(jsonMember(in, "x1")), where, "x1"), finite(toDouble(jsonMember(in, "y1")), where, "y1"),
            c[0], c[1]);
    toPixel(view, finite(toDouble(jsonMember(in, "x2")), where, "x2"), finite(toDouble(jsonMember(in, "y2")), where, "y2"),
            c[2], c[3]);
    // Ordering the pixels first means that x1 > x2 or y1 > y2 describe the same box.
    const float left = std::min(c[0], c[2]), right = std::max(c[0], c[2]);
    const float low = std::min(c[1], c[3]), high = std::max(c[1], c[3]);
    // All four corners are converted and bounded, not just two, so the map rectangle covers every
    // corner whatever the transform does to the rectangle's shape.
    const navcore::Map_point corners[4] = {pixelToMap(view, left, low, where, "x1", "y1"),
                                           pixelToMap(view, right, low, where, "x2", "y1"),
                                           pixelToMap(view, right, high, where, "x2", "y2"),
                                           pixelToMap(view, left, high, where, "x1", "y2")};
    int32_t x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const navcore::Map_point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const navcore::Geo_bbox box = navcore::map_rect_to_geo_bbox(x0, y0, x1, y1);
    out["lon1"] = box.min_lon * kDegreesPerRadian;
    out["lat1"] = box.min_lat * kDegreesPerRadian;
    out["lon2"] = box.max_lon * kDegreesPerRadian;
    out["lat2"] = box.max_lat * kDegreesPerRadian;
}

void worldPoint(const ConversionView& view, const Json::Value& in, Json::Value& out, const std::string& where) {
    const navcore::Map_point m = geoToMap(toDouble(jsonMember(in, "lon")), toDouble(jsonMember(in, "lat")), where, "lon", "lat");
    int32_t ix, iy;
    mapToPixel(view, m, ix, iy, where, "lon", "lat");
    // Pixels return to the view's units by dividing by unitsToPixels, with the row turned by
    // height - iy: with unitsToPixels 1 and height 480, row 100 gives y 380.
    out["x"] = ix / view.unitsToPixels;
    out["y"] = (view.height - iy) / view.unitsToPixels;
}

void worldBox(const ConversionView& view, const Json::Value& in, Json::Value& out, const std::string& where) {
    double lon1 = toDouble(jsonMember(in, "lon1")), lat1 = toDouble(jsonMember(in, "lat1"));
    double lon2 = toDouble(jsonMember(in, "lon2")), lat2 = toDouble(jsonMember(in, "lat2"));
    // These checks run before any swap, so a non-finite value is refused under the key it came in
    // as.
    finite(lon1, where, "lon1");
    finite(lat1, where, "lat1");
    finite(lon2, where, "lon2");
    finite(lat2, where, "lat2");
    const char* lonLow = "lon1";
    const char* lonHigh = "lon2";
    const char* latLow = "lat1";
    const char* latHigh = "lat2";
    // Each swap moves the key names along with the values, so a later refusal still names the
    // member that held the offending value.
    if (lon1 > lon2) {
        std::swap(lon1, lon2);
        std::swap(lonLow, lonHigh);
    }
    if (lat1 > lat2) {
        std::swap(lat1, lat2);
        std::swap(latLow, latHigh);
    }
    const navcore::Map_point sw = geoToMap(lon1, lat1, where, lonLow, latLow);
    const navcore::Map_point ne = geoToMap(lon2, lat2, where, lonHigh, latHigh);
    // Corners 0 and 3 share the west longitude and 1 and 2 the east; 0 and 1 share the south
    // latitude. The loop picks its key names by that layout.
    const navcore::Map_point corners[4] = {{sw.x, sw.y}, {ne.x, sw.y}, {ne.x, ne.y}, {sw.x, ne.y}};
    int32_t left = 0, right = 0, low = 0, high = 0;
    for (int i = 0; i < 4; ++i) {
        int32_t ix, iy;
        mapToPixel(view, corners[i], ix, iy, where, i == 0 || i == 3 ? lonLow : lonHigh, i < 2 ? latLow : latHigh);
        if (i == 0 || ix < left) left = ix;
        if (i == 0 || ix > right) right = ix;
        if (i == 0 || iy < low) low = iy;
        if (i == 0 || iy > high) high = iy;
    }
    // y1 comes from the smallest row and y2 from the largest, each turned by height minus the row.
    out["x1"] = left / view.unitsToPixels;
    out["y1"] = (view.height - low) / view.unitsToPixels;
    out["x2"] = right / view.unitsToPixels;
    out["y2"] = (view.height - high) / view.unitsToPixels;
}

using Body = void (*)(const ConversionView&, const Json::Value&, Json::Value&, const std::string&);

// The first input form that qualifies, converted.
bool convert(const ConversionView& view, const Json::Value& args, Json::Value& result, Body onePoint,
             std::initializer_list<const char*> pointKeys, Body oneBox, std::initializer_list<const char*> boxKeys) {
    // Forms are tried in the order point, points, box, boxes, so args holding both point and box
    // convert only the point.
    try {
        const Json::Value& point = jsonMember(args, "point");
        const Json::Value& points = jsonMember(args, "points");
        const Json::Value& box = jsonMember(args, "box");
        const Json::Value& boxes = jsonMember(args, "boxes");
        if (allNumbers(point, pointKeys)) {
            // Results are built in out and moved into result only when every item converted, so a
            // refusal never leaves a partial array.
            Json::Value out;
            onePoint(view, point, out, "point");
            result = std::move(out);
        } else if (points.isArray()) {
            Json::Value out;
            for (Json::ArrayIndex i = 0; i < points.size(); ++i)
                onePoint(view, points[i], out[i], "points[" + std::to_string(i) + "]");
            result = std::move(out);
        } else if (allNumbers(box, boxKeys)) {
            Json::Value out;
            oneBox(view, box, out, "box");
            result = std::move(out);
        } else if (boxes.isArray()) {
            Json::Value out;
            for (Json::ArrayIndex i = 0; i < boxes.size(); ++i)
                oneBox(view, boxes[i], out[i], "boxes[" + std::to_string(i) + "]");
            result = std::move(out);
        } else {
            CApiCommand::setError(result, "invalidArguments", "either point or box argument must be specified");
            return false;
        }
    } catch (const Refusal& r) {
        // result is reset before the error is set, dropping anything the caller passed in.
        result = Json::Value();
        CApiCommand::setError(result, "invalidArguments", r.message.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool makeConversionView(navcore::Render_manager& renderer, const ViewportDescription& description, bool pixels,
                        ConversionView& view) {
    // The dpi and display mode are set on the renderer before the transforms are computed from it,
    // so the transforms follow the description.
    renderer.set_screen_dpi(description.dpi, description.dpi);
    renderer.set_display_mode(1, navcore::String(description.scheme.c_str()));
    navcore::Viewport_info info = description.info;
    {
        navcore::Mutex_guard guard(renderer.viewport_info_mutex);
        renderer.update_map_to_screen_transform(info, view.toScreen, view.toMap, false);
    }
    // With pixels the view's units are pixels; otherwise one unit is the dpi times the fixed
    // factor, in pixels.
    view.unitsToPixels = pixels ? 1.0 : description.dpi * 0.03937007874015748;
    view.height = info.rect[3] - info.rect[1];
    return view.toScreen.valid && view.toMap.valid;
}

bool convertScreenToWorld(const ConversionView& view, const Json::Value& args, Json::Value& result) {
    return convert(view, args, result, screenPoint, {"x", "y"}, screenBox, {"x1", "y1", "x2", "y2"});
}

bool convertWorldToScreen(const ConversionView& view, const Json::Value& args, Json::Value& result) {
    return convert(view, args, result, worldPoint, {"lon", "lat"}, worldBox, {"lon1", "lat1", "lon2", "lat2"});
}

}  // namespace zozodi
