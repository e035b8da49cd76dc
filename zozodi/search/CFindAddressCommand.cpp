#include <vector>

#include "navcore/store2/global_dataset.h"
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
    Shared_ptr<Global_dataset> dataset = geocoding::openDataset(result);
    if (!dataset) return false;
    const Json::Value& query = geocoding::member(args, "query");
    if (!query.isString()) {
        CApiCommand::setError(result, "invalidArguments", "<query> must be specified");
        return false;
    }
    geocoding::ResultLimit limit;
    if (!limit.read(args, result)) return false;
    Object_kinds kinds = Object_kinds::build(*dataset);
    std::optional<Geo_point> position = geocoding::currentPosition();

    Shared_ptr<Hier_query_result> search = CHierarchyMan::Search(CString(query.asCString()), invalid_obj_id);
    Shared_ptr<Name_cursor> cursor = search ? search->item_cursor() : Shared_ptr<Name_cursor>();
    if (!cursor) return true;
    while (cursor->step()) {
        Hier_search_record record = cursor->current_item();
        // The cursor's names live in the dataset's name cache while the
        // search result does.
        const Map_hier_name* name = dataset->hier_names().find(cursor->current_id());
        if (!name) continue;
        std::unordered_set<obj_id, Obj_id_hash> found = objects_of_name(record, *name, invalid_obj_id);
        std::vector<obj_id> objects(found.begin(), found.end());
        if (appendAddressMatches(*dataset, kinds, objects, record, position, limit, result)) break;
    }
    return true;
}

}  // namespace zozodi
