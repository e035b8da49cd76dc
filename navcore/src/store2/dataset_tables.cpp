/*
 * Name normalisation helpers and the per-dataset tables of layers, languages, name classes and
 * tags. Case mapping takes a fast path for ASCII-only text and otherwise maps Unicode one code
 * point at a time. fold_letter_io rewrites U+0451 as U+0435 for the keyword index. The register
 * and translate functions forward to each table's get_or_create and to_global. Dataset_tables
 * attaches global layer ids and texts to tag records, drops slot-scoped ids in forget_db, and
 * rebuilds the folded keyword index from every tag's display names.
 */
#include "navcore/store2/dataset_tables.h"

#include <utf8.h>

#include "navcore/utf8.h"
#include "platform/log.h"
#include "platform/text_case.h"

namespace navcore {
namespace {

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Unicode case mapping code point by code point; invalid sequences become
// U+FFFD, as the application string does.
String map_case(std::string_view text, uint32_t (*map)(uint32_t)) {
    String out;
    out.reserve(text.size());
    auto it = text.begin();
    while (it != text.end()) {
        // cp starts as U+FFFD, so when a sequence throws, the replacement character is what gets
        // mapped after the skip.
        uint32_t cp = 0xFFFD;
        try {
            cp = utf8::next(it, text.end());
        } catch (const utf8::exception&) {
            // Skip the bad lead byte and any continuation bytes after it.
            ++it;
            while (it != text.end() && utf8_is_continuation(static_cast<unsigned char>(*it))) ++it;
        }
        char buf[4];
        // Four bytes hold any UTF-8 sequence; the encoder's return value is the number of bytes to
        // append.
        out.append(buf, utf8_encode(map(cp), buf));
    }
    return out;
}

}  // namespace

String lowercase_name(std::string_view name) {
    if (!is_ascii(name)) return map_case(name, platform::to_lower);
    // On the ASCII path only A to Z change, each by adding 32, so the length is kept; for example,
    // "Ab" becomes "ab".
    String out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

String uppercase_name(std::string_view name) {
    if (!is_ascii(name)) return map_case(name, platform::to_upper);
    String out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

String fold_letter_io(std::string_view utf8) {
    // In valid UTF-8 the byte D1 only leads a sequence, so the pair D1 91 is
    // always U+0451 and its replacement D0 B5 (U+0435) has the same length.
    String out(utf8);
    // The bound i + 1 < size keeps the pair inside the string, and the extra ++i skips the byte
    // just rewritten.
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (static_cast<unsigned char>(out[i]) == 0xD1 && static_cast<unsigned char>(out[i + 1]) == 0x91) {
            out[i] = static_cast<char>(0xD0);
            out[i + 1] = static_cast<char>(0xB5);
            ++i;
        }
    return out;
}

obj_id register_layer_id(Layer_table& table, std::string_view name, obj_id db_id) {
    return table.get_or_create(name, db_id);
}
obj_id register_language_id(Language_table& table, std::string_view name, obj_id db_id) {
    return table.get_or_create(name, db_id);
}
obj_id register_nameclass_id(Nameclass_table& table, std::string_view name, obj_id db_id) {
    return table.get_or_create(name, db_id);
}
obj_id register_tag_id(Tag_table& table, std::string_view name, obj_id db_id) {
    return table.get_or_create(name, db_id);
}

obj_id translate_lang_id(const Language_table& table, obj_id id) { return table.to_global(id); }
obj_id translate_nameclass_id(const Nameclass_table& table, obj_id id) { return table.to_global(id); }

obj_id language_id_of(obj_id language) {
    // An id that already carries a type is returned unchanged; a bare integral value is taken as a
    // language index in slot 0.
    if (obj_type(language) != 0) return language;
    uint32_t index = obj_integral_value(language);
    return make_integral_obj_id(o_language, 0, index);  // 0xFFFFFFFF gives 0
}

const Status_words& status_words(const Nameclass_record& record, obj_id language) {
    auto it = record.texts_by_language.find(language_id_of(language));
    // Falls back to the record's default texts when the language has no set of its own.
    return it == record.texts_by_language.end() ? record.default_texts : it->second;
}

obj_id Dataset_tables::to_global(obj_id id) const {
    switch (obj_type(id)) {
    case o_layer: return layers.to_global(id);
    case o_language: return languages.to_global(id);
    case o_tag: return tags.to_global(id);
    case o_nameclass: return nameclasses.to_global(id);
    default: return invalid_obj_id;
    }
}

void Dataset_tables::add_tag_layer(const Registration_context& context, uint32_t layer_index) {
    // The slot-scoped index is turned into a global layer id before it is stored; nothing is added
    // when context.tag is not found.
    obj_id layer = layers.to_global(make_integral_obj_id(o_layer, context.db_slot, layer_index));
    if (Tag_record* tag = tags.find(context.tag)) tag->layers.insert(layer);
}

void Dataset_tables::add_tag_text(const Registration_context& context, std::string_view text) {
    if (Tag_record* tag = tags.find(context.tag)) tag->texts.emplace(text);
}

void Dataset_tables::forget_db(uint32_t db_slot) {
    layers.forget_db(db_slot);
    nameclasses.forget_db(db_slot);
    languages.forget_db(db_slot);
    tags.forget_db(db_slot);
}

void Dataset_tables::update_hier_tag_keyword_index() {
    platform::log_printf("Global_dataset::update_hier_tag_keyword_index()");
    // Cleared first, so the index holds only names of tags that still exist.
    hier_tag_keywords.clear();
    for (obj_id id : all_tag_ids()) {
        const Tag_record* tag = tags.find(id);
        if (!tag) continue;
        for (const auto& [language, name] : tag->display_names) hier_tag_keywords.emplace(fold_letter_io(name), id);
    }
}

std::set<obj_id> Dataset_tables::all_tag_ids() const {
    std::set<obj_id> ids;
    for (uint32_t i = 0; i < tags.size(); ++i) ids.insert(ids.end(), tags.global_id(i));
    return ids;
}

}  // namespace navcore
