/*
 * Holds the dataset's shared state over one pager: name tables published as immutable snapshots,
 * map objects, a spatial index and a hierarchy name cache. Readers call tables() once and work on
 * that snapshot, so a concurrent edit never changes data under them, while edit_tables copies the
 * current tables, applies the change and publishes the copy. Ids with database slot 0 are global,
 * and a record's db_ids map each open database to its own scoped id. Free functions classify admin
 * layer names and reach the dataset through Env_ref for display names.
 */
#include "navcore/store2/global_dataset.h"

#include "navcore/store2/hier_name.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/named_mutex.h"
#include "navcore/store2/db_indexes.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/sp_index.h"
#include "navcore/store2/store_pager.h"
#include "navcore/text_match.h"
#include "navcore/utf8.h"
#include "platform/log.h"

namespace navcore {

bool country_or_region_layer_p(std::string_view name) {
    return wildcard_match_nocase(name, "admin:country") || wildcard_match_nocase(name, "admin:region");
}

bool admin_layer_p(std::string_view name) { return wildcard_match_nocase(name, "admin:*"); }

// Admin layers minus border layers: "admin:city" passes, "admin:country border line" does not.
bool admin_area_layer_p(std::string_view name) {
    return admin_layer_p(name) && !wildcard_match_nocase(name, "admin:region border*") &&
           !wildcard_match_nocase(name, "admin:country border*");
}

// Tables and the index map start as empty shared constants; the pager is checked before the object
// map is built over it.
Global_dataset::Global_dataset(Shared_ptr<Store2_pager> pager)
    : pager_(std::move(pager)),
      sp_index_(new Sp_index(this)),
      tables_(std::make_shared<const Dataset_tables>()),
      db_indexes_(std::make_shared<const Db_index_map>()) {
    NAVCORE_ASSERT(pager_.get() != nullptr);
    objects_ = std::make_unique<Map_objects>(*pager_, *this);
    hier_names_ = std::make_unique<Hier_name_cache>();
}

Global_dataset::~Global_dataset() = default;

void Global_dataset::edit_tables(const std::function<void(Dataset_tables&)>& edit) {
    // The mutex serializes editors, so no edit is lost between taking the copy and storing it.
    Unique_lock lock(navcore_global_mutexes().db_open_close);
    // A full copy, so a snapshot already handed out stays unchanged.
    auto draft = std::make_shared<Dataset_tables>(*tables());
    edit(*draft);
    tables_.store(std::move(draft));
}

obj_id Global_dataset::find_id_by_name(std::string_view language) const {
    return tables()->languages.find_by_name(language);
}
obj_id Global_dataset::find_nameclass_by_name(std::string_view name) const {
    return tables()->nameclasses.find_by_name(name);
}
obj_id Global_dataset::find_tag_by_name(std::string_view name) const { return tables()->tags.find_by_name(name); }
obj_id Global_dataset::find_layer_by_name(std::string_view name) const {
    return tables()->layers.find_by_name(name);
}

obj_id Global_dataset::to_db_id(obj_id layer, uint32_t db) const {
    // The invalid id and ids already scoped to a database (slot not 0) pass through unchanged.
    if (layer == invalid_obj_id || obj_db_slot(layer) != 0) return layer;
    // db 0 stands for the pager's current database.
    if (db == 0) db = pager_->current_db();
    // The record lives in this snapshot: a map opened meanwhile publishes
    // new tables and lets the old ones go.
    auto snapshot = tables();
    const Layer_record* record = snapshot->layers.find(layer);
    if (!record) return invalid_obj_id;
    auto it = record->db_ids.find(db);
    // invalid_obj_id when the layer has no id in that database.
    return it == record->db_ids.end() ? invalid_obj_id : it->second;
}

String Global_dataset::layer_name(obj_id layer) const {
    auto snapshot = tables();
    const Layer_record* record = obj_type(layer) == o_layer ? snapshot->layers.find(layer) : nullptr;
    // An id that is not of layer type or not in the table is reported through
    // navcore_assertion_failed.
    if (!record) navcore_assertion_failed("valid_obj_p(obj_id)", __FILE__, __LINE__);
    return record->name;
}

String Global_dataset::tag_name(obj_id tag) const {
    auto snapshot = tables();
    const Tag_record* record = obj_type(tag) == o_tag ? snapshot->tags.find(tag) : nullptr;
    if (!record) navcore_assertion_failed("valid_obj_p(obj_id)", __FILE__, __LINE__);
    return record->name;
}

// Returns the tags whose keyword starts with prefix, each as its global id plus its ids in every
// currently open database; next_chars, when given, collects the code point that follows the prefix
// in each matching keyword.
std::unordered_set<obj_id, Obj_id_hash> Global_dataset::find_tags_by_prefix(std::string_view prefix,
                                                                            std::set<uint32_t>* next_chars) const {
    auto snapshot = tables();
    std::unordered_set<obj_id, Obj_id_hash> result;
    std::unordered_set<uint32_t> open_dbs = pager_->opened_dbs();
    const auto& index = snapshot->hier_tag_keywords;
    // The index is ordered, so keys sharing the prefix form one run from lower_bound on, and the
    // first key without it ends the loop.
    for (auto it = index.lower_bound(String(prefix)); it != index.end(); ++it) {
        const String& key = it->first;
        if (key.size() < prefix.size() || std::string_view(key).substr(0, prefix.size()) != prefix) break;
        NAVCORE_ASSERT(it->second != invalid_obj_id);
        const Tag_record* tag = snapshot->tags.find(it->second);
        if (!tag || tag->layers.empty()) continue;  // never on a loaded layer
        result.insert(it->second);
        // Only a global id expands to its per-database ids.
        if (obj_db_slot(it->second) == 0) {
            for (uint32_t db : open_dbs) {
                auto scoped = tag->db_ids.find(db);
                if (scoped != tag->db_ids.end()) result.insert(scoped->second);
            }
        }
        // Prefix "caf" with keywords "cafe" and "café" adds 'e' and 'é'; a keyword equal to the
        // prefix adds nothing.
        if (next_chars && key.size() > prefix.size()) {
            const char* p = key.c_str() + prefix.size();
            next_chars->insert(utf8_decode_next(p));
        }
    }
    return result;
}

std::set<obj_id> Global_dataset::find_layers(const Layer_predicate& predicate) const {
    auto snapshot = tables();
    std::set<obj_id> result;
    const auto& records = snapshot->layers.records();
    for (uint32_t i = 0; i < records.size(); ++i)
        if (predicate(records[i].name, records[i])) result.insert(snapshot->layers.global_id(i));
    return result;
}

// Expands each tag to its layers and keeps layer ids as given; ids of any other type are dropped,
// and every kept layer is logged.
std::set<obj_id> Global_dataset::allowed_layers(const std::set<obj_id>& layers_and_tags) const {
    auto snapshot = tables();
    std::set<obj_id> result;
    for (obj_id id : layers_and_tags) {
        if (obj_type(id) == o_tag) {
            // Ids of tags no registered database gave are skipped rather
            // than read past the table.
            const Tag_record* tag = snapshot->tags.find(id);
            if (!tag) {
                platform::log_printf("Global_dataset::allowed_layers(): unknown tag %" PRIx64, id);
                continue;
            }
            for (obj_id layer : tag->layers) {
                const Layer_record* record = snapshot->layers.find(layer);
                platform::log_printf("Global_dataset::allowed_layers(): tag %s has layer %s (%" PRIx64 ")",
                                     tag->name.c_str(), record ? record->name.c_str() : "?", layer);
                result.insert(layer);
            }
        } else if (obj_type(id) == o_layer) {
            const Layer_record* record = snapshot->layers.find(id);
            platform::log_printf("Global_dataset::allowed_layers(): layer %s (%" PRIx64 ")",
                                 record ? record->name.c_str() : "?", id);
            result.insert(id);
        }
    }
    return result;
}

String Global_dataset::tag_display_name(obj_id tag, obj_id language) const {
    auto snapshot = tables();
    const Tag_record* record = snapshot->tags.find(tag);
    // An unknown tag gives an empty string.
    if (!record) return String();
    auto it = record->display_names.find(language_id_of(language));
    // Falls back to the tag's default display name when it has none in that language.
    return it == record->display_names.end() ? record->default_display_name : it->second;
}

void Global_dataset::update_hier_tag_keyword_index() {
    // Rebuilding through edit_tables publishes the new keyword index as a fresh snapshot.
    edit_tables([](Dataset_tables& tables) { tables.update_hier_tag_keyword_index(); });
}

namespace {

// The language in which the dataset composes display texts.
constexpr const char* dataset_display_language = "ru_RU";

}  // namespace

// Empty without a dataset in Env_ref; otherwise the name in the dataset display language.
String tag_display_name(obj_id tag) {
    Shared_ptr<Global_dataset> dataset = Env_ref::get().dataset;
    if (!dataset) return String();
    return dataset->tag_display_name(tag, dataset->find_id_by_name(dataset_display_language));
}

// Compares the display names after lowercase_name has been applied to both.
bool tag_display_name_less(obj_id a, obj_id b) {
    String x = lowercase_name(tag_display_name(a));
    String y = lowercase_name(tag_display_name(b));
    // Byte order with the terminating zero taken along: a prefix sorts first.
    return std::strcmp(x.c_str(), y.c_str()) < 0;
}

// True only with a pager that has at least one database open.
bool map_is_open() {
    Shared_ptr<Store2_pager> pager = Env_ref::get().pager;
    return pager && !pager->opened_dbs().empty();
}

}  // namespace navcore
