#pragma once
// The dataset's vocabulary: languages, layers, name classes and tags of all
// registered databases, each entry under one dataset-wide id. Every database
// numbers its own entries; a table remembers under which id each database
// knows an entry, and entries of different databases whose names differ
// only in letter case are one entry, named as the first database wrote it.
//
// Ids (integral obj_id form): dataset-wide ids have slot 0 and the record's
// position as value; database-scoped ids have the database's slot and the
// database's own number. Lookups of names or ids a table lacks give 0.
//
// A Dataset_tables value is built by registration and then published as an
// immutable snapshot (Global_dataset::tables()); readers on any thread keep
// the snapshot they took, so nothing here locks.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

// The key under which names are compared: pure ASCII texts have A-Z
// lowered byte by byte; other texts are lowered as Unicode, with U+FFFD in
// place of invalid UTF-8.
String lowercase_name(std::string_view name);
String uppercase_name(std::string_view name);
// Name search does not tell ё from е: map names are indexed with U+0451
// written as U+0435, so every text compared with them (keywords, the keys
// of the tag index) is folded the same way. Other bytes are kept as they
// are, invalid UTF-8 included.
String fold_letter_io(std::string_view utf8);

// Database slot -> the database's own id of an entry; the first id a slot
// gives stays.
using Db_id_map = std::map<uint32_t, obj_id>;

struct Layer_record {
    int32_t type = 1;  // 2: road layers; the last registering database wins
    String name;
    obj_id id = invalid_obj_id;
    Db_id_map db_ids;
};

// The status words of a name class in one language: before the name (full,
// short), after the name (full, short), and a fifth text names do not use.
using Status_words = std::array<String, 5>;

struct Nameclass_record {
    std::map<obj_id, Status_words> texts_by_language;
    Status_words default_texts;  // for languages without texts; empty
    String name;
    obj_id id = invalid_obj_id;
    Db_id_map db_ids;
};

struct Language_record {
    String label;
    String name;  // as created, e.g. "ru_RU"
    obj_id id = invalid_obj_id;
    Db_id_map db_ids;
};

struct Tag_record {
    String first_text;
    uint32_t flags = 0;  // OR of every registering database's flags
    std::map<obj_id, String> display_names;  // dataset-wide language id -> name
    String default_display_name;
    std::set<String> texts;
    std::set<obj_id> layers;  // dataset-wide layer ids
    String name;
    obj_id id = invalid_obj_id;
    Db_id_map db_ids;
};

struct Name_hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <class Record>
class Id_table {
public:
    explicit Id_table(Obj_type kind) : kind_(kind) {}

    Obj_type kind() const { return kind_; }
    const std::vector<Record>& records() const { return records_; }
    size_t size() const { return records_.size(); }
    obj_id global_id(uint32_t index) const { return make_integral_obj_id(kind_, 0, index); }

    // 0 gives 0; a dataset-wide id (slot 0) is returned as it is, known or
    // not; a database-scoped id gives its dataset-wide id, or 0 when no
    // database registered it.
    obj_id to_global(obj_id id) const {
        if (id == invalid_obj_id || obj_db_slot(id) == 0) return id;
        auto it = db_id_map_.find(id);
        return it == db_id_map_.end() ? invalid_obj_id : it->second;
    }
    obj_id find_by_name(std::string_view name) const {
        auto it = name_map_.find(std::string_view(lowercase_name(name)));
        return it == name_map_.end() ? invalid_obj_id : it->second;
    }
    // The record of an id of either scope; null when the id is of another
    // kind, unknown, or past the table.
    const Record* find(obj_id id) const { return const_cast<Id_table*>(this)->find(id); }
    Record* find(obj_id id) {
        obj_id g = to_global(id);
        if (g == invalid_obj_id || obj_type(g) != uint32_t(kind_) || obj_id_high(g) != uint32_t(kind_) << 28)
            return nullptr;
        uint32_t index = obj_integral_value(g);
        return index < records_.size() ? &records_[index] : nullptr;
    }

    // Get-or-create: the dataset-wide id of the entry that `db_id` (kind,
    // the database's slot, its number) names, creating the record under
    // `name` when neither the id nor the lowercased name is known yet.
    obj_id get_or_create(std::string_view name, obj_id db_id) {
        if (db_id != invalid_obj_id) {
            auto known = db_id_map_.find(db_id);
            if (known != db_id_map_.end()) return known->second;
        }
        String key = lowercase_name(name);
        obj_id g;
        auto named = name_map_.find(std::string_view(key));
        if (named != name_map_.end()) {
            g = named->second;
        } else {
            g = global_id(uint32_t(records_.size()));
            Record& record = records_.emplace_back();
            record.name = String(name);
            record.id = g;
            name_map_.emplace(std::string(key), g);
        }
        if (db_id != invalid_obj_id) {
            records_[obj_integral_value(g)].db_ids.emplace(obj_db_slot(db_id), db_id);
            db_id_map_.emplace(db_id, g);
        }
        return g;
    }

    // Drops the ids of a closed database's slot; the records stay.
    void forget_db(uint32_t db_slot) {
        for (auto it = db_id_map_.begin(); it != db_id_map_.end();)
            it = obj_db_slot(it->first) == db_slot ? db_id_map_.erase(it) : std::next(it);
        for (Record& record : records_) record.db_ids.erase(db_slot);
    }

private:
    Obj_type kind_;
    std::vector<Record> records_;
    std::unordered_map<obj_id, obj_id, Obj_id_hash> db_id_map_;
    std::unordered_map<std::string, obj_id, Name_hash, std::equal_to<>> name_map_;
};

using Layer_table = Id_table<Layer_record>;
using Nameclass_table = Id_table<Nameclass_record>;
using Language_table = Id_table<Language_record>;
using Tag_table = Id_table<Tag_record>;

obj_id register_layer_id(Layer_table& table, std::string_view name, obj_id db_id);
obj_id register_language_id(Language_table& table, std::string_view name, obj_id db_id);
obj_id register_nameclass_id(Nameclass_table& table, std::string_view name, obj_id db_id);
obj_id register_tag_id(Tag_table& table, std::string_view name, obj_id db_id);

obj_id translate_lang_id(const Language_table& table, obj_id id);
obj_id translate_nameclass_id(const Nameclass_table& table, obj_id id);

// A language given as a bare index (kind field 0) is the dataset-wide
// language of that index; -1 is none.
obj_id language_id_of(obj_id language);

// The status words of a name class for a language (the default texts when
// it has none).
const Status_words& status_words(const Nameclass_record& record, obj_id language);

// What registration is reading: the database's slot and the dataset-wide
// ids of the entries read last.
struct Registration_context {
    uint32_t db_slot = 0;
    obj_id language = invalid_obj_id;
    obj_id layer = invalid_obj_id;
    obj_id nameclass = invalid_obj_id;
    obj_id tag = invalid_obj_id;
};

struct Dataset_tables {
    Layer_table layers{o_layer};
    Nameclass_table nameclasses{o_nameclass};
    Language_table languages{o_language};
    Tag_table tags{o_tag};
    // Display name of a tag (bytes as stored, ё folded to е as in map
    // names) -> the tag's dataset-wide id; one entry per tag and language,
    // equal names in insertion order.
    std::multimap<String, obj_id> hier_tag_keywords;

    // The dataset-wide id of a layer, language, tag or name class id of
    // either scope; 0 for other kinds and unknown ids.
    obj_id to_global(obj_id id) const;

    // Registration steps: the database's layer `layer_index` carries the
    // context's tag; the tag has a further text.
    void add_tag_layer(const Registration_context& context, uint32_t layer_index);
    void add_tag_text(const Registration_context& context, std::string_view text);

    // Rebuilds hier_tag_keywords from every tag's display names.
    void update_hier_tag_keyword_index();

    // Forgets the database-scoped ids of a slot whose database has closed.
    // Slots are never used twice, so they would otherwise stay for the run,
    // a set of them for every map opened and closed; what the database
    // brought (records, names, texts) stays.
    void forget_db(uint32_t db_slot);

    std::set<obj_id> all_tag_ids() const;
};

}  // namespace navcore
