#pragma once
// Db_indexes: the four search trees of one open database (object R-tree,
// keyword B-tree, parent keyword B-tree when the database has one, source
// id map), opened at their fixed root pages. Page 3 of the database stays
// pinned for the record's life.
//
// These handles name the trees; a search that pins pages runs on a handle
// of its own (Gist_index::open with the same root and extension), so that
// searches on several threads never unpin each other's pages.
//
// The record also keeps the database's routing-graph descriptor, read from
// its metadata: none when the database has no graph or its descriptor is
// malformed (logged). Its ranges are checked by whoever binds the graph.
#include <cstdint>
#include <optional>

#include "navcore/store2/gist/gist_index.h"
#include "navcore/store2/page_id.h"
#include "navcore/store2/routing_graph_format.h"

namespace navcore {

class Store2_pager;

class Db_indexes {
public:
    static constexpr uint32_t dataset_page_index = 3;

    // Fails with E_assertion_failed (the failed tree's open text) when a
    // tree cannot be opened; the slot must be a database's slot.
    Db_indexes(Store2_pager& pager, uint32_t db_slot);
    ~Db_indexes();
    Db_indexes(const Db_indexes&) = delete;
    Db_indexes& operator=(const Db_indexes&) = delete;

    uint32_t db_slot() const { return db_slot_; }
    // Whether page 5 holds a search-tree node (tag 2).
    bool parent_keyword_btree_available();
    const std::optional<Routing_graph_descriptor>& routing_graph() const { return routing_graph_; }

    Gist_index rtree_;
    Gist_index keyword_btree_;
    Gist_index parent_keyword_btree_;
    Gist_index source_id_map_btree_;

private:
    void close_trees();

    Store2_pager& pager_;
    uint32_t db_slot_;
    Page_id dataset_page_;
    uint8_t* dataset_page_data_ = nullptr;
    std::optional<Routing_graph_descriptor> routing_graph_;
};

}  // namespace navcore
