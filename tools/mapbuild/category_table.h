#pragma once
// The table of categories that `mapgen` reads (resources/maps/categories.json,
// docs/map-format.md "Categories"): which OpenStreetMap tags make a point of
// interest of which category, the display names of the categories and of
// the kinds of hierarchy objects (street, village, ...) in the table's
// languages. Each category becomes a layer "poi:<name>" and a tag <name>;
// each kind a tag <name>.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mapbuild {

// A table that cannot be used: the message names the file and the entry.
class Category_table_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Category {
    std::string name;
    std::vector<std::pair<std::string, std::string>> osm;  // key, value
    std::map<std::string, std::string> display;           // by locale
    std::string layer() const { return "poi:" + name; }
};

// A kind of hierarchy object; the mapping knows which objects are of it.
struct Object_kind {
    std::string name;
    std::map<std::string, std::string> display;  // by locale
};

class Category_table {
public:
    std::vector<std::string> languages;  // the display-name locales, in table order
    std::vector<Category> categories;    // in table order
    std::vector<Object_kind> kinds;

    // The kinds the mapping gives objects.
    static const std::vector<std::string>& known_kinds();

    bool empty() const { return categories.empty() && kinds.empty(); }
    // The categories of an object with these tags, in table order (each
    // once); `get` gives a tag's value or nullptr.
    template <typename Get>
    std::vector<uint32_t> categories_of(Get get) const {
        std::vector<uint32_t> out;
        for (const auto& [key, values] : by_key_) {
            const char* v = get(key.c_str());
            if (!v) continue;
            auto it = values.find(std::string_view(v));
            if (it != values.end()) out.push_back(it->second);
        }
        if (out.size() > 1) sort_unique(out);
        return out;
    }
    const Category* find_category(std::string_view name) const;
    const Object_kind* find_kind(std::string_view name) const;

    // Builds the lookup of categories_of; the readers call it.
    void index();

private:
    static void sort_unique(std::vector<uint32_t>& v);
    std::map<std::string, std::map<std::string, uint32_t, std::less<>>> by_key_;
};

// `file` names the table in messages. Throws Category_table_error.
Category_table parse_category_table(const std::string& json_text, const std::string& file);
Category_table read_category_table(const std::string& path);

}  // namespace mapbuild
