// Construction of the four node kinds of the product properties and their
// field tables.
#include "navcore/render/display_mode_packet.h"
#include "navcore/render/layer_settings.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/system_settings.h"

namespace navcore {

// Returns a reference to a member of the global mutex set, so every caller locks one and the same
// mutex.
CMutex& prop_value_copy_lock() { return navcore_global_mutexes().pp; }

// Defines both members of one node kind from its settings list. The default constructor expands
// each setting through NAVCORE_PROPS_OWN_DEFAULT. fields() returns a function-local static table
// whose entries follow the same list, built once on the first call; Self is the name the entry
// macro uses for the node type.
#define NAVCORE_PROPS_NODE_KIND(Node, SETTINGS)                                       \
    Node::Node() { SETTINGS(NAVCORE_PROPS_OWN_DEFAULT) }                              \
    std::span<const Field_desc<Node>> Node::fields() {                                \
        using Self = Node;                                                            \
        static const Field_desc<Node> table[] = {SETTINGS(NAVCORE_PROPS_FIELD_ENTRY)}; \
        return table;                                                                 \
    }

NAVCORE_PROPS_NODE_KIND(Ld_packet, NAVCORE_LD_PACKET_SETTINGS)
NAVCORE_PROPS_NODE_KIND(Display_mode_packet, NAVCORE_DISPLAY_MODE_PACKET_SETTINGS)
NAVCORE_PROPS_NODE_KIND(System_settings, NAVCORE_SYSTEM_SETTINGS)
NAVCORE_PROPS_NODE_KIND(Layer_settings, NAVCORE_LAYER_SETTINGS)

#undef NAVCORE_PROPS_NODE_KIND

Ld_packet::Ld_packet(From_parent, const Ld_packet& parent) { NAVCORE_LD_PACKET_SETTINGS(NAVCORE_PROPS_SHARE) }

// Each setting is shared from parent through NAVCORE_PROPS_SHARE, whose expansion uses the
// parameter name parent.
Display_mode_packet::Display_mode_packet(From_parent, const Display_mode_packet& parent) {
    NAVCORE_DISPLAY_MODE_PACKET_SETTINGS(NAVCORE_PROPS_SHARE)
}

System_settings::System_settings(From_parent, const System_settings& parent) {
    NAVCORE_SYSTEM_SETTINGS(NAVCORE_PROPS_SHARE)
}

// After sharing, the child's layers setting is given a new empty list from the props arena in
// place of the parent's.
Layer_settings::Layer_settings(From_parent, const Layer_settings& parent) {
    NAVCORE_LAYER_SETTINGS(NAVCORE_PROPS_SHARE)
    layers.set(props_arena().make<String_list>(), true);
}

}  // namespace navcore
