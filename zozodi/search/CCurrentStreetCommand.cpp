/*
 * Answers the currentStreet API call. It asks the navigation fix for the last named edge within
 * maxAge and describes that edge: unless onlyFormattedAddress is true, it writes path members with
 * the distance from the current position, then the address components and formatted address walked
 * up from the edge's street link. The reply is cached per edge and flag under m_cacheLock, so
 * repeated calls on the same edge return the stored JSON without walking the hierarchy again.
 */
#include <cmath>
#include <optional>
#include <vector>

#include "navcore/env.h"
#include "navcore/route_nav_fix.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/hier_address.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/object_kinds.h"
#include "navcore/store2/path_geometry.h"
#include "zozodi/search/CGeocodingCommands.h"
#include "zozodi/search/GeocodingReply.h"

namespace zozodi {

using namespace navcore;

ZOZODI_REGISTER_CLASS(CCurrentStreetCommand, CApiCommand, "zozodi.api.geocoding.currentStreet")

bool CCurrentStreetCommand::execute(const Json::Value& args, Json::Value& result) {
    // No map is closed for a client while this reads it.
    navcore::Map_readers_guard readers;
    Shared_ptr<Global_dataset> dataset = geocoding::openDataset(result);
    if (!dataset) return false;
    Map_objects& objects = dataset->objects();
    obj_id language = address_language(*dataset);
    const Json::Value& maxAgeArg = geocoding::member(args, "maxAge");
    // A missing or non-numeric maxAge takes defaultMaxAge; only a number the caller gave is
    // checked for being finite.
    double maxAge = maxAgeArg.isNumeric() ? maxAgeArg.asDouble() : defaultMaxAge;
    if (!std::isfinite(maxAge)) {
        CApiCommand::setError(result, "invalidArguments", "maxAge must be a finite number");
        return false;
    }
    const Json::Value& onlyArg = geocoding::member(args, "onlyFormattedAddress");
    bool onlyFormatted = onlyArg.isBool() && onlyArg.asBool();
    std::optional<Geo_point> position;
    if (!onlyFormatted) position = geocoding::currentPosition();
    Object_kinds kinds = Object_kinds::build(*dataset);

    Shared_ptr<Route_nav_fix> navFix = Env_ref::get().nav_fix;
    obj_id edge = navFix ? navFix->find_last_named_edge(maxAge, objects) : invalid_obj_id;
    // Having no fix, or no named edge in time, is not an error: the reply stays without address
    // members, and nothing is cached.
    if (edge == invalid_obj_id) return true;

    std::lock_guard<std::mutex> lock(m_cacheLock);
    // The flag is part of the key because a full reply carries path members that the short form
    // lacks.
    if (edge == m_cachedEdge && onlyFormatted == m_cachedOnlyFormatted) {
        result = m_cachedReply;
        return true;
    }
    const Map_path& path = objects.get_path(edge);
    if (!onlyFormatted) {
        // Without a position the distance reads 0; a damaged path with no
        // point to measure to gets none rather than failing the reply.
        std::optional<double> distance = 0.0;
        if (position) distance = path.has_nearest_point() ? std::optional<double>(distance_to_path(path, *position)) : std::nullopt;
        geocoding::writePathMembers(result, *dataset, kinds, path, distance);
    }
    // When both hierarchy links are set, the second one wins.
    obj_id street = path.second_hier_link != invalid_obj_id ? path.second_hier_link : path.first_hier_link;
    if (street == invalid_obj_id) return true;
    Json::Value components(Json::arrayValue);
    std::vector<String> names;
    walk_hier_address(*dataset, street, language, onlyFormatted ? nullptr : &components, names);
    if (!components.empty()) result["address"]["components"] = std::move(components);
    result["formattedAddress"] = formatted_address(names);
    // Only a reply that reached the address is stored, so a path without a street link is looked
    // up again on every call.
    m_cachedEdge = edge;
    m_cachedOnlyFormatted = onlyFormatted;
    m_cachedReply = result;
    return true;
}

}  // namespace zozodi
