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
    // A table made at tick `created`.
    explicit Jam_table(uint32_t created) : created_(created) {}

    // The entry of a traffic source id; null when the table has none.
    const Value* find(uint64_t source_id) const;
    // The entry of a source id, made with new_value() when absent. Only
    // for the builder of a table that is not published yet.
    Value& entry(uint64_t source_id);
    size_t size() const { return entries_.size(); }
    // Every entry of another table, overwriting entries of the same id (an
    // incremental update starts from the current table's entries).
    void copy_entries(const Jam_table& other);
    // Tick count (low 32 bits, ms) when the table was made.
    uint32_t created() const { return created_; }
    // Makes the creation time later than `previous` (one tick later when the
    // clock gave the same millisecond): readers reload speeds only for a
    // table newer than the last one they loaded.
    void created_after(uint32_t previous);

private:
    std::unordered_map<uint64_t, Value> entries_;
    uint32_t created_;
};

// Told of every publication, under the holder's lock, whether jams were or
// are involved (the table replaced or the new one has entries). The router
// side queues a re-route of the current route on it; the lock order is the
// holder's lock, then the listener's own.
class Jam_publish_listener {
public:
    virtual ~Jam_publish_listener() = default;
    virtual void jams_published(bool jams_involved) = 0;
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
    // refused: the assertion "table"). Its creation time is made later than
    // the current table's; the publish listener is told under the lock.
    void set(Shared_ptr<Jam_table> table);
    void replace(Shared_ptr<Jam_table> table) { set(std::move(table)); }
    // Publishes an empty table; jams are involved when the current one has
    // entries.
    void clear();
    // Null removes it. The listener must outlive its installation.
    void set_publish_listener(Jam_publish_listener* listener);

private:
    void publish(Shared_ptr<Jam_table> table);

    Shared_ptr<Jam_table> current_;
    Jam_publish_listener* listener_ = nullptr;
    mutable Named_mutex lock_;
};

}  // namespace navcore
