/*
 * Fills a navcore viewport from a JSON description, either an object or an array. The object form
 * reads scheme, dpi, bitmap size, heading and scale, and sets the frame. It then tries its
 * placements in order: a spherical Mercator box, a map-unit box, a linked screen and world point,
 * and a tile. The first placement present wins, and a malformed one stops reading. The array form
 * names a tile through string elements. Each refusal stores a sentence in Reader::why, which
 * readViewportDescription hands to the caller.
 */
#include "zozodi/mapscreen/ViewportDescription.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "navcore/geo_math.h"
#include "navcore/render/render_manager.h"
#include "zozodi/base/JsonMember.h"
#include "zozodi/mapscreen/MapScreenHelpers.h"

namespace zozodi {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kWorldWidth = 2147483648.0;  // 2^31 map units
constexpr int32_t kMaxSide = 4096;
constexpr double kMaxDpi = 4800.0;
constexpr int32_t kMaxZoom = 31;

// Incomplete means the placement's members are absent, so the next placement is tried; invalid
// stops reading.
enum class Placement { incomplete, complete, invalid };

bool isNumber(const Json::Value& v) { return v.isNumeric(); }

// v + 0.5 truncated for a positive v, v - 0.5 truncated for a negative one;
// false when that leaves 32 bits (or v is not finite).
bool nearest(double v, int32_t& out) {
    if (!std::isfinite(v)) return false;
    // Example: 2.5 gives 3, -2.5 gives -3 and 0.4 gives 0.
    const double r = v > 0 ? std::trunc(v + 0.5) : v < 0 ? std::trunc(v - 0.5) : 0.0;
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(r);
    return true;
}

// A number read as an integer (truncated toward zero), inside [lo, hi].
bool integerIn(const Json::Value& v, int64_t lo, int64_t hi, int64_t& out) {
    const double d = v.asDouble();
    if (!std::isfinite(d)) return false;
    // Example: 3.9 reads as 3, and -0.7 truncates to -0, which a range starting at 0 accepts as 0.
    const double t = std::trunc(d);
    if (t < static_cast<double>(lo) || t > static_cast<double>(hi)) return false;
    out = static_cast<int64_t>(t);
    return true;
}

bool positiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

bool equalsIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) return false;
    return true;
}

struct Reader {
    ViewportDescription& out;
    std::optional<double> scale;  // "scale" when it is a number
    std::string why;              // the member refused and its range

    bool refuse(std::string reason) {
        why = std::move(reason);
        return false;
    }
    Placement refusePlacement(std::string reason) {
        why = std::move(reason);
        return Placement::invalid;
    }

    navcore::Viewport_info& v() { return out.info; }

    bool setUnitsPerPixel(double x, double y) {
        v().map_scale_x = static_cast<float>(x);
        v().map_scale_y = static_cast<float>(y);
        // The float results are tested, so a double that overflows float, or rounds to 0 in it, is
        // refused.
        return positiveFinite(v().map_scale_x) && positiveFinite(v().map_scale_y);
    }

    // Placements a and b: the box's south-west corner at the bottom-left.
    Placement box(const Json::Value& b, double unitsPerValue, const char* name) {
        const Json::Value &x1 = jsonMember(b, "x1"), &y1 = jsonMember(b, "y1"), &x2 = jsonMember(b, "x2"), &y2 = jsonMember(b, "y2");
        if (!isNumber(x1) || !isNumber(y1) || !isNumber(x2) || !isNumber(y2)) return Placement::incomplete;
        const double k = unitsPerValue;
        v().anchor_screen[0] = v().anchor_screen[1] = 0;
        if (!nearest(x1.asDouble() * k, v().anchor_map[0]) || !nearest(y1.asDouble() * k, v().anchor_map[1]))
            return refusePlacement(std::string("\"") + name + "\" corner (x1, y1) must lie within 32-bit map units");
        // Units per pixel are the box's span over the bitmap size. Example: a mapBbox with x1 0
        // and x2 2560 on a 256-wide bitmap gives 10. A reversed box gives a negative span and is
        // refused.
        if (!setUnitsPerPixel((x2.asDouble() - x1.asDouble()) * k / out.width,
                              (y2.asDouble() - y1.asDouble()) * k / out.height))
            return refusePlacement(std::string("\"") + name +
                                   "\" must have x2 above x1 and y2 above y1 by a finite number of map units per pixel");
        return Placement::complete;
    }

    // Placement c: a pixel (from the top-left corner) shows a place; the
    // scale gives the units per pixel there.
    Placement linkedPoint(const Json::Value& screen, const Json::Value& world) {
        const Json::Value &x = jsonMember(screen, "x"), &y = jsonMember(screen, "y");
        const Json::Value &lon = jsonMember(world, "lon"), &lat = jsonMember(world, "lat");
        if (!isNumber(x) || !isNumber(y) || !isNumber(lon) || !isNumber(lat)) return Placement::incomplete;
        int64_t sx = 0, sy = 0;
        constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        const bool inRange = integerIn(x, lo, hi, sx) && integerIn(y, lo, hi, sy);
        // Input rows count from the top, but the anchor counts upward from the bottom. Example: y
        // 0 on a 256-tall bitmap becomes 256.
        const int64_t upward = int64_t(out.height) - sy;
        if (!inRange || upward < lo || upward > hi)
            return refusePlacement("\"screenLinkedPoint\" must have integers x and y within 32 bits");
        // Degrees are turned into radians; the checked conversion gives nothing for a place
        // outside the range the message states.
        std::optional<navcore::Map_point> at =
            navcore::geo_to_map_point_checked(lon.asDouble() * kPi / 180.0, lat.asDouble() * kPi / 180.0);
        if (!at)
            return refusePlacement(
                "\"worldLinkedPoint\" must have lon from -180 to 180 and lat from -85.05 to 85.05 degrees");
        v().anchor_screen[0] = static_cast<int32_t>(sx);
        v().anchor_screen[1] = static_cast<int32_t>(upward);
        v().anchor_map[0] = at->x;
        v().anchor_map[1] = at->y;
        // Without a "scale" member, 1:10000 is used.
        const float s = static_cast<float>(scale ? *scale : 10000.0);
        const float upp = navcore::units_per_pixel_from_map_scale(s, at->x, at->y, out.dpi);
        if (!setUnitsPerPixel(upp, upp)) return refusePlacement(
                "\"scale\" must give a positive, finite number of map units per pixel at this \"dpi\" and place");
        // The renderer derives the display scale itself.
        v().display_scale = 0.0f;
        v().display_scale_frozen = false;
        return Placement::complete;
    }

    // Placement d: one tile of the 2^zoom x 2^zoom grid over the world.
    Placement tile(const Json::Value& d, bool rowsFromTop) {
        const Json::Value &tz = jsonMember(d, "tileZ"), &tx = jsonMember(d, "tileX"), &ty = jsonMember(d, "tileY");
        const Json::Value &z = jsonMember(d, "z"), &x = jsonMember(d, "x"), &y = jsonMember(d, "y");
        // Each value takes its long name when that is a number. So when z, x and y are all
        // present, tileZ still overrides z.
        const bool longForm = isNumber(tz) && isNumber(tx) && isNumber(ty);
        const bool shortForm = isNumber(z) && isNumber(x) && isNumber(y);
        if (!longForm && !shortForm) return Placement::incomplete;
        const Json::Value& zoomValue = isNumber(tz) ? tz : z;
        const Json::Value& columnValue = isNumber(tx) ? tx : x;
        const Json::Value& rowValue = isNumber(ty) ? ty : y;
        return tileAt(zoomValue, columnValue, rowValue, rowsFromTop);
    }

    Placement tileAt(const Json::Value& zoomValue, const Json::Value& columnValue, const Json::Value& rowValue,
                     bool rowsFromTop) {
        int64_t zoom = 0, column = 0, row = 0;
        if (!integerIn(zoomValue, 0, kMaxZoom, zoom))
            return refusePlacement("the tile's zoom must be an integer from 0 to " + std::to_string(kMaxZoom));
        // At zoom 3 the grid has 8 columns and 8 rows, so the last index is 7.
        const int64_t last = (int64_t(1) << zoom) - 1;
        if (!integerIn(columnValue, 0, last, column) || !integerIn(rowValue, 0, last, row))
            return refusePlacement("the tile's column and row must be integers from 0 to " + std::to_string(last));
        return tileAt(zoom, column, row, rowsFromTop);
    }

    Placement tileAt(int64_t zoom, int64_t column, int64_t row, bool rowsFromTop) {
        const double n = std::ldexp(1.0, static_cast<int>(zoom));
        const double side = kWorldWidth / n;
        v().anchor_screen[0] = v().anchor_screen[1] = 0;
        // The map origin is the grid's centre, and the anchor is the tile's bottom-left. At zoom 1
        // a side is 2^30 units. With rows from the top, row 0's bottom edge is at y 0; counted
        // from the bottom, row 0's bottom edge is at -2^30.
        const double my = rowsFromTop ? (n / 2 - double(row) - 1) * side : (double(row) - n / 2) * side;
        if (!nearest((double(column) - n / 2) * side, v().anchor_map[0]) || !nearest(my, v().anchor_map[1]))
            return Placement::invalid;
        // Example: a 256-pixel tile at zoom 0 gives 2^31 / 256 = 8388608 units per pixel.
        if (!setUnitsPerPixel(side / out.width, side / out.height)) return Placement::invalid;
        return Placement::complete;
    }

    // Placements a, b and d: the given scale, or half the ground scale of
    // the x units per pixel at the map origin; either way fixed.
    void fixScale() {
        v().display_scale = static_cast<float>(
            scale ? *scale : 0.5 * navcore::map_scale_from_units_per_pixel(v().map_scale_x, 0, 0, out.dpi));
        v().display_scale_frozen = true;
    }

    bool sizeMember(const Json::Value& d, const char* key, int32_t& side) {
        const Json::Value& value = jsonMember(d, key);
        // An absent or non-numeric size keeps the value that the reset of out gave it.
        if (!isNumber(value)) return true;
        int64_t n = 0;
        if (!integerIn(value, 1, kMaxSide, n))
            return refuse(std::string("\"") + key + "\" must be an integer from 1 to " + std::to_string(kMaxSide));
        side = static_cast<int32_t>(n);
        return true;
    }

    bool readObject(const Json::Value& d, float screenDpi) {
        const Json::Value& scheme = jsonMember(d, "colorSchemeId");
        // A missing or non-string scheme gives "day".
        out.scheme = scheme.isString() ? scheme.asString() : "day";
        out.dpi = screenDpi;
        const Json::Value& dpi = jsonMember(d, "dpi");
        if (isNumber(dpi)) {
            const double value = dpi.asDouble();
            if (!std::isfinite(value) || value < 0 || value > kMaxDpi)
                return refuse("\"dpi\" must be a number from 0 to " + std::to_string(int(kMaxDpi)));
            // A dpi of 0 is accepted and keeps the screen's dpi.
            if (value != 0) out.dpi = static_cast<float>(value);
        }
        if (!sizeMember(d, "bitmapWidth", out.width) || !sizeMember(d, "bitmapHeight", out.height)) return false;
        const Json::Value& heading = jsonMember(d, "heading");
        double headingDegrees = 0;
        if (isNumber(heading)) {
            headingDegrees = heading.asDouble();
            if (!std::isfinite(headingDegrees)) return refuse("\"heading\" must be a finite number");
        }
        const Json::Value& scaleValue = jsonMember(d, "scale");
        if (isNumber(scaleValue)) {
            scale = scaleValue.asDouble();
            // A scale that is finite as a double but overflows float is refused, because the
            // viewport stores floats.
            if (!std::isfinite(*scale) || *scale <= 0 || !std::isfinite(static_cast<float>(*scale)))
                return refuse("\"scale\" must be a positive number");
        }
        // The heading in degrees becomes the map angle in radians; 90 gives about 1.5708.
        setFrame(static_cast<float>(headingDegrees * kPi / 180.0));

        Placement p = box(jsonMember(d, "sphericalMercatorBox"), kMapUnitsPerMercatorMetre, "sphericalMercatorBox");
        if (p == Placement::incomplete) p = box(jsonMember(d, "mapBbox"), 1.0, "mapBbox");
        if (p == Placement::incomplete) {
            p = linkedPoint(jsonMember(d, "screenLinkedPoint"), jsonMember(d, "worldLinkedPoint"));
            // The linked-point placement returns at once. So its scale is never frozen by
            // fixScale, and the tile placement is never tried after it.
            if (p != Placement::incomplete) return p == Placement::complete;
        }
        if (p == Placement::incomplete) {
            const Json::Value& invert = jsonMember(d, "invertYAxis");
            const Json::Value& coords = jsonMember(d, "tileCoords");
            bool rowsFromTop = true;
            // invertYAxis outranks tileCoords. Only a tileCoords of "tms", in any case, counts
            // rows from the bottom.
            if (invert.isBool())
                rowsFromTop = invert.asBool();
            else if (coords.isString())
                rowsFromTop = !equalsIgnoringCase(coords.asString(), "tms");
            p = tile(d, rowsFromTop);
        }
        // An object with no placement at all is still accepted: the frame is set and the scale is
        // left unfixed.
        if (p == Placement::invalid) return false;
        if (p == Placement::complete) fixScale();
        return true;
    }

    bool readArray(const Json::Value& d) {
        const Json::Value& schemeName = d[0u];
        const std::string tileScheme = schemeName.isString() ? schemeName.asString() : std::string();
        // Element 0 sets the row order: "google", "1" or "true", in any case, count rows from the
        // top; anything else counts them from the bottom.
        const bool rowsFromTop = equalsIgnoringCase(tileScheme, "google") || equalsIgnoringCase(tileScheme, "1") ||
                                 equalsIgnoringCase(tileScheme, "true");
        out.scheme = d[1u].isString() ? d[1u].asString() : "day";
        // The array form always reads at 96 dpi and with heading 0; it has no size members.
        out.dpi = 96.0f;
        setFrame(0.0f);
        int64_t numbers[3] = {};
        for (Json::ArrayIndex i = 0; i < 3; ++i) {
            const Json::Value& e = d[i + 2];
            const std::string text = e.isString() ? e.asString() : std::string();
            const char* end = text.data() + text.size();
            // The whole string must be a decimal integer: "", "12 " and "+3" are refused, while
            // "-1" passes here and fails the range check below.
            auto [at, ec] = std::from_chars(text.data(), end, numbers[i]);
            if (text.empty() || ec != std::errc() || at != end)
                return refuse("elements 2 to 4 must be decimal integers written as strings");
        }
        const int64_t zoom = numbers[0], column = numbers[1], row = numbers[2];
        if (zoom < 0 || zoom > kMaxZoom)
            return refuse("the tile's zoom must be an integer from 0 to " + std::to_string(kMaxZoom));
        const int64_t last = (int64_t(1) << zoom) - 1;
        if (column < 0 || column > last || row < 0 || row > last)
            return refuse("the tile's column and row must be integers from 0 to " + std::to_string(last));
        if (tileAt(zoom, column, row, rowsFromTop) != Placement::complete) return false;
        fixScale();
        return true;
    }

    // The view rectangle, its centre and the angles; no placement yet.
    void setFrame(float mapAngle) {
        navcore::Viewport_info& i = v();
        viewport_info_defaults(i);
        i.rect[0] = i.rect[1] = 0;
        i.rect[2] = out.width;
        i.rect[3] = out.height;
        // The reference point is the bitmap's centre in integer halves; a 255-wide bitmap gives
        // 127.
        i.reference_point[0] = out.width / 2;
        i.reference_point[1] = out.height / 2;
        i.map_angle = mapAngle;
    }
};

}  // namespace

bool readViewportDescription(const Json::Value& description, float screenDpi, ViewportDescription& out,
                             std::string* why) {
    // out is reset first, so a refused description leaves the defaults plus whatever reading had
    // set before the refusal.
    out = ViewportDescription();
    Reader reader{out, std::nullopt, {}};
    bool read = false;
    if (description.isNull() || description.isObject())
        read = reader.readObject(description, screenDpi);
    else if (description.isArray() && description.size() >= 5)
        read = reader.readArray(description);
    else
        reader.why = "it must be an object, null or an array of at least five elements";
    // why is written only on failure, and only when the caller passes it.
    if (!read && why) *why = reader.why;
    return read;
}

}  // namespace zozodi
