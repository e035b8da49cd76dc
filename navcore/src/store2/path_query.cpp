/*
 * Runs one R-tree overlap search per database slot and merges the results by priority. Each
 * Query_state owns its own tree handle and cursor for one slot. It fetches one item at a time and
 * decodes the rectangle key into a map box and a priority taken from the sink. min_state returns,
 * among all states' current items, the one with the lowest priority. allowed_page accepts a leaf
 * when any of its layer indexes names a requested layer, and resolves the leaf's page reference.
 */
#include "navcore/store2/path_query.h"

#include <cmath>
#include <cstring>

#include "navcore/assert.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/db_indexes.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

double load_double(const uint8_t* p) {
    // The low word comes first: the key stores each double as 8 little-endian bytes.
    uint64_t bits = uint64_t(load_u32le(p)) | uint64_t(load_u32le(p + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Truncation toward zero; values a 32-bit coordinate cannot hold (and NaN
// from a damaged key) are clamped instead of being undefined.
int32_t to_coordinate(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return int32_t(d);
}

}  // namespace

const Gist_query& Spatial_query::make_query() {
    query_ = Rt_query(Rt_query::overlap, Rt_query::rect_argument,
                      Key_buffer::rect({double(x0_), double(x1_), double(y0_), double(y1_)}));
    return query_;
}

bool Path_leaf::decode(const uint8_t* data, uint32_t dlen, Path_leaf& leaf) {
    // A leaf starts with an 8-byte header: the page reference, then the entry count.
    if (dlen < 8) return false;
    leaf.page_ref = load_u32le(data);
    leaf.count = load_u32le(data + 4);
    // Dividing instead of multiplying keeps a huge count from wrapping around and passing the
    // check.
    if (leaf.count > (dlen - 8) / entry_size) {
        platform::log_printf("Path_query: leaf of %u entries in %u bytes skipped", leaf.count, dlen);
        return false;
    }
    leaf.entries = data + 8;
    return true;
}

int32_t Path_leaf::layer_index(uint32_t i) const { return int32_t(load_u32le(entries + i * entry_size)); }

Path_query::Query_state::Query_state(Global_dataset& dataset, uint32_t db_slot, Query_sink& sink,
                                     const std::set<obj_id>& layers)
    : db_slot_(db_slot), sink_(&sink), tree_(&dataset.pager()) {
    item_.db_slot = db_slot;
    Shared_ptr<Db_indexes> indexes = dataset.db_indexes(db_slot);
    // Requested layers are converted to this database's own ids, the same form allowed_page builds
    // from leaf indexes.
    for (obj_id layer : layers) layers_.insert(dataset.to_db_id(layer, db_slot));
    // A handle of this state's own over the database's R-tree: its pins are
    // this search's alone.
    tree_.open("", Store2_pager::default_rtree_root_page_index, indexes->rtree_.ext());
    tree_.set_db(db_slot);
    const Gist_query& query = sink.make_query();
    if (tree_.fetch_init(cursor_, query, 0, 0) != RCOK)
        navcore_assertion_failed("index.fetch_init(cursor, &query, 0, 0) == RCOK", __FILE__, __LINE__);
}

Path_query::Query_state::~Query_state() {
    tree_.unpin_pages();
    item_.clear();
    cursor_.close();
}

Path_query_item* Path_query::Query_state::current_item() {
    // A fetched item stays current until it is emptied, so repeated calls return the same item
    // without moving the cursor.
    if (item_.empty() && !eof_) {
        tree_.set_db(db_slot_);
        if (tree_.fetch_buf(cursor_, item_.key, item_.klen, item_.data, item_.dlen, eof_) != RCOK)
            navcore_assertion_failed(
                "index.fetch_buf(cursor, &item.key, item.klen, &item.data, item.dlen, eof) == RCOK", __FILE__,
                __LINE__);
        if (!eof_) decode_item();
    }
    // Returns null once the tree is exhausted.
    return !item_.empty() && !eof_ ? &item_ : nullptr;
}

void Path_query::Query_state::decode_item() {
    // A key shorter than four doubles cannot hold a rectangle.
    if (item_.klen < 32) {
        // Not a rectangle key: an item that covers nothing.
        item_.box = Map_rect::empty_box();
    } else {
        item_.box.min_x = to_coordinate(load_double(item_.key));
        item_.box.max_x = to_coordinate(load_double(item_.key + 8));
        item_.box.min_y = to_coordinate(load_double(item_.key + 16));
        item_.box.max_y = to_coordinate(load_double(item_.key + 24));
    }
    // The priority is computed once per item, from its decoded box.
    item_.priority = sink_->priority(item_.box);
    item_.layers = &layers_;
}

Path_query::Path_query(Global_dataset& dataset, bool trace, Query_sink& sink, const std::set<uint32_t>& db_slots,
                       const std::set<obj_id>& layers)
    : trace_(trace), sink_(&sink), pager_(&dataset.pager()) {
    states_.reserve(db_slots.size());
    for (uint32_t db : db_slots) states_.emplace_back(new Query_state(dataset, db, sink, layers));
}

Path_query_item* Path_query::min_state() {
    Path_query_item* best = nullptr;
    for (Shared_ptr<Query_state>& state : states_) {
        Path_query_item* item = state->current_item();
        // A strict comparison keeps the earlier state on ties; states follow the ascending order
        // of the slot set.
        if (item && (!best || item->priority < best->priority)) best = item;
    }
    return best;
}

bool Path_query::allowed_page(const Path_query_item& item, const Path_leaf& leaf, Page_id& page) const {
    for (uint32_t i = 0; i < leaf.count; ++i) {
        int32_t index = leaf.layer_index(i);
        // Index -1 marks an entry with no layer. Other indexes become layer ids with the database
        // slot placed from bit 20 upward.
        obj_id layer = index == -1 ? invalid_obj_id : make_layer_obj_id(uint32_t(index), item.db_slot << 20);
        if (!item.layers->count(layer)) continue;
        // The first matching entry is enough; the page is the same for the whole leaf.
        page = pager_->resolve_page_ref(leaf.page_ref, item.db_slot);
        return true;
    }
    return false;
}

std::set<uint32_t> open_db_slots(Store2_pager& pager) {
    // Copies into an ordered set, so callers see the slots in ascending order.
    std::unordered_set<uint32_t> open = pager.opened_dbs();
    return std::set<uint32_t>(open.begin(), open.end());
}

}  // namespace navcore
