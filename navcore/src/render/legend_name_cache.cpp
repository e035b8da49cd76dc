/*
 * Keeps legend entries keyed by page and offset, so that a legend met again reuses its stored
 * text. Each entry used is appended as a pointer to legend_names, in the order it is met.
 * find_cached_legend looks an entry up, and add_legend_name stores one under current_key, which
 * the caller must set first. clear empties both containers.
 */
#include "navcore/render/legend_name_cache.h"

#include <utility>

#include "platform/log.h"

namespace navcore {

Legend_name_cache::Legend_name_cache() : entries_(1) {
    entries_.max_load_factor(1.0f);
    legend_names.reserve(32);
}

bool Legend_name_cache::find_cached_legend(uint32_t page, uint32_t offset, bool trace) {
    // With bypass set, every lookup reports a hit and appends nothing to legend_names.
    if (bypass) return true;
    auto it = entries_.find(Key{page, offset});
    if (it == entries_.end()) return false;
    if (trace) platform::log_printf("  cached legend %s", it->second.text.c_str());
    legend_names.push_back(&it->second);
    return true;
}

void Legend_name_cache::add_legend_name(const Legend_name_source& source, String& text, bool trace) {
    // An existing key keeps the key and source it was first stored with; only its text is
    // replaced.
    auto [it, inserted] = entries_.try_emplace(Key{current_key[0], current_key[1]});
    Legend_entry& entry = it->second;
    if (inserted) {
        entry.key[0] = current_key[0];
        entry.key[1] = current_key[1];
        entry.source = source;
    }
    // Swapping hands the text over without a copy, and the caller's string gets back the entry's
    // previous text.
    std::swap(entry.text, text);
    if (trace) platform::log_printf("  legend %s", entry.text.c_str());
    legend_names.push_back(&entry);
}

void Legend_name_cache::clear() {
    legend_names.clear();
    entries_.clear();
}

}  // namespace navcore
