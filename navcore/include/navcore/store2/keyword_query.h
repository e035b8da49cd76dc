#pragma once
// Name queries over the keyword index: a search text cut into keywords
// (Keyword_index::Query), and the engine's cursor interface over the
// hierarchy names a query finds.
//
// Search text comes from remote clients, so a query keeps at most
// `max_query_text` bytes of it (cut before a whole code point) and at most
// `max_query_keywords` keywords; the rest is ignored.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/hier_search_record.h"
#include "navcore/store2/keyword_index.h"

namespace navcore {

class Global_dataset;
class Map_hier_name_cursor;

// What every engine cursor over search results offers, in this order.
class Name_cursor {
public:
    virtual ~Name_cursor() = default;
    // The number of results once it is final, else -1.
    virtual std::int32_t exact_count() = 0;
    // Results found so far.
    virtual std::int32_t approximate_count() = 0;
    virtual bool step() = 0;
    // Valid after a step that returned true; 0 before and after the end.
    virtual obj_id current_id() = 0;
    virtual Hier_search_record current_item() = 0;
};

class Keyword_index {
public:
    static constexpr std::size_t max_query_keywords = 32;
    static constexpr std::size_t max_query_text = 1024;

    // Milliseconds of a monotonic clock (tests inject their own).
    using Clock = std::function<std::uint64_t()>;

    class Query {
    public:
        // Keeps the (capped) text and parses it. Invalid UTF-8 raises the
        // UTF-8 library's exceptions with the keywords before it kept.
        Query(Global_dataset& dataset, std::string_view text);

        // Replaces the keywords by those of the text.
        void parse(std::string_view text);
        Global_dataset& dataset() const { return *dataset_; }

        std::vector<Keyword> keywords;
        String text;

    private:
        Global_dataset* dataset_;
    };

    // A cursor over the names of `db_slots` that match the query. The
    // next-character set, when given, is filled while the cursor is built;
    // `interrupt` (another thread sets it) stops the scans; building scans
    // for at most `time_limit_ms` (0: no limit).
    static Shared_ptr<Map_hier_name_cursor> create_name_cursor(Global_dataset& dataset, Shared_ptr<Query> query,
                                                               std::unordered_set<std::uint32_t> db_slots,
                                                               std::set<std::uint32_t>* next_chars,
                                                               const std::atomic<std::int32_t>* interrupt,
                                                               std::uint32_t time_limit_ms, Clock clock = {});
};

// Appends the keyword of text[offset, offset + length) (cut at the end of
// the text), unless the query holds its most keywords already.
void Insert_keyword(Keyword_index::Query& query, std::string_view text, std::size_t offset, std::size_t length);

// The longest prefix of at most `limit` bytes that ends before a UTF-8
// lead byte (or at the end).
std::string_view cut_utf8(std::string_view text, std::size_t limit);

}  // namespace navcore
