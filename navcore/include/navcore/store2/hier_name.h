#pragma once
// Hierarchy names made by a name search: a display name with its
// normalised form and the hierarchy objects that carry it, by tag. They
// live in the dataset's hierarchy-name cache under transient ids while the
// search that made them lives.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "navcore/engine_string.h"
#include "navcore/named_mutex.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

struct Map_hier_name {
    obj_id id = invalid_obj_id;  // a transient id
    std::uint32_t value = 0;
    String display_name;     // UTF-8
    String normalized_name;  // normalize_name(display_name)
    // Dataset-wide tag id (0: none) -> hierarchy object.
    std::unordered_multimap<obj_id, obj_id, Obj_id_hash> objects;
};

// Equal values and byte-equal normalised names.
bool mergeable_p(const Map_hier_name& a, const Map_hier_name& b);
// Adds b's objects to a's (pairs a has already are added again); a's
// display name becomes b's when only b's is in mixed case. Fails
// "mergeable_p(rhs)" when they are not mergeable.
void merge_name_record(Map_hier_name& a, const Map_hier_name& b);
// Differs from its own lowercase and from its own uppercase form.
bool mixed_case_p(const String& text);

class Hier_name_cache {
public:
    // Files a copy under the record's id (replacing what was there, at the
    // same address) and returns it; valid until the id is removed.
    Map_hier_name& put(const Map_hier_name& name);
    // Null when absent.
    const Map_hier_name* find(obj_id id);
    void remove(obj_id id);
    std::size_t size();

private:
    struct Entry {
        std::uint32_t last_use = 0;
        Map_hier_name name;
    };
    Named_mutex mutex_{"Map_obj_cache<>::mutex"};
    std::unordered_map<obj_id, Entry, Obj_id_hash> items_;
};

}  // namespace navcore
