#pragma once
// The legend name cache of a single-path sink: names decoded from one map
// page, keyed by the page id and the byte offset of their attribute
// record, so that later paths of the page that refer back to a name take
// it from here instead of decoding it again. Emptied whenever reading moves
// to another page (the keys are offsets within one page).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

// A name as the reader reports it.
struct Legend_name_source {
    int32_t kind = 0;
    int32_t zero = 0;
    int32_t flags = 0;  // bit 0: the name runs against the line
    obj_id language = invalid_obj_id;
    obj_id name_class = invalid_obj_id;
};

struct Legend_entry {
    uint32_t key[2] = {0, 0};  // page id, attribute offset in the page
    Legend_name_source source;
    String text;  // UTF-8
};

class Legend_name_cache {
public:
    Legend_name_cache();
    Legend_name_cache(const Legend_name_cache&) = delete;
    Legend_name_cache& operator=(const Legend_name_cache&) = delete;

    // True at once with the bypass flag. Otherwise a hit appends the entry
    // to the legend names and is true; a miss is false.
    bool find_cached_legend(uint32_t page, uint32_t offset, bool trace);
    // Caches the name under the current key (an existing entry keeps its
    // name source and takes the new text; `text` is left with the old one)
    // and appends it to the legend names.
    void add_legend_name(const Legend_name_source& source, String& text, bool trace);
    // Forgets every entry and the legend names.
    void clear();
    size_t size() const { return entries_.size(); }
    size_t bucket_count() const { return entries_.bucket_count(); }

    // The names gathered for the current object.
    std::vector<const Legend_entry*> legend_names;
    uint32_t current_key[2] = {0, 0};
    bool bypass = false;

private:
    struct Key {
        uint32_t k0, k1;
        bool operator==(const Key&) const = default;
    };
    struct Key_hash {
        size_t operator()(const Key& k) const {
            uint32_t seed = 0;
            seed ^= k.k0 + 0x9E3779B9u + (seed << 6) + (seed >> 2);
            seed ^= k.k1 + 0x9E3779B9u + (seed << 6) + (seed >> 2);
            return seed;
        }
    };
    std::unordered_map<Key, Legend_entry, Key_hash> entries_;
};

}  // namespace navcore
