// Display forms of names: "st. Lenina", "Lenina avenue", "Moscow (city)".
#include <cinttypes>
#include <exception>

#include "navcore/errors.h"
#include "navcore/store2/decoded_map_block.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_path.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Returns false when neither status words nor a tag apply (the caller then
// writes the bare name).
bool compose(const Dataset_tables& tables, std::string_view text, obj_id language, obj_id name_class, int type,
             String& out, obj_id tag) {
    // A set name class decides alone and the tag is never consulted. An unknown class, or one with
    // no status words for this language, gives the bare name.
    if (name_class != invalid_obj_id) {
        const Nameclass_record* record = tables.nameclasses.find(translate_nameclass_id(tables.nameclasses, name_class));
        if (!record) return false;
        const Status_words& words = status_words(*record, language);
        // Brief forms take words 1 and 3 as the words before and after the text, full forms take 0
        // and 2; a before word of "st." with no after word turns "Lenina" into "st. Lenina".
        const String& before = type == name_brief ? words[1] : words[0];
        const String& after = type == name_brief ? words[3] : words[2];
        if (before.empty() && after.empty()) return false;
        out.reserve(before.size() + text.size() + after.size() + 2);
        if (!before.empty()) out.append(before).append(1, ' ');
        out.append(text);
        if (!after.empty()) out.append(1, ' ').append(after);
        return true;
    }
    if (tag == invalid_obj_id) return false;
    const Tag_record* record = tables.tags.find(tag);
    if (!record) return false;
    // Uses the tag's display name for the language, or the default display name when that language
    // has none.
    auto it = record->display_names.find(language_id_of(language));
    const String& display = it == record->display_names.end() ? record->default_display_name : it->second;
    if (display.empty()) return false;
    // Skips the suffix when the text already holds it, compared lowercased, so "Moscow City" with
    // display "city" stays bare rather than becoming "Moscow City (city)".
    if (std::string_view(lowercase_name(text)).find(std::string_view(lowercase_name(display))) !=
        std::string_view::npos)
        return false;
    out.reserve(text.size() + display.size() + 3);
    out.append(text).append(" (").append(display).append(1, ')');
    return true;
}

}  // namespace

void format_name(const Dataset_tables& tables, const char* text, obj_id language, obj_id name_class, int type,
                 String& out, obj_id tag) {
    // True when text points at out's own buffer, as when a caller formats a string in place.
    const bool own_text = text != nullptr && text == out.c_str();
    // Bare requests, a missing language, and empty or null text all give the text unchanged; null
    // gives an empty string.
    if (type == name_bare || language == invalid_obj_id || text == nullptr || *text == '\0') {
        if (!own_text) out.assign(text ? text : "");
        return;
    }
    // Composing into the string that holds the text: work from a copy.
    String copy;
    if (own_text) {
        copy = out;
        text = copy.c_str();
    }
    out.clear();
    try {
        if (compose(tables, text, language, name_class, type, out, tag)) return;
    } catch (const E_store_db_error&) {
        throw;
    } catch (const std::exception& e) {
        platform::log_printf("Global_dataset::format_name(%s lang %" PRIx64 " nameclass %" PRIx64
                             ", %d): exception %s",
                             text, language, name_class, type, e.what());
    }
    // Reached when compose declines or throws, so out ends as the bare text.
    out.assign(text);
}

void Global_dataset::format_name(const Map_name& name, int type, String& out, obj_id tag) const {
    navcore::format_name(*tables(), name.text.c_str(), name.language, name.name_class, type, out, tag);
}

void Global_dataset::format_name(const Block_path_hier_link& name, int type, String& out, obj_id tag) const {
    navcore::format_name(*tables(), name.text, name.language, name.name_class, type, out, tag);
}

String Global_dataset::formatted_name(const Map_name& name, int type, obj_id tag) const {
    String out;
    format_name(name, type, out, tag);
    return out;
}

}  // namespace navcore
