#pragma once
// Live traffic as the engine reads it: one Jam_table per download, never
// changed once published, and its holder Jam_table_ref, whose get hands
// out a shared reference to the current table. Readers keep the table they
// took for as long as they need it; a replacement does not disturb them.
#include <array>
#include <cstdint>
#include <unordered_map>

#include "navcore/named_mutex.h"
#include "navcore/shared_ptr.h"

namespace navcore {

class Jam_table {
public:
    // The value of an entry: bytes 0-1 (1, 0, read by nobody), then the
    // direction record for direction flag 1 at bytes 2-5 and the one for
    // flag 0 at bytes 6-9, each {state, speed km/h, weight 0..255, level}.
    using Value = std::array<uint8_t, 10>;
    static constexpr uint32_t forward_record = 2;   // direction flag 1
    static constexpr uint32_t backward_record = 6;  // direction flag 0
    static constexpr Value new_value() { return {1, 0, 0, 0, 255, 0, 0, 0, 255, 0}; }

    Jam_table();

    // The entry of a traffic source id; null when the table has none.
    const Value* find(uint64_t source_id) const;
    // The entry of a source id, made with new_value() when absent. Only
    // for the builder of a table that is not published yet.
    Value& entry(uint64_t source_id);
    size_t size() const { return entries_.size(); }
    // Tick count (low 32 bits, ms) when the table was made.
    uint32_t created() const { return created_; }

private:
    std::unordered_map<uint64_t, Value> entries_;
    uint32_t created_;
};

class Jam_table_ref {
public:
    // Starts with an empty table.
    Jam_table_ref();
    Jam_table_ref(const Jam_table_ref&) = delete;
    Jam_table_ref& operator=(const Jam_table_ref&) = delete;

    // The current table; never null.
    Shared_ptr<Jam_table> get() const;
    // Publishes a complete table in place of the current one (null is
    // refused: the assertion "table").
    void replace(Shared_ptr<Jam_table> table);

private:
    Shared_ptr<Jam_table> current_;
    mutable Named_mutex lock_;
};

}  // namespace navcore
