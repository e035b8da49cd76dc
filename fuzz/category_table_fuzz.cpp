// Arbitrary bytes as the category table: the reader either returns a table
// whose every category and kind has a display name in each of its
// languages, or refuses it with Category_table_error; nothing else escapes
// and the lookup of an object's categories stays within the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mapbuild/category_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mapbuild::Category_table table;
    try {
        table = mapbuild::parse_category_table(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    } catch (const mapbuild::Category_table_error&) {
        return 0;
    }
    for (const auto& c : table.categories) {
        if (c.name.empty() || c.osm.empty() || c.display.size() != table.languages.size()) abort();
        // The object that has exactly this category's first form.
        const std::string& key = c.osm.front().first;
        const std::string& value = c.osm.front().second;
        auto found = table.categories_of([&](const char* k) { return key == k ? value.c_str() : nullptr; });
        if (found.size() != 1 || &table.categories.at(found[0]) != &c) abort();
    }
    for (const auto& k : table.kinds)
        if (k.display.size() != table.languages.size()) abort();
    return 0;
}
