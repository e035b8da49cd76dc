/*
 * Keeps a least-recently-used cache of key points addressed by hint key, with a hash that folds
 * every key field into one value. The entries list holds key and point with the most recent at the
 * front, and the index maps each key to its list position. find moves a hit to the front; insert
 * skips keys already present, adds new ones at the front and drops entries from the back while the
 * count exceeds capacity_.
 */
#include "navcore/router/hint_cache.h"

#include <bit>

namespace navcore {
namespace {

// Folds one value into the running hash with shifts of the previous hash, so the order of the
// calls in the hash below changes the result.
size_t mix(size_t h, uint64_t v) { return h ^ (size_t(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

// Equal floats hash alike: 0.0 and -0.0 compare equal.
uint64_t float_bits(float f) { return f == 0.0f ? 0 : std::bit_cast<uint32_t>(f); }

}  // namespace

size_t Hint_key_hash::operator()(const Hint_key& k) const {
    size_t h = 0;
    h = mix(h, uint32_t(k.x));
    h = mix(h, uint32_t(k.y));
    h = mix(h, float_bits(k.heading));
    h = mix(h, k.hint_param1);
    // Puts heading_valid above the low byte of second_flag, so heading_valid 1 with second_flag 0
    // gives 256 and does not collide with heading_valid 0 and second_flag 1.
    h = mix(h, uint64_t(k.heading_valid) << 8 | k.second_flag);
    h = mix(h, uint32_t(k.kind));
    h = mix(h, uint32_t(k.hint_param2));
    h = mix(h, k.hint_param3);
    h = mix(h, uint32_t(k.hint_param4));
    return h;
}

const Key_point* Hint_cache::find(const Hint_key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // splice relinks the node without invalidating the iterator stored in the index, so the
    // returned pointer stays valid until the entry is evicted or cleared.
    entries_.splice(entries_.begin(), entries_, it->second);
    return &it->second->second;
}

void Hint_cache::insert(const Hint_key& key, const Key_point& point) {
    // A duplicate key keeps its old point and its place in the order.
    if (index_.count(key)) return;
    entries_.emplace_front(key, point);
    index_.emplace(key, entries_.begin());
    // With capacity_ 0, the entry just added is evicted at once.
    while (index_.size() > capacity_) {
        index_.erase(entries_.back().first);
        entries_.pop_back();
    }
}

void Hint_cache::clear() {
    index_.clear();
    entries_.clear();
}

}  // namespace navcore
