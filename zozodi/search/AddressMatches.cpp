/*
 * Turns the hierarchy objects an address search matched into JSON reply entries, and judges how
 * fully a search record matches a name. For each object the entry gets its id, its hierarchy
 * address, the record's full-match flag, and either its box and first-path fields or, when the
 * record carries house numbers, one copy per recorded house with that house prepended to the
 * address components and its own id, box and path. Appending stops early once the result limit
 * reports reached. namedInFull walks a name's code points and checks that a word-part match starts
 * at every word.
 */
#include "zozodi/search/AddressMatches.h"

#include <utf8.h>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_address.h"
#include "navcore/store2/house_number.h"
#include "navcore/store2/keyword_index.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/object_kinds.h"
#include "navcore/store2/path_geometry.h"
#include "zozodi/base/CString.h"
#include "zozodi/search/GeocodingReply.h"

namespace zozodi {

using namespace navcore;

namespace {

// "distance" (with a position and a path that has a point to measure to),
// "layer" and "type" of an object's first path; nothing when it lists none.
void writeFirstPath(Json::Value& entry, const Global_dataset& dataset, const Object_kinds& kinds,
                    const std::vector<obj_id>& paths, std::optional<Geo_point> position) {
    // An object with no path, or whose first path is the invalid id, gets none of the three
    // fields.
    if (paths.empty() || paths.front() == invalid_obj_id) return;
    const Map_path& path = dataset.objects().get_path(paths.front());
    // A damaged path with no point to measure to gets no distance rather
    // than failing the whole reply.
    if (position && path.has_nearest_point()) entry["distance"] = distance_to_path(path, *position);
    // A layer id of zero gets an empty layer name; its kind is still looked up.
    obj_id layer = Object_kinds::path_layer(dataset, path.id);
    String name = layer ? dataset.layer_name(layer) : String();
    // Built from a begin and end pointer, so the value keeps exactly the name's bytes by length.
    entry["layer"] = Json::Value(name.data(), name.data() + name.size());
    entry["type"] = kinds.kind(layer);
}

}  // namespace

bool fullMatch(const Hier_search_record& record) {
    for (const Match_part& part : record.parts)
        if ((part.kind & match_exact) && (part.kind & match_word_part)) return true;
    return false;
}

bool namedInFull(const Hier_search_record& record, std::string_view name) {
    bool inWord = false;
    // Each word's first code point must sit at the byte offset of some word-part match: in "Alte
    // Landstrasse" with one word match at offset 5, the word at offset 0 is uncovered and the
    // result is false.
    for (auto it = name.begin(); it != name.end();) {
        const auto at = it;
        // utf8::next decodes one code point and moves the iterator past it, so a multi-byte letter
        // is one step and offsets count bytes.
        const bool separator = is_name_separator(utf8::next(it, name.end()));
        if (!separator && !inWord) {
            const uint32_t offset = uint32_t(at - name.begin());
            bool covered = false;
            for (const Match_part& part : record.parts)
                covered = covered || ((part.kind & match_word_part) && part.offset == offset);
            if (!covered) return false;
        }
        inWord = !separator;
    }
    // An empty name, or one made only of separators, has no word to miss, so it counts as named in
    // full.
    return true;
}

bool appendAddressMatches(const Global_dataset& dataset, const Object_kinds& kinds, const std::vector<obj_id>& objects,
                          const Hier_search_record& record, std::optional<Geo_point> position,
                          const geocoding::ResultLimit& limit, Json::Value& reply) {
    Map_objects& cache = dataset.objects();
    for (obj_id h : objects) {
        const Map_hier_obj& object = cache.get_hier_obj(h);
        Json::Value entry;
        entry["id"] = Json::UInt64(h);
        int32_t count = 0;
        // hier_address_json sets count; below one the entry gets no address or formatted address.
        Shared_ptr<Json::Value> address = hier_address_json(dataset, h, count);
        if (count >= 1) {
            entry["address"] = (*address)["address"];
            entry["formattedAddress"] = (*address)["formattedAddress"];
        }
        // The flag comes from the record alone, so every entry of this record carries the same
        // value.
        entry["hasFullMatch"] = fullMatch(record);

        if (!record.house_numbers.empty()) {
            // When the record has house numbers but none for this object, the object adds no entry
            // at all.
            auto [first, last] = record.house_numbers.equal_range(h);
            for (auto it = first; it != last; ++it) {
                // An index the object does not have (a record from another
                // map version) names no house.
                if (it->second >= object.items.size()) continue;
                const Map_hier_obj_item& item = object.items[it->second];
                // Each house starts from a copy of the object's entry and then has its address,
                // id, box and flag overwritten.
                Json::Value house = entry;
                // An entry without a formatted address gives ", " followed by the house name.
                house["formattedAddress"] = entry.get("formattedAddress", "").asString() + ", " + item.name.c_str();
                Json::Value component;
                component["name"] = item.name.c_str();
                component["fullName"] = item.name.c_str();
                component["tags"].append("здание");
                component["tags"].append("building");
                component["id"] = Json::UInt64(item.id);
                Json::Value components(Json::arrayValue);
                components.append(std::move(component));
                const Json::Value& entryRead = entry;  // reads without adding members
                // The house component comes first and the object's components follow in their
                // order; an entry without an address gives the house alone.
                for (const Json::Value& c : entryRead["address"]["components"]) components.append(c);
                house["address"]["components"] = std::move(components);
                house["id"] = Json::UInt64(item.id);
                house["bbox"] = geocoding::bboxJson(item.bbox(cache));
                writeFirstPath(house, dataset, kinds, item.paths, position);
                // The same house however it is written ("11 корп. 1", "11к1").
                house["hasFullMatch"] = entry["hasFullMatch"].asBool() &&
                                        normalize_house_number(std::string_view(item.name)) == record.house_keyword;
                reply.append(std::move(house));
            }
        } else {
            entry["bbox"] = geocoding::bboxJson(object.box);
            writeFirstPath(entry, dataset, kinds, object.paths, position);
            reply.append(std::move(entry));
        }
        // The limit is checked only once all of an object's entries are appended, never between
        // its houses.
        if (limit.reached(reply.size())) return true;
    }
    // False when every object was appended without the limit reporting reached, including when
    // objects is empty.
    return false;
}

}  // namespace zozodi
