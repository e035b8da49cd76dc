/*
 * Reads a product properties file in JSON into a Product_props tree. read_product_props calls
 * read_json_properties_file, which counts the load, resets the props and reads the whole file into
 * a string. read_json_properties_text then strips a UTF-8 byte order mark, parses, and reads the
 * root array: element 0 is the top record and element 1 holds its child entries, each again a
 * [record, children] pair. Within a record, the System and Layer settings trees are read here key
 * by key through read_keys, and the other two groups through the tree readers. Failures throw, and
 * read_product_props turns any std::exception into false.
 */
#include "navcore/render/props_reader.h"

#include <json/json.h>

#include <memory>

#include "navcore/assert.h"
#include "navcore/engine_file.h"
#include "navcore/errors.h"
#include "navcore/store2/json_text.h"
#include "platform/log.h"
#include "props_tree_readers.h"

namespace navcore {
namespace {

// The table's order, except that "Default display mode fast mode enable"
// follows "Voice language" and "Disabled poi layers" precedes "Jam speed
// caps (km/h)".
constexpr const char* system_keys[] = {"Position search layers",
                                       "Name search layers",
                                       "Name search max. results",
                                       "Scale128 factor",
                                       "Language",
                                       "Fallback language",
                                       "Common name format",
                                       "GPS emulator speed",
                                       "GPS emulator junction pause",
                                       "GPS emulator junction slope",
                                       "GPS emulator junction slope dist",
                                       "Jam fix radius",
                                       "Default display mode",
                                       "Voice name",
                                       "Voice language",
                                       "Default display mode fast mode enable",
                                       "Common name format disable layers",
                                       "Disabled poi layers",
                                       "Jam speed caps (km/h)"};

// The keys of a Layer_settings node, read in this order.
constexpr const char* layer_settings_keys[] = {"Packet name", "Packet rank", "Layers", "Common name format"};

// The six blanks of the C locale, tested as literal characters, so the result never depends on the
// process locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

// The check runs once, on the first call. The list must hold as many keys as System_settings has
// fields, and each key must name one of them; otherwise the assertion fires on every call.
std::span<const char* const> system_settings_read_order() {
    static const bool checked = [] {
        if (std::size(system_keys) != System_settings::fields().size()) return false;
        for (const char* key : system_keys)
            if (!find_field(System_settings::fields(), key)) return false;
        return true;
    }();
    NAVCORE_ASSERT(checked);
    return system_keys;
}

// Cuts blanks off both ends of each entry in place and logs every entry it changes. For example "
// roads\t" becomes "roads", and an entry of blanks only becomes empty. Entries with nothing to cut
// are left untouched and are not logged.
void trim_whitespace(String_list& list) {
    for (String& entry : list) {
        size_t begin = 0;
        size_t end = entry.size();
        while (begin < end && is_blank(entry[begin])) ++begin;
        while (end > begin && is_blank(entry[end - 1])) --end;
        if (begin == 0 && end == entry.size()) continue;
        String trimmed = entry.substr(begin, end - begin);
        platform::log_printf("trim_whitespace(): replacing '%s' with '%s'", entry.c_str(), trimmed.c_str());
        entry = std::move(trimmed);
    }
}

// Reads the whole file into text. A failed open, size or read throws E_unable_to_open_file naming
// the path. The string is first sized to the file and then cut to the bytes the read returned, so
// a short read leaves only what was read.
void read_file_to_string(const String& path, std::string& text) {
    std::unique_ptr<Engine_file> file = open_engine_file(std::string(path.data(), path.size()), Engine_file::read_only);
    if (!file || !file->is_open()) throw E_unable_to_open_file(string_printf("cannot open '%s'", path.c_str()));
    int64_t size = file->size();
    if (size < 0) throw E_unable_to_open_file(string_printf("cannot take the size of '%s'", path.c_str()));
    text.resize(static_cast<size_t>(size));
    int64_t got = file->read(text.data(), text.size());
    // The text is emptied before throwing, so the caller is not left with a partly filled buffer.
    if (got < 0) {
        text.clear();
        throw E_unable_to_open_file(string_printf("cannot read '%s'", path.c_str()));
    }
    text.resize(static_cast<size_t>(got));
}

void read_system_settings(System_settings& node, const Json::Value& key_object) {
    read_keys(node, key_object, system_settings_read_order(), "System");
}

// entries is an array of child entries, each [key object, child entries]; a null entry yields a
// child with no keys read. Each child is made from its parent, so it starts with the parent's
// settings shared. It is linked in before its keys are read, so a conversion that throws leaves it
// in the tree with the keys read so far.
void read_system_children(System_settings& parent, const Json::Value& entries) {
    unsigned n = props_json::count(entries, "System");
    for (unsigned i = 0; i < n; ++i) {
        const Json::Value& entry = props_json::element(entries, i, "System");
        System_settings* child = props_arena().make<System_settings>(From_parent{}, parent);
        parent.children.push_back(child);
        read_system_settings(*child, props_json::element(entry, 0, "System"));
        if (props_json::count(entry, "System") > 1) read_system_children(*child, props_json::element(entry, 1, "System"));
    }
}

// group_entry is [key object, child group entries]; for the root node it is the record's member
// itself.
void read_layer_settings(Layer_settings& node, const Json::Value& group_entry) {
    constexpr const char* group = "Layer settings (non-display)";
    read_keys(node, props_json::element(group_entry, 0, group), std::span<const char* const>(layer_settings_keys), group);
    if (props_json::count(group_entry, group) > 1) read_layer_settings_children(node, props_json::element(group_entry, 1, group));
}

void read_layer_settings_children(Layer_settings& parent, const Json::Value& entries) {
    constexpr const char* group = "Layer settings (non-display)";
    unsigned n = props_json::count(entries, group);
    for (unsigned i = 0; i < n; ++i) {
        Layer_settings* child = props_arena().make<Layer_settings>(From_parent{}, parent);
        parent.children.push_back(child);
        read_layer_settings(*child, props_json::element(entries, i, group));
    }
}

// Each of the four groups is optional: a missing or null member leaves that part of the record at
// its defaults. A record_object that is neither an object nor null makes member throw.
void read_props_node(Product_props& record, const Json::Value& record_object) {
    const Json::Value& system = props_json::member(record_object, "System", "record");
    if (!system.isNull()) {
        read_system_settings(record.system, props_json::element(system, 0, "System"));
        if (props_json::count(system, "System") > 1)
            read_system_children(record.system, props_json::element(system, 1, "System"));
    }
    const Json::Value& layer_display = props_json::member(record_object, "Layer display settings", "record");
    if (!layer_display.isNull()) read_ld_packet_node(record.layer_display, layer_display);
    const Json::Value& display_mode = props_json::member(record_object, "Display mode settings", "record");
    if (!display_mode.isNull()) read_display_mode_root(record.display_mode, display_mode);
    const Json::Value& layer_settings = props_json::member(record_object, "Layer settings (non-display)", "record");
    if (!layer_settings.isNull()) read_layer_settings(record.layer_settings, layer_settings);
}

void read_props_children(Product_props& record, const Json::Value& entries) {
    unsigned n = props_json::count(entries, "child records");
    for (unsigned i = 0; i < n; ++i) {
        const Json::Value& entry = props_json::element(entries, i, "child records");
        // A child record starts from the defaults, not from its parent.
        Product_props* child = props_arena().make<Product_props>();
        // As with the system children, the child is linked in before it is read.
        record.children.push_back(child);
        read_props_node(*child, props_json::element(entry, 0, "child record"));
        if (props_json::count(entry, "child record") > 1)
            read_props_children(*child, props_json::element(entry, 1, "child record"));
    }
}

void read_json_properties_text(std::string_view text, Product_props& props) {
    // Drops a UTF-8 byte order mark so the parser sees the text from its first value.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    Json::Value root;
    std::string errors;
    // After a syntax error the value holds what the parser built before it;
    // that much is read, and then the error is reported. A text nested too
    // deep is refused unread.
    bool parsed = parse_json_text(text, root, errors, true);
    if (!parsed) {
        // Every non-empty line of the parser's messages is logged on its own.
        for (size_t begin = 0; begin < errors.size();) {
            size_t end = errors.find('\n', begin);
            if (end == std::string::npos) end = errors.size();
            if (end > begin) platform::log_printf("read_json_properties_file(): %s", errors.substr(begin, end - begin).c_str());
            begin = end + 1;
        }
    }

    // The root is [top record, child entries]. A root that is an object gives a null record, which
    // reads nothing, and a scalar root throws.
    read_props_node(props, props_json::element(root, 0, "record entry"));
    if (props_json::count(root, "record entry") > 1) read_props_children(props, props_json::element(root, 1, "record entry"));

    if (!parsed) {
        // The message keeps the first two lines of the errors, joined by a space: "a\nb\nc" gives
        // "a b". "a\nb" also gives "a b", because the second find runs off the end. With no
        // newline at all, npos + 1 wraps to 0 and the whole text is kept.
        std::string first = errors.substr(0, errors.find('\n', errors.find('\n') + 1));
        for (char& c : first)
            if (c == '\n') c = ' ';
        throw E_fail(string_printf("JSON syntax error: %s", first.c_str()));
    }
}

void read_json_properties_file(const String& path, Product_props& props) {
    platform::log_printf("read_json_properties_file(%s)", path.c_str());
    // The load is counted and the props reset before the file is opened. A file that fails to open
    // or parse therefore still leaves the props reset and the load counted. refresh_packets
    // compares load_count() with its copy's to know when to copy the display trees again.
    props.count_load();
    props.reset();
    std::string text;
    read_file_to_string(path, text);
    read_json_properties_text(text, props);
}

// On any std::exception the reason is logged and false is returned with props_path unchanged. The
// props may then hold the defaults plus whatever was read before the failure.
bool read_product_props(Product_props& props, const String& path, String& props_path) {
    try {
        read_json_properties_file(path, props);
    } catch (const std::exception& e) {
        platform::log_printf("read_product_props(): '%s'", e.what());
        return false;
    }
    props_path = path;
    return true;
}

}  // namespace navcore
