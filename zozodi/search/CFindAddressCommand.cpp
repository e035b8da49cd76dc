#include <algorithm>
#include <numeric>
#include <vector>

#include <utf8.h>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/hier_query_result.h"
#include "navcore/store2/object_kinds.h"
#include "zozodi/search/AddressMatches.h"
#include "zozodi/search/CGeocodingCommands.h"
#include "zozodi/search/CHierarchyMan.h"
#include "zozodi/search/GeocodingReply.h"

namespace zozodi {

using namespace navcore;

ZOZODI_REGISTER_CLASS(CFindAddressCommand, CApiCommand, "zozodi.api.geocoding.findAddress")

bool CFindAddressCommand::execute(const Json::Value& args, Json::Value& result) {
    // No map is closed for a client while this reads it.
    navcore::Map_readers_guard readers;
    Shared_ptr<Global_dataset> dataset = geocoding::openDataset(result);
    if (!dataset) return false;
    const Json::Value& query = geocoding::member(args, "query");
    if (!query.isString()) {
        CApiCommand::setError(result, "invalidArguments", "<query> must be specified");
        return false;
    }
    // The search would stop at a NUL or mistake the bytes of broken UTF-8.
    const char* begin = nullptr;
    const char* end = nullptr;
    query.getString(&begin, &end);
    if (std::find(begin, end, '\0') != end || !utf8::is_valid(begin, end)) {
        CApiCommand::setError(result, "invalidArguments", "<query> must be UTF-8 text without NUL characters");
        return false;
    }
    geocoding::ResultLimit limit;
    if (!limit.read(args, result)) return false;
    Object_kinds kinds = Object_kinds::build(*dataset);
    std::optional<Geo_point> position = geocoding::currentPosition();

    Shared_ptr<Hier_query_result> search =
        CHierarchyMan::Search(CString::fromBytes(std::string_view(begin, size_t(end - begin))), invalid_obj_id);
    Shared_ptr<Name_cursor> cursor = search ? search->item_cursor() : Shared_ptr<Name_cursor>();
    if (!cursor) return true;
    // The exact house, then the street named in full, then a house before
    // a street whose name merely holds the number ("2-я Парковая улица 2"),
    // come first; otherwise the cursor's order stands. Once the limit is filled with entries that
    // nothing can come before, the rest need not be looked at.
    Json::Value entries(Json::arrayValue);
    std::vector<int> ranks;
    size_t best = 0;
    const geocoding::ResultLimit unlimited;
    while (cursor->step()) {
        Hier_search_record record = cursor->current_item();
        // The cursor's names live in the dataset's name cache while the
        // search result does.
        const Map_hier_name* name = dataset->hier_names().find(cursor->current_id());
        if (!name) continue;
        std::unordered_set<obj_id, Obj_id_hash> found = objects_of_name(record, *name, invalid_obj_id);
        std::vector<obj_id> objects(found.begin(), found.end());
        const Json::ArrayIndex before = entries.size();
        appendAddressMatches(*dataset, kinds, objects, record, position, unlimited, entries);
        const bool whole = namedInFull(record, std::string_view(name->display_name));
        const bool house = !record.house_numbers.empty();
        for (Json::ArrayIndex i = before; i < entries.size(); ++i) {
            const int rank = (entries[i]["hasFullMatch"].asBool() ? 0 : 4) + (whole ? 0 : 2) + (house ? 0 : 1);
            ranks.push_back(rank);
            best += rank == 0;
        }
        if (limit.reached(best)) break;
    }
    std::vector<Json::ArrayIndex> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](Json::ArrayIndex a, Json::ArrayIndex b) { return ranks[a] < ranks[b]; });
    for (Json::ArrayIndex i : order) {
        if (limit.reached(result.size())) break;
        result.append(std::move(entries[i]));
    }
    return true;
}

}  // namespace zozodi
