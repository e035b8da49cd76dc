/*
 * Holds jam values keyed by source id in a table that is stamped with its creation tick, and
 * publishes whole tables through Jam_table_ref. A reader copies the current shared pointer under
 * lock_. A writer swaps in a new table, moves the new table's stamp past the old one's, and tells
 * the listener whether either table had entries.
 */
#include "navcore/store2/jam_table.h"

#include "navcore/assert.h"
#include "platform/clock.h"

namespace navcore {

Jam_table::Jam_table() : created_(static_cast<uint32_t>(platform::tick_count_ms())) {}

const Jam_table::Value* Jam_table::find(uint64_t source_id) const {
    auto it = entries_.find(source_id);
    return it == entries_.end() ? nullptr : &it->second;
}

Jam_table::Value& Jam_table::entry(uint64_t source_id) {
    // new_value() is evaluated on every call, but its result is stored only when source_id has no
    // entry yet; an existing value is returned unchanged.
    return entries_.try_emplace(source_id, new_value()).first->second;
}

void Jam_table::copy_entries(const Jam_table& other) {
    entries_.reserve(entries_.size() + other.entries_.size());
    // Ids that already exist take the other table's value.
    for (const auto& [id, value] : other.entries_) entries_.insert_or_assign(id, value);
}

void Jam_table::created_after(uint32_t previous) {
    // Tick counts wrap after 49 days: compare by difference.
    if (static_cast<int32_t>(created_ - previous) <= 0) created_ = previous + 1;
}

Jam_table_ref::Jam_table_ref() : current_(new Jam_table) {}

Shared_ptr<Jam_table> Jam_table_ref::get() const {
    Mutex_guard guard(lock_);
    return current_;
}

void Jam_table_ref::set(Shared_ptr<Jam_table> table) {
    NAVCORE_ASSERT(table);
    publish(std::move(table));
}

void Jam_table_ref::clear() { publish(Shared_ptr<Jam_table>(new Jam_table)); }

void Jam_table_ref::set_publish_listener(Jam_publish_listener* listener) {
    Mutex_guard guard(lock_);
    listener_ = listener;
}

void Jam_table_ref::publish(Shared_ptr<Jam_table> table) {
    Shared_ptr<Jam_table> old;
    {
        Mutex_guard guard(lock_);
        // Publishing an empty table over an empty one reports false, so a listener can skip work
        // when nothing changed.
        const bool involved = (current_ && current_->size() > 0) || table->size() > 0;
        if (current_) table->created_after(current_->created());
        old = current_;
        current_ = std::move(table);
        // The listener is called while lock_ is held.
        if (listener_) listener_->jams_published(involved);
    }
    // The old table goes here, outside the lock, when this was its last user.
}

}  // namespace navcore
