/*
 * Helpers shared by the geocoding commands. The argument readers either fill their output or write
 * an error into `result` through CApiCommand::setError and return false or null, so a command can
 * stop at the first failure. member() is the single lookup the readers use, and the angle helpers
 * convert between the JSON's degrees and Geo_point's radians in single precision.
 */
#include "zozodi/search/GeocodingReply.h"

#include <cmath>

#include "navcore/env.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/object_kinds.h"
#include "zozodi/api/CApiCommand.h"
#include "zozodi/location/CLocationManager.h"

namespace zozodi::geocoding {

using namespace navcore;

Shared_ptr<Global_dataset> openDataset(Json::Value& result) {
    Shared_ptr<Global_dataset> dataset = Env_ref::get().dataset;
    // A dataset alone is not enough; map_is_open() must hold as well.
    if (!dataset || !map_is_open()) {
        CApiCommand::setError(result, "internalError", "No map is currently opened");
        return Shared_ptr<Global_dataset>();
    }
    return dataset;
}

const Json::Value& member(const Json::Value& args, const char* key) {
    // A static null lets a missing member be returned by reference; it lives until the program
    // exits.
    static const Json::Value null;
    if (!args.isObject()) return null;
    // The key is passed as a begin and end pointer range, and a null result means the member is
    // absent.
    const Json::Value* value = args.find(key, key + std::char_traits<char>::length(key));
    return value ? *value : null;
}

// The float casts keep both conversions in single precision, so 180 degrees becomes float pi
// rather than double pi.
double toRadians(double degrees) { return double(float(degrees) * 0.017453292f); }
double toDegrees(double radians) { return double(float(radians) * 57.29578f); }

bool ResultLimit::read(const Json::Value& args, Json::Value& result) {
    // The limit is reset first, so an absent or refused value never keeps a limit from an earlier
    // call.
    m_limit = 0;
    const Json::Value& value = member(args, "maxResults");
    // A missing, string or bool maxResults means no limit and no error.
    if (!value.isNumeric()) return true;
    // For example, 7 gives 7; -2 (an Int64 that is not a UInt64) gives 0; 3.7 gives 3; 0.5 gives
    // 0; and 2e19 gives UINT64_MAX.
    double number = value.asDouble();
    if (!std::isfinite(number)) {
        CApiCommand::setError(result, "invalidArguments", "maxResults must be a finite number");
        return false;
    }
    // Integers are taken whole; reals are cut, and anything beyond the
    // largest count is no limit in practice.
    if (value.isUInt64())
        m_limit = value.asUInt64();
    else if (value.isInt64())
        m_limit = 0;
    else if (number >= 1.8e19)
        m_limit = UINT64_MAX;
    else
        m_limit = number >= 1 ? uint64_t(number) : 0;
    return true;
}

std::optional<Geo_point> currentPosition() {
    CLocationManager& manager = CLocationManager::instance();
    // Without a running manager, no fix is read at all.
    if (!manager.isRunning()) return std::nullopt;
    CLocationFix fix = manager.currentFix();
    return Geo_point{fix.longitude, fix.latitude};
}

bool readPoint(const Json::Value& args, Geo_point& position, Json::Value& result) {
    const Json::Value& point = member(args, "point");
    // A "point" that is absent or not an object falls back to the current position, and only when
    // that also fails is it an error.
    if (!point.isObject()) {
        if (std::optional<Geo_point> current = currentPosition()) {
            position = *current;
            return true;
        }
        CApiCommand::setError(result, "invalidArguments",
                              "either point argument must be specified or GPS data must be available");
        return false;
    }
    const Json::Value& lat = member(point, "lat");
    const Json::Value& lon = member(point, "lon");
    // The checks run left to right, so asDouble is only called on numbers. A non-finite value
    // fails before the range tests, which NaN would pass because every comparison with NaN is
    // false.
    if (!lat.isNumeric() || !lon.isNumeric() || !std::isfinite(lat.asDouble()) || !std::isfinite(lon.asDouble()) ||
        std::fabs(lon.asDouble()) > 180 || std::fabs(lat.asDouble()) > maxLatitude) {
        CApiCommand::setError(result, "invalidArguments", "invalid point argument format");
        return false;
    }
    // Geo_point takes longitude first, in radians.
    position = Geo_point{toRadians(lon.asDouble()), toRadians(lat.asDouble())};
    return true;
}

Json::Value bboxJson(const Map_rect& box) {
    // The map rectangle becomes a geographic box in radians, and each edge is written back in
    // degrees.
    Geo_bbox geo = map_rect_to_geo_bbox(box.min_x, box.min_y, box.max_x, box.max_y);
    Json::Value out;
    out["lon1"] = toDegrees(geo.min_lon);
    out["lat1"] = toDegrees(geo.min_lat);
    out["lon2"] = toDegrees(geo.max_lon);
    out["lat2"] = toDegrees(geo.max_lat);
    return out;
}

void writePathMembers(Json::Value& out, const Global_dataset& dataset, const Object_kinds& kinds,
                      const Map_path& path, std::optional<double> distance) {
    out["id"] = Json::UInt64(path.id);
    // With no distance given, the member is left out entirely rather than written as null.
    if (distance) out["distance"] = *distance;
    out["bbox"] = bboxJson(path.box);
    obj_id layer = Object_kinds::path_layer(dataset, path.id);
    // A path of a layer the dataset does not list (a damaged database)
    // still gets a reply, with an empty layer name.
    String name = layer ? dataset.layer_name(layer) : String();
    // The name is copied by its size, so it need not be null-terminated.
    out["layer"] = Json::Value(name.data(), name.data() + name.size());
    // kind() is asked for the layer even when it is 0.
    out["type"] = kinds.kind(layer);
}

}  // namespace zozodi::geocoding
