#include "navcore/store2/page_id_set.h"

#include <algorithm>

namespace navcore {
namespace {

constexpr std::size_t initial_slots = 64;

// Page ids of one database differ in their low bits only, and those of
// neighbouring pages by one: the multiplication spreads them over the
// table's high bits, which pick the slot.
std::size_t slot_hash(Page_id page, std::size_t mask) {
    return std::size_t((uint64_t(page) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

std::size_t Page_id_set::find_slot(Page_id page) const {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = slot_hash(page, mask);
    while (slots_[i] != 0 && slots_[i] != page) i = (i + 1) & mask;
    return i;
}

bool Page_id_set::insert(Page_id page) {
    if (page == 0) {
        if (has_zero_) return false;
        has_zero_ = true;
        ++size_;
        return true;
    }
    std::size_t i = 0;
    if (!slots_.empty()) {
        i = find_slot(page);
        if (slots_[i] == page) return false;
    }
    // At most half full, so probes stay short and a free slot always ends
    // the search.
    if (2 * (size_ + 1) > slots_.size()) {
        grow();
        i = find_slot(page);
    }
    slots_[i] = page;
    ++size_;
    return true;
}

bool Page_id_set::contains(Page_id page) const {
    if (page == 0) return has_zero_;
    return !slots_.empty() && slots_[find_slot(page)] == page;
}

void Page_id_set::clear() {
    if (size_ != 0) std::fill(slots_.begin(), slots_.end(), Page_id(0));
    size_ = 0;
    has_zero_ = false;
}

void Page_id_set::grow() {
    std::vector<Page_id> old = std::move(slots_);
    slots_.assign(std::max(initial_slots, old.size() * 2), Page_id(0));
    for (Page_id page : old)
        if (page != 0) slots_[find_slot(page)] = page;
}

}  // namespace navcore
