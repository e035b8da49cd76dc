#pragma once
// The router's cache of route hints: the Key_point made for each set of
// create_route_hint arguments, so that via and finish points requested
// again with identical arguments (every recalculation) skip the road
// search. Floats compare as floats, the other fields bytewise.
//
// Bounded: route guidance asks for a new start point at every reroute, so
// an unbounded cache would grow for as long as the program drives. The
// least recently used entry leaves first. Used under the "router" mutex.
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>

#include "navcore/router/key_point.h"

namespace navcore {

struct Hint_key {
    int32_t x = 0, y = 0;
    float heading = 0;
    uint32_t hint_param1 = 0;
    uint8_t heading_valid = 0, second_flag = 0;
    int32_t kind = 0;
    int32_t hint_param2 = 0;
    uint8_t hint_param3 = 0;
    int32_t hint_param4 = 0;

    friend bool operator==(const Hint_key&, const Hint_key&) = default;
};

struct Hint_key_hash {
    size_t operator()(const Hint_key& k) const;
};

class Hint_cache {
public:
    static constexpr size_t default_capacity = 256;

    explicit Hint_cache(size_t capacity = default_capacity) : capacity_(capacity ? capacity : 1) {}

    // The stored point, now the most recently used; null when absent.
    const Key_point* find(const Hint_key& key);
    // Stores a point unless the key is already there (the stored one
    // stays); the least recently used entry leaves when full.
    void insert(const Hint_key& key, const Key_point& point);
    void clear();
    size_t size() const { return index_.size(); }
    size_t capacity() const { return capacity_; }

private:
    using Entry = std::pair<Hint_key, Key_point>;
    size_t capacity_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<Hint_key, std::list<Entry>::iterator, Hint_key_hash> index_;
};

}  // namespace navcore
