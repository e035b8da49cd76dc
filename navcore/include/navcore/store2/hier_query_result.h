#pragma once
// The results of the hierarchy manager's name queries: the result object
// with its next characters and matched tags, and the cursor over the items
// (house numbers) of one object.
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

#include "navcore/shared_ptr.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/hier_search_record.h"
#include "navcore/store2/keyword_query.h"
#include "navcore/text_match.h"

namespace navcore {

class Global_dataset;
struct Map_hier_obj;

// The result of a name query: the parsed query, the cursor of its results
// and the characters that may follow the typed text.
class Hier_query_result {
public:
    Hier_query_result(Shared_ptr<Keyword_index::Query> query, Shared_ptr<Name_cursor> cursor,
                      std::set<std::uint32_t> next_chars, Global_dataset* dataset)
        : query_(std::move(query)), cursor_(std::move(cursor)), next_chars_(std::move(next_chars)), dataset_(dataset) {}
    virtual ~Hier_query_result() = default;

    std::set<std::uint32_t> next_chars() const { return next_chars_; }
    Shared_ptr<Name_cursor> item_cursor() const { return cursor_; }
    // Dataset-wide ids of the tags on some layer whose names hold every
    // keyword of the query as a word prefix.
    std::set<obj_id> matched_tags() const;
    const Shared_ptr<Keyword_index::Query>& query() const { return query_; }

private:
    Shared_ptr<Keyword_index::Query> query_;
    Shared_ptr<Name_cursor> cursor_;
    std::set<std::uint32_t> next_chars_;
    Global_dataset* dataset_;
};

// The items of one hierarchy object whose names hold every keyword, one
// per name (lowercased), in natural order.
class Hier_obj_item_cursor final : public Name_cursor {
public:
    Hier_obj_item_cursor(Global_dataset& dataset, obj_id parent, Shared_ptr<Keyword_index::Query> query);

    std::int32_t exact_count() override { return std::int32_t(names_.size()); }
    std::int32_t approximate_count() override { return std::int32_t(names_.size()); }
    bool step() override;
    obj_id current_id() override { return current_id_; }
    Hier_search_record current_item() override { return current_item_; }

private:
    struct Natural_order {
        bool operator()(const String& a, const String& b) const { return natural_less(a, b); }
    };
    bool road_only(const Map_hier_obj& object, std::uint32_t item) const;

    Global_dataset& dataset_;
    obj_id current_id_ = invalid_obj_id;
    obj_id parent_id_;
    Hier_search_record current_item_;
    Shared_ptr<Keyword_index::Query> query_;
    std::map<String, obj_id, Natural_order> names_;
    std::map<String, obj_id, Natural_order>::iterator position_;
};

// The objects of a found name under a tag (all of them for tag 0), kept to
// the record's matched objects when it has any.
std::unordered_set<obj_id, Obj_id_hash> objects_of_name(const Hier_search_record& record, const Map_hier_name& name,
                                                        obj_id tag);
// The record's matched tags, else the best tag of every object.
std::unordered_set<obj_id, Obj_id_hash> tags_of_name(const Hier_search_record& record, const Map_hier_name& name);

// House-number text: everything from the first decimal digit on.
String house_number_text(std::string_view text);

}  // namespace navcore
