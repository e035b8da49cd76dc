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
    return entries_.try_emplace(source_id, new_value()).first->second;
}

Jam_table_ref::Jam_table_ref() : current_(new Jam_table) {}

Shared_ptr<Jam_table> Jam_table_ref::get() const {
    Mutex_guard guard(lock_);
    return current_;
}

void Jam_table_ref::replace(Shared_ptr<Jam_table> table) {
    NAVCORE_ASSERT(table);
    Shared_ptr<Jam_table> old;
    {
        Mutex_guard guard(lock_);
        old = current_;
        current_ = std::move(table);
    }
    // The old table goes here, outside the lock, when this was its last user.
}

}  // namespace navcore
