/*
 * Helpers for the spatial index: a scratch reset that keeps capacity, a stale flag that makes
 * check_bbox_cache rebuild the box cache, one step of growing a geographic box from a path query,
 * and a test for administrative layer names below country level.
 */
#include "navcore/store2/sp_index.h"

#include <algorithm>

#include "navcore/store2/path_query.h"
#include "navcore/store2/store_pager.h"
#include "navcore/text_match.h"

namespace navcore {

// Clears the buffers but keeps their capacity, reserving the minimums only when a buffer is below
// them.
void Sp_index::prepare_scratch() {
    payload_.clear();
    item_offsets_.clear();
    sort_entries_.clear();
    if (payload_.capacity() < min_payload_capacity) payload_.reserve(min_payload_capacity);
    if (item_offsets_.capacity() < min_item_capacity) item_offsets_.reserve(min_item_capacity);
    if (sort_entries_.capacity() < min_item_capacity) sort_entries_.reserve(min_item_capacity);
}

void Sp_index::mark_stale() {
    Unique_lock lock(mutex_);
    stale_ = true;
}

// Takes the query's current minimum item. It stops and marks the query done when there is none or
// when the item's priority exceeds the sink's maximum. The item's box is added once if any list in
// its leaf belongs to one of the item's layers, and the item is cleared whether or not it matched.
bool grow_bbox_step(Path_query& query, Geo_bbox& box, Page_id_set* seen_pages) {
    // The entries' boxes are all this needs: no page is pinned or read.
    Path_query_item* item = query.min_state();
    if (!item || item->priority > query.sink().max_priority()) {
        query.set_done();
        return false;
    }
    Path_leaf leaf;
    if (Path_leaf::decode(item->data, item->dlen, leaf)) {
        for (uint32_t i = 0; i < leaf.count; ++i) {
            int32_t index = leaf.layer_index(i);
            if (index == -1) continue;
            if (!item->layers->count(make_layer_obj_id(uint32_t(index), item->db_slot << 20))) continue;
            if (seen_pages) seen_pages->insert(query.pager().resolve_page_ref(leaf.page_ref, item->db_slot));
            Geo_bbox b = map_rect_to_geo_bbox(item->box.min_x, item->box.min_y, item->box.max_x, item->box.max_y);
            box.min_lon = std::min(box.min_lon, b.min_lon);
            box.min_lat = std::min(box.min_lat, b.min_lat);
            box.max_lon = std::max(box.max_lon, b.max_lon);
            box.max_lat = std::max(box.max_lat, b.max_lat);
            // The box comes from the item, not the list, so one matching list is enough.
            break;
        }
    }
    item->clear();
    return true;
}

// Case-insensitive: any name under "admin:" except "admin:country" itself.
bool admin_below_country_p(std::string_view layer_name) {
    return wildcard_match_nocase(layer_name, "admin:*") && !wildcard_match_nocase(layer_name, "admin:country");
}

}  // namespace navcore
