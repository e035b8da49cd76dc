/*
 * Holds one process-wide table of per-layer weight and distance-limit entries. resize must come
 * first: the setters assert that the layer id is below the size, while entry() returns a shared
 * default entry for any id past the end.
 */
#include "navcore/router/layer_weight_table.h"

#include "navcore/assert.h"

namespace navcore {

Layer_weight_table& Layer_weight_table::instance() {
    static Layer_weight_table table;
    return table;
}

void Layer_weight_table::resize(uint32_t size) {
    // Resizing replaces every entry with a default one, so weights and limits set earlier are
    // lost.
    entries_.assign(size, Layer_entry{});
    m_Size = size;
}

void Layer_weight_table::set_weight(uint32_t layer_id, uint32_t weight) {
    NAVCORE_ASSERT(layer_id < m_Size);
    entries_[layer_id].weight = weight;
}

void Layer_weight_table::set_limit(uint32_t layer_id, uint32_t limit) {
    NAVCORE_ASSERT(layer_id < m_Size);
    entries_[layer_id].distance_limit = limit;
}

const Layer_entry& Layer_weight_table::entry(uint32_t layer_id) const {
    static const Layer_entry default_entry;
    return layer_id < m_Size ? entries_[layer_id] : default_entry;
}

}  // namespace navcore
