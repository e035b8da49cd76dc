/*
 * Reads a category table from JSON text and checks it strictly, throwing Category_table_error with
 * the file name and the first problem found. A Reader made for one read takes languages first,
 * then categories with their OSM key=value forms and per-language display names, then an optional
 * list of kinds from a fixed set. Names are unique across categories and kinds, and no form may be
 * in two categories. Once all are read, index maps each OSM key and value to its category's
 * position.
 */
#include "mapbuild/category_table.h"

#include <algorithm>
#include <fstream>
#include <json/reader.h>
#include <json/value.h>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <utf8.h>

namespace mapbuild {
namespace {

// Texts of the table end up in map files and in search keys: UTF-8
// without control characters (a NUL would cut them short).
bool plain_text(const std::string& s) {
    // The cast keeps bytes of 0x80 and above from comparing as negative, so they pass here and are
    // judged by the UTF-8 check.
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return utf8::is_valid(s.begin(), s.end());
}

class Reader {
public:
    explicit Reader(const std::string& file) : file_(file) {}

    Category_table read(const std::string& text) {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        // The table nests a few levels; the reader recurses per level, so a
        // damaged file of nested brackets must not exhaust the stack.
        builder["stackLimit"] = 64;
        std::unique_ptr<Json::CharReader> parser(builder.newCharReader());
        Json::Value root;
        std::string errors;
        bool parsed = false;
        // A parser exception is treated like a parse failure, and its message is used as the error
        // text.
        try {
            parsed = parser->parse(text.data(), text.data() + text.size(), &root, &errors);
        } catch (const Json::Exception& e) {
            errors = e.what();
        }
        if (!parsed) fail("not JSON: " + first_line(errors));
        if (!root.isObject()) fail("not a JSON object");
        Category_table t;
        const Json::Value& languages = root["languages"];
        // Languages are read first because each display map is checked against them.
        if (!languages.isArray() || languages.empty()) fail("\"languages\" must list the display-name locales");
        for (const Json::Value& l : languages) {
            if (!l.isString() || l.asString().empty() || !plain_text(l.asString()))
                fail("\"languages\": every entry must be a locale name");
            if (std::find(t.languages.begin(), t.languages.end(), l.asString()) != t.languages.end())
                fail("\"languages\": \"" + l.asString() + "\" is repeated");
            t.languages.push_back(l.asString());
        }
        const Json::Value& categories = root["categories"];
        if (!categories.isArray()) fail("\"categories\" must be an array");
        // Keyed by the form's exact text, so a form listed twice fails and names the category that
        // had it first. This holds whether the repeat is in the same category or another one.
        std::map<std::string, std::string> owner;  // "key=value" -> category
        for (Json::ArrayIndex i = 0; i < categories.size(); ++i) {
            const Json::Value& c = categories[i];
            Category category;
            category.name = entry_name(c, "categories", i);
            const std::string where = "category \"" + category.name + "\"";
            const Json::Value& osm = c["osm"];
            if (!osm.isArray() || osm.empty()) fail(where + ": \"osm\" must list key=value forms");
            for (const Json::Value& form : osm) {
                // Non-string forms become styled JSON text, which key_value never accepts; trimmed
                // drops the newline that styling adds, for the message.
                std::string text = form.isString() ? form.asString() : form.toStyledString();
                auto tag = key_value(text);
                if (!tag) fail(where + ": unknown OSM key form \"" + trimmed(text) + "\" (expected key=value)");
                auto [it, fresh] = owner.emplace(text, category.name);
                if (!fresh) fail(where + ": \"" + text + "\" is already in category \"" + it->second + "\"");
                category.osm.push_back(*tag);
            }
            category.display = display(c, where, t.languages);
            t.categories.push_back(std::move(category));
        }
        const Json::Value& kinds = root["kinds"];
        // The list is optional: a null value has size 0, so the loop is skipped.
        if (!kinds.isNull() && !kinds.isArray()) fail("\"kinds\" must be an array");
        for (Json::ArrayIndex i = 0; i < kinds.size(); ++i) {
            Object_kind kind;
            kind.name = entry_name(kinds[i], "kinds", i);
            const std::string where = "kind \"" + kind.name + "\"";
            const auto& known = Category_table::known_kinds();
            if (std::find(known.begin(), known.end(), kind.name) == known.end())
                fail(where + ": not a kind of object the map has");
            kind.display = display(kinds[i], where, t.languages);
            t.kinds.push_back(std::move(kind));
        }
        // Built only after every category is in place, since the index holds positions in
        // categories.
        t.index();
        return t;
    }

private:
    // Every check ends here, so the read stops at the first problem.
    [[noreturn]] void fail(const std::string& what) const { throw Category_table_error(file_ + ": " + what); }

    static std::string first_line(const std::string& s) {
        // If the text starts with a newline, the first line is empty and the whole text is
        // returned instead.
        std::string line = s.substr(0, s.find('\n'));
        return line.empty() ? s : line;
    }
    static std::string trimmed(const std::string& s) {
        size_t a = s.find_first_not_of(" \n\t"), b = s.find_last_not_of(" \n\t");
        return a == std::string::npos ? "" : s.substr(a, b - a + 1);
    }

    // A name that no entry of the table had before (categories and kinds
    // share the tag names).
    std::string entry_name(const Json::Value& entry, const char* list, Json::ArrayIndex i) {
        const std::string where = std::string("\"") + list + "\" entry " + std::to_string(i + 1);
        if (!entry.isObject()) fail(where + " is not an object");
        const Json::Value& name = entry["name"];
        if (!name.isString() || name.asString().empty()) fail(where + " has no \"name\"");
        if (!plain_text(name.asString())) fail(where + ": the name is not plain UTF-8 text");
        const std::string n = name.asString();
        // names_ lives for the whole read, so a kind may not reuse a category's name either.
        if (!names_.insert(n).second) fail(where + ": \"" + n + "\" is repeated");
        return n;
    }

    // Key: lower-case letters, digits, '_' and ':'; value: plain text
    // without '=', '*' or white space.
    static std::optional<std::pair<std::string, std::string>> key_value(const std::string& text) {
        // "amenity=cafe" gives ("amenity", "cafe"). "=cafe", "amenity=", "Amenity=cafe" and
        // "a=b=c" (value "b=c") are refused. A tab in the value is caught by plain_text.
        const size_t eq = text.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) return std::nullopt;
        const std::string key = text.substr(0, eq), value = text.substr(eq + 1);
        for (char c : key)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ':')) return std::nullopt;
        if (!plain_text(value)) return std::nullopt;
        for (char c : value)
            if (c == '=' || c == ' ' || c == '*') return std::nullopt;
        return std::make_pair(key, value);
    }

    std::map<std::string, std::string> display(const Json::Value& entry, const std::string& where,
                                               const std::vector<std::string>& languages) const {
        const Json::Value& d = entry["display"];
        if (!d.isObject()) fail(where + ": \"display\" must give a name per language");
        std::map<std::string, std::string> out;
        // Every locale given must be in languages and carry non-empty plain text. After that,
        // every listed language must have been given.
        for (const std::string& locale : d.getMemberNames()) {
            if (std::find(languages.begin(), languages.end(), locale) == languages.end())
                fail(where + ": display language \"" + locale + "\" is not in \"languages\"");
            if (!d[locale].isString() || d[locale].asString().empty() || !plain_text(d[locale].asString()))
                fail(where + ": display name in \"" + locale + "\" must be a text");
            out[locale] = d[locale].asString();
        }
        for (const std::string& locale : languages)
            if (!out.count(locale)) fail(where + ": no display name in \"" + locale + "\"");
        return out;
    }

    std::string file_;
    std::set<std::string> names_;
};

}  // namespace

const std::vector<std::string>& Category_table::known_kinds() {
    // Built once on first call and kept for the program's life.
    static const std::vector<std::string> kinds = {"country", "region", "city",   "town",  "village",
                                                   "hamlet",  "suburb", "street", "square"};
    return kinds;
}

const Category* Category_table::find_category(std::string_view name) const {
    // A linear search by name; the pointer is valid until categories changes.
    for (const Category& c : categories)
        if (c.name == name) return &c;
    return nullptr;
}

const Object_kind* Category_table::find_kind(std::string_view name) const {
    for (const Object_kind& k : kinds)
        if (k.name == name) return &k;
    return nullptr;
}

void Category_table::index() {
    // Cleared first, so index can be called again after the lists change.
    by_key_.clear();
    for (size_t i = 0; i < categories.size(); ++i)
        for (const auto& [key, value] : categories[i].osm) by_key_[key].emplace(value, uint32_t(i));
}

void Category_table::sort_unique(std::vector<uint32_t>& v) {
    // Sorted first because unique only drops adjacent repeats: {3, 1, 3} becomes {1, 3}.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

Category_table parse_category_table(const std::string& json_text, const std::string& file) {
    // The file name only prefixes error messages.
    return Reader(file).read(json_text);
}

Category_table read_category_table(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Read whole in binary, so bytes reach the parser unchanged. A failure to open or to read
    // throws with the path.
    if (!in) throw Category_table_error(path + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) throw Category_table_error(path + ": cannot be read");
    return parse_category_table(text.str(), path);
}

}  // namespace mapbuild
