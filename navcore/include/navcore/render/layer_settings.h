#pragma once
// Settings of layers that do not concern display (the tree "Layer settings
// (non-display)"). Nothing in the engine reads them; they are kept as read.
#include <span>
#include <vector>

#include "navcore/render/props_fields.h"

#define NAVCORE_LAYER_SETTINGS(X)                             \
    X(String, packet_name, "Packet name", "")                 \
    X(int32_t, packet_rank, "Packet rank", 0)                 \
    X(String_list, layers, "Layers", )                        \
    X(String, common_name_format, "Common name format", "full")

namespace navcore {

struct Layer_settings {
    using Self = Layer_settings;

    std::vector<Layer_settings*, Heap_allocator<Layer_settings*>> children;
    NAVCORE_LAYER_SETTINGS(NAVCORE_PROPS_DECLARE_MEMBER)

    Layer_settings();
    // Shares the parent's settings except "Layers", which starts empty in
    // every node.
    Layer_settings(From_parent, const Layer_settings& parent);

    static std::span<const Field_desc<Layer_settings>> fields();
};

}  // namespace navcore
