#include "zozodi/search/CGeocodingCommands.h"

#include <cstdint>
#include <vector>

#include "navcore/store2/enclosing_regions.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/object_kinds.h"
#include "zozodi/search/GeocodingReply.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CFindEnclosingRegionsCommand, CApiCommand, "zozodi.api.geocoding.findEnclosingRegions")

bool CFindEnclosingRegionsCommand::execute(const Json::Value& args, Json::Value& result) {
    // No map is closed for a client while this reads it.
    navcore::Map_readers_guard readers;
    navcore::Shared_ptr<navcore::Global_dataset> dataset = geocoding::openDataset(result);
    if (!dataset) return false;
    navcore::Geo_point position;
    // The same argument rules as the other geocoding commands: the "point"
    // argument, else the running position provider's last fix.
    if (!geocoding::readPoint(args, position, result)) return false;
    geocoding::ResultLimit limit;
    if (!limit.read(args, result)) return false;
    // Beyond what the engine counts is no limit in practice.
    uint32_t maxCount = limit.count() > UINT32_MAX ? 0 : uint32_t(limit.count());
    navcore::Object_kinds kinds = navcore::Object_kinds::build(*dataset);
    std::vector<navcore::Region_entry> regions = navcore::find_enclosing_regions(*dataset, position, maxCount);
    result = Json::Value(Json::arrayValue);
    for (const navcore::Region_entry& region : regions) {
        if (!region.address || !region.address->isObject()) continue;
        Json::Value entry = *region.address;
        geocoding::writePathMembers(entry, *dataset, kinds, dataset->objects().get_path(region.path),
                                    region.distance);
        result.append(entry);
        if (limit.reached(result.size())) break;
    }
    return true;
}

}  // namespace zozodi
