/*
 * Answers the findNearby API call. It opens the dataset, reads the point and the result limit,
 * then runs a nearest-object search over road and building layers bounded by nearRadius. Only if
 * that search keeps nothing does it run a second one over administrative layers within areaRadius.
 * Kept hits are stable-sorted by their layer's kind weight and written as JSON entries. Hits
 * without a hierarchy object borrow one through a building index filled during the first search,
 * and the reply stops once the limit is reached.
 */
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/hier_address.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/nn_obj_cursor.h"
#include "navcore/store2/object_kinds.h"
#include "zozodi/search/CGeocodingCommands.h"
#include "zozodi/search/CHierarchyMan.h"
#include "zozodi/search/GeocodingReply.h"

namespace zozodi {

using namespace navcore;

// Registers the command under its API name, so the framework can create it from that string.
ZOZODI_REGISTER_CLASS(CFindNearbyCommand, CApiCommand, "zozodi.api.geocoding.findNearby")

namespace {

// One kept hit: the hierarchy object the cursor reported (invalid_obj_id when none), the matching
// path and its distance as compared with the radii.
struct FoundPath {
    obj_id hierObj;
    obj_id pathId;
    double distance;
};

// Builds the value from a begin/end pair, so the length comes from size() and not from a
// terminating zero.
Json::Value jsonText(const String& text) { return Json::Value(text.data(), text.data() + text.size()); }

}  // namespace

bool CFindNearbyCommand::execute(const Json::Value& args, Json::Value& result) {
    // No map is closed for a client while this reads it.
    navcore::Map_readers_guard readers;
    // An empty dataset pointer ends the command with false before anything else is read.
    Shared_ptr<Global_dataset> dataset = geocoding::openDataset(result);
    if (!dataset) return false;
    Map_objects& objects = dataset->objects();
    obj_id language = address_language(*dataset);
    Geo_point position;
    if (!geocoding::readPoint(args, position, result)) return false;
    geocoding::ResultLimit limit;
    if (!limit.read(args, result)) return false;
    Object_kinds kinds = Object_kinds::build(*dataset);

    // Road layers plus any building layer found by name; a name the dataset lacks gives no id and
    // is skipped.
    std::set<obj_id> layers = dataset->find_layers(road_layer_p);
    for (const char* name : building_layer_names)
        if (obj_id layer = dataset->find_layer_by_name(name)) layers.insert(layer);
    Shared_ptr<NN_obj_cursor> cursor = CHierarchyMan::SearchLayersNear(position, layers, {}, nearRadius);
    if (!cursor) {
        CApiCommand::setError(result, "internalError", "NN query failed");
        return false;
    }
    std::vector<FoundPath> found;
    found.reserve(expectedHits);
    // Paths of hierarchy objects' items (houses drawn as buildings) lead to
    // the object they belong to; the nearest object that lists a path wins.
    std::unordered_map<obj_id, obj_id, Obj_id_hash> buildingIndex;
    // The cursor bounds its search by a square, so a path up to the corner
    // may come; the reply keeps to the radius it promises.
    while (cursor->step()) {
        NN_item item = cursor->current_item();
        // Hits past the radius and paths without names are dropped before anything is kept or
        // indexed.
        if (item.distance > nearRadius || objects.get_path(item.path_id).names.empty()) continue;
        obj_id hierObj = cursor->current_id();
        found.push_back({hierObj, item.path_id, item.distance});
        // A hit without a hierarchy object is kept for now; at output it needs a building-index
        // entry or it is dropped.
        if (hierObj == invalid_obj_id) continue;
        // try_emplace keeps the first object seen for a path, so a later object listing the same
        // path does not replace it.
        for (const Map_hier_obj_item& houses : objects.get_hier_obj(hierObj).items)
            for (obj_id path : houses.paths)
                if (path != invalid_obj_id) buildingIndex.try_emplace(path, hierObj);
    }
    // Taken only when the first search kept no path at all. The building index is then empty, so
    // any area hit without a hierarchy object is dropped at output.
    if (found.empty()) {
        std::set<obj_id> areas =
            dataset->find_layers([](std::string_view name, const Layer_record&) { return admin_layer_p(name); });
        cursor = CHierarchyMan::SearchLayersNear(position, areas, {}, areaRadius);
        if (!cursor) {
            CApiCommand::setError(result, "internalError", "NN query failed");
            return false;
        }
        while (cursor->step()) {
            NN_item item = cursor->current_item();
            if (item.distance <= areaRadius && !objects.get_path(item.path_id).names.empty())
                found.push_back({cursor->current_id(), item.path_id, item.distance});
        }
    }
    // A missing weight becomes INT32_MAX + 1 in 64 bits (2147483648), which sorts after every real
    // weight, INT32_MAX included.
    auto weightOf = [&](const FoundPath& f) {
        std::optional<int32_t> weight = kinds.weight(Object_kinds::path_layer(*dataset, f.pathId));
        return weight ? int64_t(*weight) : int64_t(INT32_MAX) + 1;
    };
    // The sort is stable, so hits of equal weight keep the order the cursor gave them; weightOf is
    // recomputed at each comparison.
    std::stable_sort(found.begin(), found.end(),
                     [&](const FoundPath& a, const FoundPath& b) { return weightOf(a) < weightOf(b); });

    // Replaces whatever result held with an empty array; from here on only entries are appended.
    result = Json::Value(Json::arrayValue);
    for (const FoundPath& f : found) {
        const Map_path& path = objects.get_path(f.pathId);
        Json::Value entry;
        geocoding::writePathMembers(entry, *dataset, kinds, path, f.distance);
        obj_id hierObj = f.hierObj;
        Json::Value components(Json::arrayValue);
        String buildingName;
        // A building path: the index gives its owning object, and the building itself becomes the
        // first address component, with its brief and full names when one exists in the address
        // language.
        if (hierObj == invalid_obj_id) {
            auto it = buildingIndex.find(f.pathId);
            if (it == buildingIndex.end()) continue;
            hierObj = it->second;
            Json::Value building;
            building["id"] = Json::UInt64(f.pathId);
            if (const Map_name* name = Global_dataset::find_name(path.names, 0, language, invalid_obj_id)) {
                buildingName = dataset->formatted_name(*name, name_brief);
                building["name"] = jsonText(buildingName);
                building["fullName"] = jsonText(dataset->formatted_name(*name, name_full));
            }
            building["tags"].append("здание");
            building["tags"].append("building");
            components.append(std::move(building));
        }
        std::vector<String> names;
        walk_hier_address(*dataset, hierObj, language, &components, names);
        // The building's brief name goes after the hierarchy line as "<line>, <building>", or
        // stands alone when the line is empty.
        std::string line = formatted_address(names);
        if (!buildingName.empty()) {
            if (!line.empty()) line += ", ";
            line.append(buildingName.data(), buildingName.size());
        }
        if (!components.empty()) entry["address"]["components"] = std::move(components);
        entry["formattedAddress"] = line;
        result.append(std::move(entry));
        // Checked after each append, so the reply never holds more entries than the limit allows.
        if (limit.reached(result.size())) break;
    }
    return true;
}

}  // namespace zozodi
