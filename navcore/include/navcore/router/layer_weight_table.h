#pragma once
// The process-wide layer table of the router: per map layer index a time
// weight (x256, default 256 = 1.0) and a distance limit (default 0 = none).
// Routing strategies resize it to the dataset's layer count and fill it;
// edges read it by their layer index. Used on the routing thread only, under
// the "router" named mutex; nothing else locks it.
#include <cstdint>
#include <vector>

namespace navcore {

struct Layer_entry {
    uint32_t weight = 256;
    uint32_t distance_limit = 0;
    friend bool operator==(const Layer_entry&, const Layer_entry&) = default;
};

class Layer_weight_table {
public:
    static Layer_weight_table& instance();

    uint32_t size() const { return m_Size; }
    // Discards every entry and makes `size` default ones.
    void resize(uint32_t size);
    // Both fail the assertion "layer_id < m_Size" beyond the table.
    void set_weight(uint32_t layer_id, uint32_t weight);
    void set_limit(uint32_t layer_id, uint32_t limit);
    // The entry of a layer; the default entry for an index beyond the table
    // (a map's edges name layers the table may not know).
    const Layer_entry& entry(uint32_t layer_id) const;
    const std::vector<Layer_entry>& entries() const { return entries_; }

private:
    std::vector<Layer_entry> entries_;
    uint32_t m_Size = 0;
};

}  // namespace navcore
