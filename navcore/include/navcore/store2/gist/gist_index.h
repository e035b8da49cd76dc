#pragma once
// Gist_index: one stored search tree, opened at its root page with the
// extension that gives its keys their meaning. Searches pin node pages
// through the pager and hand out pointers into them; the pages stay pinned
// until unpin_pages, so results remain valid while the caller uses them.
//
// A handle and its cursors are used by one thread at a time; the pager
// serialises the pinning.
#include <cstdint>
#include <vector>

#include "navcore/store2/gist/gist_cursor.h"
#include "navcore/store2/page_id.h"

namespace navcore {

class Store2_pager;

// A child or root reference in the in-file form (ext_db_index 1): a value
// already in that form stays, 0 stays 0, anything else (a bare page index,
// a Page_id) keeps its low 24 bits as the page index.
std::uint32_t normalise_gist_page_ref(std::uint32_t ref);

class Gist_index {
public:
    explicit Gist_index(Store2_pager* pager) : pager_(pager) {}
    // Does not unpin: the owner calls unpin_pages when it no longer uses
    // the results.
    ~Gist_index() = default;
    Gist_index(const Gist_index&) = delete;
    Gist_index& operator=(const Gist_index&) = delete;

    // The name is not used. Always RCOK.
    Gist_rc open(const char* name, std::uint32_t root, const Gist_ext* ext);
    bool is_open() const { return open_; }
    const Gist_ext* ext() const { return ext_; }

    // The database whose pages searches read; 0 is the calling thread's
    // current database. Set before every fetch_init.
    void set_db(std::uint32_t db) { db_ = db; }
    std::uint32_t db() const { return db_; }

    // k and io at or below 0 mean no limit on results and on node pages
    // read. RC_BAD_NODE when the database's pages are too small for nodes.
    Gist_rc fetch_init(Gist_cursor& cursor, const Gist_query& query, int k = 0, int io = 0);
    // The next result (pointers into a pinned page), or eof with the
    // outputs left as they were and the cursor closed.
    Gist_rc fetch_buf(Gist_cursor& cursor, const std::uint8_t*& key, std::uint32_t& klen,
                      const std::uint8_t*& data, std::uint32_t& dlen, bool& eof);

    void unpin_pages();
    // In the order they were pinned; a page visited twice is listed twice.
    const std::vector<Page_id>& pinned_pages() const { return pinned_; }

private:
    Gist_rc fetch_node(std::uint32_t ref, int level, Gist_node& node);

    const Gist_ext* ext_ = nullptr;
    bool open_ = false;
    Store2_pager* pager_;
    std::vector<Page_id> pinned_;
    std::uint32_t db_ = 0;
    std::uint32_t root_ = 0;
};

}  // namespace navcore
