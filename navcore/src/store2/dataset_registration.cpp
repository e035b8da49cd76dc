// Registering an opened database with the dataset: its search trees, its
// packed metadata (languages, layers, name classes, tags) and the reset of
// the spatial query context.
#include <map>

#include "navcore/assert.h"
#include "navcore/store2/db_indexes.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/obj_page_source.h"
#include "navcore/store2/packed_reader.h"
#include "navcore/store2/sp_index.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Reads the packed metadata and applies each entry as soon as it is read;
// false at the first field that cannot be read.
class Packed_metadata_reader {
public:
    Packed_metadata_reader(Packed_reader& in, Dataset_tables& tables, uint32_t slot)
        : in_(in), t_(tables), context_{slot} {}

    bool read() {
        uint32_t language_flag = 0, languages = 0, layers = 0, nameclasses = 0, tags = 0;
        if (!in_.read_varint(language_flag)) return false;
        if (language_flag != 0 && !in_.read_varint(languages)) return false;
        if (!in_.read_varint(layers) || !in_.read_varint(nameclasses) || !in_.read_varint(tags)) return false;
        // Counts come from the file: each entry takes at least one byte, so
        // a damaged count only ends in a failed read.
        for (uint32_t i = 0; i < languages; ++i)
            if (!language()) return false;
        for (uint32_t i = 0; i < layers; ++i)
            if (!layer()) return false;
        for (uint32_t i = 0; i < nameclasses; ++i)
            if (!nameclass()) return false;
        for (uint32_t i = 0; i < tags; ++i)
            if (!tag()) return false;
        return true;
    }

private:
    obj_id scoped(Obj_type type, uint32_t index) const { return make_integral_obj_id(type, context_.db_slot, index); }

    bool language() {
        uint32_t index;
        String name;
        if (!in_.read_varint(index) || !in_.read_string(name)) return false;
        obj_id id = register_language_id(t_.languages, name, scoped(o_language, index));
        if (Language_record* record = t_.languages.find(id)) record->label = name;
        context_.language = id;
        return true;
    }

    bool layer() {
        uint32_t index, type;
        String name;
        if (!in_.read_varint(index) || !in_.read_varint(type) || !in_.read_string(name)) return false;
        obj_id id = register_layer_id(t_.layers, name, scoped(o_layer, index));
        if (Layer_record* record = t_.layers.find(id)) record->type = int32_t(type);
        context_.layer = id;
        return true;
    }

    bool nameclass() {
        uint32_t index, reserved, sets;
        String name;
        if (!in_.read_varint(index) || !in_.read_varint(reserved) || !in_.read_string(name) ||
            !in_.read_varint(sets))
            return false;
        obj_id id = register_nameclass_id(t_.nameclasses, name, scoped(o_nameclass, index));
        context_.nameclass = id;
        for (uint32_t s = 0; s < sets; ++s) {
            uint32_t language;
            Status_words words;
            if (!in_.read_varint(language)) return false;
            for (String& text : words)
                if (!in_.read_string(text)) return false;
            obj_id lang = translate_lang_id(t_.languages, scoped(o_language, language));
            if (Nameclass_record* record = t_.nameclasses.find(translate_nameclass_id(t_.nameclasses, id)))
                record->texts_by_language[lang] = std::move(words);
        }
        return true;
    }

    bool tag() {
        uint32_t index, flags, names, texts, layers;
        String name;
        if (!in_.read_varint(index) || !in_.read_varint(flags) || !in_.read_string(name) ||
            !in_.read_varint(names) || !in_.read_varint(texts) || !in_.read_varint(layers))
            return false;
        obj_id id = register_tag_id(t_.tags, name, scoped(o_tag, index));
        context_.tag = id;
        if (Tag_record* record = t_.tags.find(id)) record->flags |= flags;
        for (uint32_t i = 0; i < names; ++i) {
            uint32_t language;
            String display;
            if (!in_.read_varint(language) || !in_.read_string(display)) return false;
            if (Tag_record* record = t_.tags.find(id))
                record->display_names[translate_lang_id(t_.languages, scoped(o_language, language))] =
                    std::move(display);
        }
        for (uint32_t i = 0; i < texts; ++i) {
            String text;
            if (!in_.read_string(text)) return false;
            t_.add_tag_text(context_, text);
        }
        for (uint32_t i = 0; i < layers; ++i) {
            uint32_t layer;
            if (!in_.read_varint(layer)) return false;
            t_.add_tag_layer(context_, layer);
        }
        return true;
    }

    Packed_reader& in_;
    Dataset_tables& t_;
    Registration_context context_;
};

}  // namespace

Shared_ptr<Db_indexes> Global_dataset::db_indexes(uint32_t db_slot) {
    if (db_slot == 0) db_slot = pager_->current_db();
    make_page_id(db_slot, 0);  // checks the slot
    for (;;) {
        std::shared_ptr<const Db_index_map> current = db_indexes_.load();
        auto it = current->find(db_slot);
        if (it != current->end()) return it->second;
        // First request for this database: publish a map with its record.
        // Should another thread publish first, its map is taken up and the
        // record made here is dropped (unpinning its page) if it lost.
        Shared_ptr<Db_indexes> made(new Db_indexes(*pager_, db_slot));
        auto next = std::make_shared<Db_index_map>(*current);
        next->emplace(db_slot, made);
        std::shared_ptr<const Db_index_map> expected = current;
        if (db_indexes_.compare_exchange(expected, std::move(next)))
            return made;
    }
}

uint32_t Global_dataset::register_db(uint32_t db_slot) {
    platform::log_printf("Global_dataset::register_db(%u)", db_slot);
    Unique_lock lock(navcore_global_mutexes().db_open_close);
    if (pager_->metadata(db_slot)) db_indexes(db_slot);
    edit_tables([&](Dataset_tables& tables) {
        read_packed_metadata(tables, db_slot);
        tables.update_hier_tag_keyword_index();
    });
    reset_sp_index();
    return db_slot;
}

uint32_t Global_dataset::unregister_db(uint32_t db_slot) {
    // The slot's trees go with it: their record keeps a page of the
    // database pinned, which must be let go before the pager closes it.
    // Its objects go too: they would otherwise stay for the run, and
    // answer ids of a database that is no longer there. The tables keep
    // what the database brought, but not the ids scoped to its slot.
    for (;;) {
        std::shared_ptr<const Db_index_map> current = db_indexes_.load();
        if (!current->count(db_slot)) break;
        auto next = std::make_shared<Db_index_map>(*current);
        next->erase(db_slot);
        std::shared_ptr<const Db_index_map> expected = current;
        if (db_indexes_.compare_exchange(expected, std::move(next)))
            break;
    }
    edit_tables([&](Dataset_tables& tables) { tables.forget_db(db_slot); });
    size_t dropped = objects_->drop_db(db_slot);
    platform::log_printf("Global_dataset::unregister_db(%u): %zu cached objects dropped", db_slot, dropped);
    reset_sp_index();
    return db_slot;
}

void Global_dataset::reset_sp_index() {
    NAVCORE_ASSERT(sp_index_.get() != nullptr && "px != 0");
    sp_index_->mark_stale();
}

void Global_dataset::read_packed_metadata(Dataset_tables& tables, uint32_t db_slot) {
    Page_id first = make_page_id(db_slot, packed_metadata_page_index);
    Obj_page_source source(*pager_, first, 0, 0, Record_window::packed_metadata);
    Packed_reader in(&source);
    Packed_metadata_reader reader(in, tables, db_slot);
    if (!reader.read())
        platform::log_printf("Global_dataset::read_packed_metadata(%u): the packed metadata ends early", db_slot);
}

}  // namespace navcore
