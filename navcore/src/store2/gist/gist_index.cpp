/*
 * Runs a search over a paged tree. fetch_init resets the cursor, sets its item and page limits and
 * lets the extension choose the traversal kind, whose start queues the root. fetch_buf then loops:
 * it takes the kind's next entry, returns items to the caller, and for a page it pins the node,
 * asks the extension which entries match and hands those indexes back to the kind to queue.
 * Returned key and data pointers point into pinned pages, which stay listed in pinned_ until
 * unpin_pages releases them all. open must come before fetch_init, which asserts it.
 */
#include "navcore/store2/gist/gist_index.h"

#include <climits>

#include "navcore/store2/db_format.h"
#include "navcore/store2/store_pager.h"
#include "platform/clock.h"

namespace navcore {

std::uint32_t normalise_gist_page_ref(std::uint32_t ref) {
    // Reference 0 and references already in the default database pass unchanged; any other keeps
    // its low 24 bits under the default index, so the visited set sees one value per page however
    // the reference was written.
    if (ref == 0 || page_ref_ext_db_index(ref) == default_ext_db_index) return ref;
    return make_page_ref(default_ext_db_index, ref & 0xFFFFFF);
}

Gist_rc Gist_index::open(const char*, std::uint32_t root, const Gist_ext* ext) {
    // A null extension keeps the one set before; the name argument is ignored.
    if (ext) ext_ = ext;
    root_ = root;
    open_ = true;
    return RCOK;
}

Gist_rc Gist_index::fetch_init(Gist_cursor& cursor, const Gist_query& query, int k, int io) {
    NAVCORE_ASSERT(open_ && ext_ != nullptr);
    // close runs before cursor.kind is replaced, so the previous kind cleans up its own state.
    cursor.close();
    // Zero or negative means no limit: fetch_init(c, q, 0, 5) allows any number of items but at
    // most 5 pages read.
    cursor.k = k > 0 ? k : INT_MAX;
    cursor.io = io > 0 ? io : INT_MAX;
    cursor.query = &query;
    cursor.ext = ext_;
    cursor.kind = &ext_->cursor_kind_for(query);
    // Nodes are 8,192 bytes; a database of smaller pages cannot hold one.
    if (pager_->page_size(db_) < Gist_node_format::page_size) return RC_BAD_NODE;
    return cursor.kind->start(cursor, root_);
}

Gist_rc Gist_index::fetch_node(std::uint32_t ref, int level, Gist_node& node) {
    // Normalised first so the node carries the same reference the visited set records.
    ref = normalise_gist_page_ref(ref);
    Page_id page = pager_->resolve_page_ref(ref, db_);
    const std::uint8_t* data = pager_->pin_page(page);
    if (!data) return RC_PAGE_NOT_PINNED;
    // Recorded before the node is checked, so unpin_pages also releases the page of a node that
    // fails.
    pinned_.push_back(page);
    node = Gist_node(data, ref);
    // Levels fall by one from parent to child, so a damaged tree can
    // neither loop nor run deeper than its root's level.
    if (!node.check() || (level != 0 && node.level() != level)) return RC_BAD_NODE;
    return RCOK;
}

Gist_rc Gist_index::fetch_buf(Gist_cursor& cursor, const std::uint8_t*& key, std::uint32_t& klen,
                              const std::uint8_t*& data, std::uint32_t& dlen, bool& eof) {
    NAVCORE_ASSERT(cursor.is_open());
    eof = false;
    const bool ordered = cursor.kind->is_ordered();
    int indexes[Gist_node_format::max_entries];
    for (;;) {
        Search_entry e;
        Gist_rc rc = cursor.kind->next_entry(cursor, e);
        if (rc == RC_END_OF_SEARCH) {
            eof = true;
            cursor.close();
            return RCOK;
        }
        if (rc != RCOK) return rc;
        if (e.kind == Search_entry::item) {
            key = e.key;
            klen = e.klen;
            data = e.data;
            dlen = e.dlen;
            return RCOK;
        }
        // Reaching a page a second time in one search ends it as a bad node.
        if (!cursor.visited.insert(normalise_gist_page_ref(e.page_ref)).second) return RC_BAD_NODE;
        Gist_node node;
        if ((rc = fetch_node(e.page_ref, e.level, node)) != RCOK) return rc;
        int count = 0;
        if ((rc = cursor.ext->search_node(node, *cursor.query, indexes, count)) != RCOK) return rc;
        // A depth-first search never needs more matches from a leaf than items still wanted: with
        // k 3 and 10 matches only the first 3 are queued. Ordered kinds keep all, since a later
        // page can hold nearer items.
        if (!ordered && node.is_leaf() && count > cursor.k) count = cursor.k;
        // A bad entry stops the visit at that entry and the search goes on
        // with what was queued; a bound passed ends it.
        if (cursor.kind->visit_node(cursor, node, indexes, count) == RC_BAD_NODE) return RC_BAD_NODE;
    }
}

void Gist_index::unpin_pages() {
    // One timestamp serves every page released.
    std::uint32_t now = std::uint32_t(platform::tick_count_ms());
    for (Page_id page : pinned_) pager_->unpin_page(page, false, now);
    pinned_.clear();
}

}  // namespace navcore
