#include "zozodi/search/CGeocodingCommands.h"

#include <cmath>

#include "navcore/env.h"
#include "navcore/store2/enclosing_regions.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/object_kinds.h"
#include "zozodi/search/GeocodingReply.h"

namespace zozodi {
namespace {

// Degrees and radians are converted in single precision, as replies have
// always carried them.
double toDegrees(double radians) { return double(float(radians) * 57.29578f); }

// 0 means no limit: absent, not a number, zero or negative.
uint32_t maxResults(const Json::Value& args) {
    if (!args.isObject() || !args["maxResults"].isNumeric()) return 0;
    double v = args["maxResults"].asDouble();
    if (!(v >= 1)) return 0;
    return v >= 4294967295.0 ? 0 : uint32_t(v);
}

bool mapOpen(Json::Value& result) {
    if (!navcore::Env_ref::get().dataset || !navcore::map_is_open()) {
        CApiCommand::setError(result, "internalError", "No map is currently opened");
        return false;
    }
    return true;
}

Json::Value bboxJson(const navcore::Map_rect& r) {
    navcore::Geo_bbox box = navcore::map_rect_to_geo_bbox(r.min_x, r.min_y, r.max_x, r.max_y);
    Json::Value out;
    out["lon1"] = toDegrees(box.min_lon);
    out["lat1"] = toDegrees(box.min_lat);
    out["lon2"] = toDegrees(box.max_lon);
    out["lat2"] = toDegrees(box.max_lat);
    return out;
}

}  // namespace

ZOZODI_REGISTER_CLASS(CFindEnclosingRegionsCommand, CApiCommand, "zozodi.api.geocoding.findEnclosingRegions")

bool CFindEnclosingRegionsCommand::execute(const Json::Value& args, Json::Value& result) {
    if (!mapOpen(result)) return false;
    navcore::Geo_point position;
    // The same position rules as the other geocoding commands: the "point"
    // argument, else the running position provider's last fix.
    if (!geocoding::readPoint(args, position, result)) return false;
    uint32_t limit = maxResults(args);
    navcore::Global_dataset& dataset = *navcore::Env_ref::get().dataset;
    navcore::Object_kinds kinds = navcore::Object_kinds::build(dataset);
    std::vector<navcore::Region_entry> regions = navcore::find_enclosing_regions(dataset, position, limit);
    result = Json::Value(Json::arrayValue);
    for (const navcore::Region_entry& region : regions) {
        if (!region.address || !region.address->isObject()) continue;
        Json::Value entry = *region.address;
        const navcore::Map_path& path = dataset.objects().get_path(region.path);
        navcore::obj_id layer = dataset.to_global_id(
            navcore::make_layer_obj_id(navcore::obj_item_index(region.path), navcore::obj_db_slot(region.path) << 20));
        entry["id"] = Json::UInt64(region.path);
        entry["distance"] = region.distance;
        entry["bbox"] = bboxJson(path.box);
        entry["layer"] = layer ? dataset.layer_name(layer).c_str() : "";
        entry["type"] = kinds.kind(layer);
        result.append(entry);
        if (limit != 0 && result.size() >= limit) break;
    }
    return true;
}

}  // namespace zozodi
