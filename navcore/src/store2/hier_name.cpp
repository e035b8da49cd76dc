/*
 * Merges and caches hierarchy name records. Two records can merge only when both their value and
 * their normalized name are equal. A merge adds the other record's objects to the first record's
 * objects and prefers a mixed-case display name. Hier_name_cache keeps one entry per id behind a
 * single mutex, and each put stamps the entry with the current tick count.
 */
#include "navcore/store2/hier_name.h"

#include "navcore/assert.h"
#include "navcore/store2/dataset_tables.h"
#include "platform/clock.h"

namespace navcore {

bool mergeable_p(const Map_hier_name& a, const Map_hier_name& b) {
    return a.value == b.value && a.normalized_name == b.normalized_name;
}

bool mixed_case_p(const String& text) {
    // Mixed case means the text differs from both its lowercase and its uppercase form: "Main" is
    // mixed, but "MAIN", "main" and "12" are not.
    return text != lowercase_name(text) && text != uppercase_name(text);
}

void merge_name_record(Map_hier_name& a, const Map_hier_name& rhs) {
    NAVCORE_ASSERT(mergeable_p(a, rhs));
    for (const auto& entry : rhs.objects) a.objects.insert(entry);
    // An all-one-case name gives way to a mixed-case one, so "MAIN ST" merged with "Main St" keeps
    // "Main St"; two mixed-case names keep a's.
    if (!mixed_case_p(a.display_name) && mixed_case_p(rhs.display_name)) a.display_name = rhs.display_name;
}

Map_hier_name& Hier_name_cache::put(const Map_hier_name& name) {
    Unique_lock lock(mutex_);
    Entry& entry = items_[name.id];
    entry.last_use = uint32_t(platform::tick_count_ms());
    // put may be passed a record that is already stored in this entry; the address check skips
    // copying a record onto itself.
    if (&entry.name != &name) entry.name = name;
    return entry.name;
}

const Map_hier_name* Hier_name_cache::find(obj_id id) {
    Unique_lock lock(mutex_);
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : &it->second.name;
}

void Hier_name_cache::remove(obj_id id) {
    Unique_lock lock(mutex_);
    items_.erase(id);
}

size_t Hier_name_cache::size() {
    Unique_lock lock(mutex_);
    return items_.size();
}

}  // namespace navcore
