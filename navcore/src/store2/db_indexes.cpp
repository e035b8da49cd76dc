/*
 * Opens the four GiST trees of one database slot in the pager, an R-tree and three B-trees, at
 * their fixed root pages, and reads the slot's routing graph descriptor. It keeps the dataset page
 * pinned for the whole lifetime of the object. The constructor pins that page before it opens any
 * tree, so a failed open unpins the trees and the page before it rethrows. The destructor unpins
 * the page only while the slot is still open, then unpins the trees. The parent keyword tree is
 * opened only when its root page is tagged as a tree node.
 */
#include "navcore/store2/db_indexes.h"

#include "navcore/assert.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/gist/rt_ext.h"
#include "navcore/store2/store_pager.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace navcore {
namespace {

// An open that fails raises the tree's own text.
void check_open(bool ok, const char* text) {
    // __FILE__ and __LINE__ always point here, so the text passed in is the only thing that tells
    // which open failed.
    if (!ok) navcore_assertion_failed(text, __FILE__, __LINE__);
}

// Returns the descriptor only when metadata exists and reads as present. A malformed descriptor is
// logged; it then yields nullopt, as absent metadata or an absent descriptor do.
std::optional<Routing_graph_descriptor> read_graph(Store2_pager& pager, uint32_t db_slot) {
    Shared_ptr<Json::Value> metadata = pager.metadata(db_slot);
    Routing_graph_descriptor graph;
    std::string error;
    if (!metadata) return std::nullopt;
    switch (read_routing_graph_descriptor(*metadata, graph, error)) {
    case Graph_descriptor_status::present: return graph;
    case Graph_descriptor_status::malformed:
        platform::log_printf("Db_indexes: database %u has no routing graph: its descriptor is malformed (%s)", db_slot,
                             error.c_str());
        return std::nullopt;
    case Graph_descriptor_status::absent: break;
    }
    return std::nullopt;
}

}  // namespace

Db_indexes::Db_indexes(Store2_pager& pager, uint32_t db_slot)
    : rtree_(&pager),
      keyword_btree_(&pager),
      parent_keyword_btree_(&pager),
      source_id_map_btree_(&pager),
      pager_(pager),
      db_slot_(db_slot),
      dataset_page_(make_page_id(db_slot, dataset_page_index)) {
    // A database without a usable graph keeps routing_graph_ empty and still opens.
    routing_graph_ = read_graph(pager_, db_slot_);
    // From here on, every exit by exception must undo this pin, which the catch block does.
    dataset_page_data_ = pager_.pin_page(dataset_page_);
    try {
        for (Gist_index* tree : {&rtree_, &keyword_btree_, &parent_keyword_btree_, &source_id_map_btree_})
            tree->set_db(db_slot_);
        check_open(rtree_.open("", Store2_pager::default_rtree_root_page_index, &rt_rect_ext) == RCOK,
                   "rtree_.open(\"\", Store2_pager::default_rtree_root_page_index, &rt_rect_ext) == RCOK");
        check_open(keyword_btree_.open("", Store2_pager::default_keyword_btree_root_page_index, &bt_str_ext) == RCOK,
                   "keyword_btree_.open(\"\", Store2_pager::default_keyword_btree_root_page_index, &bt_str_ext) == "
                   "RCOK");
        // The short-circuit skips the open when the root page is not a tree node, so a database
        // without this tree still opens, with the tree left unopened.
        check_open(!parent_keyword_btree_available() ||
                       parent_keyword_btree_.open("", Store2_pager::default_parent_keyword_btree_root_page_index,
                                                  &bt_str_ext) == RCOK,
                   "!parent_keyword_btree_available() || "
                   "parent_keyword_btree_.open(\"\", Store2_pager::default_parent_keyword_btree_root_page_index, "
                   "&bt_str_ext) == RCOK");
        check_open(source_id_map_btree_.open("", Store2_pager::default_source_id_map_btree_root_page_index,
                                             &bt_int64_ext) == RCOK,
                   "source_id_map_btree_.open(\"\", Store2_pager::default_source_id_map_btree_root_page_index, "
                   "&bt_int64_ext) == RCOK");
    } catch (...) {
        // This also unpins pages held by trees that opened before the one that failed.
        close_trees();
        // The destructor does not run for an object whose constructor threw, so the pin taken
        // above is released here.
        pager_.unpin_page(dataset_page_, false, uint32_t(platform::tick_count_ms()));
        throw;
    }
}

Db_indexes::~Db_indexes() {
    // A database closed before its record went has dropped its pins.
    if (pager_.is_opened(db_slot_)) pager_.unpin_page(dataset_page_, false, uint32_t(platform::tick_count_ms()));
    close_trees();
}

void Db_indexes::close_trees() {
    // Searches run on handles of their own; these hold pins only if a
    // caller searched on them directly.
    for (Gist_index* tree : {&source_id_map_btree_, &parent_keyword_btree_, &keyword_btree_, &rtree_})
        tree->unpin_pages();
}

// Pins the root page only long enough to read its tag and unpins it before returning, so the check
// leaves no pin behind.
bool Db_indexes::parent_keyword_btree_available() {
    Page_id page = make_page_id(db_slot_, Store2_pager::default_parent_keyword_btree_root_page_index);
    const uint8_t* data = pager_.pin_page(page);
    bool node = Store2_page(data).tag() == Store2_page::tag_tree_node;
    pager_.unpin_page(page, false, uint32_t(platform::tick_count_ms()));
    return node;
}

}  // namespace navcore
