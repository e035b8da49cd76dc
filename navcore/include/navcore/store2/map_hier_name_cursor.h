#pragma once
// The engine of name search. For every database and every keyword of a
// query, a Query_state scans the database's keyword tree for the words that
// start with the keyword; the cursor merges the scans in key order, reads
// the name records with the name matcher, judges each name against all
// keywords (name_match.h) and hands out each accepted name once, as a
// transient hierarchy name in the dataset's hierarchy-name cache that lives
// as long as the cursor.
//
// Results come in two phases: names of group entries in key order, then the
// other names in the order of their normalised forms. Equal names of
// several databases merge into one result; a display name handed out once
// is not handed out again.
//
// Each state searches on a tree handle of its own, so its pins (which its
// queued items point into) are released by that state alone: any number of
// cursors, path queries and renderers may use one database at once. A
// cursor and its states belong to one thread.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

#include "navcore/shared_ptr.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/keyword_query.h"
#include "navcore/store2/name_matcher.h"

namespace navcore {

class Map_hier_name_cursor final : public Name_cursor {
public:
    class Query_state;

    Map_hier_name_cursor(Global_dataset& dataset, Shared_ptr<Keyword_index::Query> query,
                         std::unordered_set<std::uint32_t> db_set, std::set<std::uint32_t>* next_chars,
                         const std::atomic<std::int32_t>* interrupt, std::uint32_t time_limit_ms,
                         Keyword_index::Clock clock = {});
    ~Map_hier_name_cursor() override;
    Map_hier_name_cursor(const Map_hier_name_cursor&) = delete;
    Map_hier_name_cursor& operator=(const Map_hier_name_cursor&) = delete;

    // With no database, both counts are 0 (there is nothing to find).
    std::int32_t exact_count() override;
    std::int32_t approximate_count() override;
    bool step() override;
    obj_id current_id() override { return current_id_; }
    Hier_search_record current_item() override { return current_item_; }

    std::size_t state_count() const { return states_.size(); }
    // Pages the states' searches hold pinned.
    std::size_t pinned_pages() const;
    std::uint64_t now() const;
    const Keyword_index::Query& query() const { return *query_; }

private:
    friend class Query_state;
    struct Candidate {
        Map_hier_name* name;  // in the hierarchy-name cache
        Hier_search_record record;
    };

    bool fetch_hier_names();
    bool name_text_step(Name_matcher& matcher, const String& text);
    // A damaged keyword entry or name record is skipped; each database says
    // so once per query.
    void note_damage(std::uint32_t db, const char* what);

    Global_dataset& dataset_;
    Shared_ptr<Keyword_index::Query> query_;
    std::vector<std::uint32_t> db_set_;  // in slot order
    obj_id current_id_ = invalid_obj_id;
    Hier_search_record current_item_;
    std::vector<Shared_ptr<Query_state>> states_;
    std::list<Candidate> output_;
    std::list<Candidate> candidates_;
    std::unordered_set<std::string> seen_names_;
    std::unordered_set<obj_id, Obj_id_hash> transient_ids_;
    std::unique_ptr<Name_matcher> matcher_;
    std::set<std::uint32_t>* next_chars_ = nullptr;
    bool front_phase_ = true;
    std::unordered_set<std::uint32_t> damaged_dbs_;
    Keyword_index::Clock clock_;
};

}  // namespace navcore
