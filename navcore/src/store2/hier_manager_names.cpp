// The name queries of the hierarchy manager and their results.
#include "navcore/store2/hier_manager.h"

#include <utf8.h>

#include "navcore/env.h"
#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_hier_name_cursor.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/name_match.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

// The cursor of a query that cannot run (no dataset).
class Empty_name_cursor final : public Name_cursor {
public:
    // Zero counts and a step that fails at once make a query with no rows.
    std::int32_t exact_count() override { return 0; }
    std::int32_t approximate_count() override { return 0; }
    bool step() override { return false; }
    obj_id current_id() override { return invalid_obj_id; }
    Hier_search_record current_item() override { return {}; }
};

// A result with no query, no next characters and a null dataset around the empty cursor.
Shared_ptr<Hier_query_result> empty_result() {
    return Shared_ptr<Hier_query_result>(
        new Hier_query_result({}, Shared_ptr<Name_cursor>(new Empty_name_cursor), {}, nullptr));
}

}  // namespace

String house_number_text(std::string_view text) {
    // Invalid UTF-8 raises wherever it lies; a digit is never inside a
    // multi-byte sequence.
    for (auto it = text.begin(); it != text.end();) utf8::next(it, text.end());
    // Keeps the text from its first ASCII digit on: "house 12b" gives "12b", and text without
    // digits gives "".
    size_t at = text.find_first_of("0123456789");
    return at == std::string_view::npos ? String() : String(text.substr(at));
}

Global_dataset* Hier_manager_impl::name_dataset() const {
    // The manager's own dataset when set, else the one in Env_ref; null when neither exists.
    return dataset_ ? dataset_ : Env_ref::get().dataset.get();
}

Shared_ptr<Hier_query_result> Hier_manager_impl::name_query(std::string_view text, std::uint32_t budget_ms) {
    platform::log_printf("Hier_manager_impl::name_query()");
    // Clears any earlier interruption before the new cursor gets a pointer to the flag.
    interrupt_flag_.exchange(0);
    Global_dataset* d = name_dataset();
    if (!d) return empty_result();
    Shared_ptr<Keyword_index::Query> query(new Keyword_index::Query(*d, text));
    // Only databases open at this moment are searched.
    std::unordered_set<uint32_t> slots = d->pager().opened_dbs();
    std::set<uint32_t> next_chars;
    Shared_ptr<Map_hier_name_cursor> cursor =
        Keyword_index::create_name_cursor(*d, query, slots, &next_chars, &interrupt_flag_, budget_ms, clock_);
    // Whatever create_name_cursor put into next_chars moves into the result.
    return Shared_ptr<Hier_query_result>(
        new Hier_query_result(query, Shared_ptr<Name_cursor>(cursor), std::move(next_chars), d));
}

Shared_ptr<Hier_query_result> Hier_manager_impl::parent_name_query(obj_id parent, std::string_view text) {
    Global_dataset* d = name_dataset();
    if (!d) return empty_result();
    // Only the part from the first digit becomes the query, matched against the item names of the
    // parent object.
    String house = house_number_text(text);
    Shared_ptr<Keyword_index::Query> query(new Keyword_index::Query(*d, house));
    Shared_ptr<Name_cursor> cursor(new Hier_obj_item_cursor(*d, parent, query));
    return Shared_ptr<Hier_query_result>(new Hier_query_result(query, cursor, {}, d));
}

std::set<uint32_t> Hier_manager_impl::separator_set() {
    // A fixed set of code points, built anew on each call.
    return {0x20, 0x09, 0x0D, 0x0A, '/', '\\', ',', ':', ';', '-', 0x2116, 0x22, 0x27, '(', ')', '?', '#'};
}


// ---- results ----

std::set<obj_id> Hier_query_result::matched_tags() const {
    // Collects tags that have layers and whose names contain every query keyword, together with
    // their ids in open databases; only ids with database slot 0 and layers reach the result.
    std::set<obj_id> result;
    // Empty without a dataset or a query, as in empty_result.
    if (!dataset_ || !query_) return result;
    auto tables = dataset_->tables();
    std::unordered_set<uint32_t> open = dataset_->pager().opened_dbs();
    std::vector<obj_id> found;
    for (const Tag_record& tag : tables->tags.records()) {
        NAVCORE_ASSERT(tag.id != invalid_obj_id);
        if (tag.layers.empty() || !all_keywords_in_words(query_->keywords, tag.name)) continue;
        found.push_back(tag.id);
        for (const auto& [db, id] : tag.db_ids)
            if (open.count(db)) found.push_back(id);
    }
    for (obj_id id : found) {
        const Tag_record* tag = tables->tags.find(id);
        if (!tag) continue;
        platform::log_printf("matched_tags(): tag %llu (name %s, types %d, %d keywords, %d layers)",
                             static_cast<unsigned long long>(id), tag->name.c_str(), int(tag->flags),
                             int(tag->texts.size()), int(tag->layers.size()));
        if (obj_db_slot(id) == 0 && !tag->layers.empty()) result.insert(id);
    }
    return result;
}

// An invalid tag admits every tag, and an empty matched_objects admits every object.
std::unordered_set<obj_id, Obj_id_hash> objects_of_name(const Hier_search_record& record, const Map_hier_name& name,
                                                        obj_id tag) {
    std::unordered_set<obj_id, Obj_id_hash> out;
    for (const auto& [t, o] : name.objects) {
        if (tag != invalid_obj_id && t != tag) continue;
        if (!record.matched_objects.empty() && !record.matched_objects.count(o)) continue;
        out.insert(o);
    }
    return out;
}

std::unordered_set<obj_id, Obj_id_hash> tags_of_name(const Hier_search_record& record, const Map_hier_name& name) {
    // The record's own matched tags win; otherwise best_tag_per_object fills the set from the
    // name.
    if (!record.matched_tags.empty()) return record.matched_tags;
    std::unordered_set<obj_id, Obj_id_hash> out;
    best_tag_per_object(name, {}, out);
    return out;
}

// ---- items of one object ----

Hier_obj_item_cursor::Hier_obj_item_cursor(Global_dataset& dataset, obj_id parent,
                                           Shared_ptr<Keyword_index::Query> query)
    : dataset_(dataset), parent_id_(parent), query_(std::move(query)) {
    platform::log_printf("Hier_obj_item_cursor::fill_items()");
    const Map_hier_obj& object = dataset_.objects().get_hier_obj(parent);
    for (uint32_t j = 0; j < object.items.size(); ++j) {
        const Map_hier_obj_item& item = object.items[j];
        // Only items with no language and a valid id are listed.
        if (item.language != invalid_obj_id || item.id == invalid_obj_id) continue;
        auto [it, fresh] = names_.emplace(lowercase_name(item.name), item.id);
        // On a repeated lowercase name a later item replaces the earlier one unless the later item
        // is road_only.
        if (!fresh && !road_only(object, j)) it->second = item.id;
    }
    position_ = names_.begin();
}

// True when every valid path of the item lies on a layer of type 2, and also when it has none; an
// unknown layer makes it false.
bool Hier_obj_item_cursor::road_only(const Map_hier_obj& object, uint32_t item) const {
    auto tables = dataset_.tables();
    for (obj_id path : object.items[item].paths) {
        if (path == invalid_obj_id) continue;
        obj_id layer = tables->to_global(make_layer_obj_id(obj_item_index(path), obj_id_high(path)));
        const Layer_record* record = tables->layers.find(layer);
        if (!record || record->type != 2) return false;
    }
    return true;
}

bool Hier_obj_item_cursor::step() {
    if (position_ == names_.end()) return false;
    // Looked up again rather than kept: a cursor may outlive its map's
    // database, whose objects go when it is unregistered.
    const Map_hier_obj& parent = dataset_.objects().get_hier_obj(parent_id_);
    for (; position_ != names_.end(); ++position_) {
        // at() throws when the stored id's item index is past the parent's items.
        const Map_hier_obj_item& item = parent.items.at(obj_item_index(position_->second));
        Hier_search_record record;
        // Each item name is cut to its house number part before the keywords are matched against
        // it.
        if (!all_keywords_in_words(query_->keywords, house_number_text(item.name), record)) continue;
        current_id_ = position_->second;
        current_item_ = std::move(record);
        // Moved past the hit, so the next step resumes after it.
        ++position_;
        return true;
    }
    return false;
}

}  // namespace navcore
