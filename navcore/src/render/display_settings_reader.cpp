// Reading the two display trees, "Layer display settings" and "Display mode
// settings".
#include "navcore/assert.h"
#include "navcore/render/props_reader.h"
#include "props_tree_readers.h"

namespace navcore {
namespace {

// The keys of a layer-display node in the order read_keys reads them. ld_packet_read_order checks
// them against the node's fields on its first call.
constexpr const char* ld_packet_keys[] = {
    "Packet name", "Packet rank", "Viewmodes", "Layers", "Scales", "Polygon body color", "Polygon frame color",
    "Line color", "Stroke lines", "Polygon frame width", "Line width", "Polygon frames enabled", "Layer enabled",
    "Visible scale", "Legend font name", "Legend font height", "Legend font italic", "Legend font bold",
    "Legend font halo", "Legend font underline", "Legend font color", "Legend font halo color",
    "Legend font baseline height", "Enable legends", "Gs distance", "Gs legend distance", "Polygon body texture",
    "Line texture", "Line texture interval", "Polygon frame texture", "Legend max. names per object",
    "Legend point place strategy", "Legend rank", "Legend LOD treshold", "LOD treshold",
    "Polygon even-odd fill enable", "Point marker image", "Use layer-default point marker image",
    "Point marker image name override", "Point marker image transparency", "Force point marker image color",
    "Point marker image forced color", "Legend name format", "Direction texture", "Direction texture (both)",
    "Direction texture interval", "Key prop name", "Key prop value"};

// The same for display-mode nodes; its check runs in display_mode_packet_read_order.
constexpr const char* display_mode_keys[] = {
    "Packet name", "Packet rank", "Viewmodes", "Disabled layers", "Layer order", "Fast mode layer order",
    "Enable legends", "Show brief statistics", "Show full statistics", "Render poll func freq",
    "Scanline render thresold", "Legend max. names per object", "Perspective enabled", "Perspective expansion",
    "Perspective aspect ratio multiplier", "Default point marker image", "Default point marker image transparency",
    "Legend name format", "Gs distance", "Gs legend distance", "Legend bold strength", "Legend halo strength",
    "Screen DPI", "Screen DPI for map scaling", "Legend placement strategy", "Enable gamma correction",
    "Gamma value", "Map background color", "Font height multiplier", "Width/interval multiplier",
    "Gs distance multiplier", "Scale multiplier", "Perspective angle scale multiplier"};

// Every key of a node kind is read exactly once.
template <class Node>
bool covers_every_field(std::span<const char* const> keys) {
    // A count that differs from the node's field count fails before any key is looked up. After
    // that, each key must name a field.
    if (keys.size() != Node::fields().size()) return false;
    for (const char* key : keys)
        if (!find_field(Node::fields(), key)) return false;
    return true;
}

// Makes "Viewmodes" and "Layers" (and the display-mode lists) the node's
// own and trims their entries before the node's keys are read.
template <class... Lists>
void own_and_trim(Lists&... lists) {
    (trim_whitespace(lists.get()), ...);
}

}  // namespace

std::span<const char* const> ld_packet_read_order() {
    // The static runs the check on the first call only; later calls assert the stored result.
    static const bool checked = covers_every_field<Ld_packet>(ld_packet_keys);
    NAVCORE_ASSERT(checked);
    return ld_packet_keys;
}

std::span<const char* const> display_mode_packet_read_order() {
    static const bool checked = covers_every_field<Display_mode_packet>(display_mode_keys);
    NAVCORE_ASSERT(checked);
    return display_mode_keys;
}

void read_ld_packet_node(Ld_packet& node, const Json::Value& group_entry) {
    // A group entry holds the node's keys at element 0 and, when it has more than one element, its
    // child entries at element 1.
    own_and_trim(node.viewmodes, node.layers);
    read_ld_packet(node, props_json::element(group_entry, 0, "Layer display settings"));
    // A node whose entry has only one element has keys but no children.
    if (props_json::count(group_entry, "Layer display settings") > 1)
        read_ld_packet_children(node, props_json::element(group_entry, 1, "Layer display settings"));
}

void read_ld_packet(Ld_packet& node, const Json::Value& key_object) {
    read_keys(node, key_object, ld_packet_read_order(), "Layer display settings");
}

void read_ld_packet_children(Ld_packet& parent, const Json::Value& entries) {
    unsigned n = props_json::count(entries, "Layer display settings");
    for (unsigned i = 0; i < n; ++i) {
        // Each child is made in the props arena from its parent and linked into parent.children.
        // Only then are its own keys and children read, by recursing through read_ld_packet_node.
        Ld_packet* child = props_arena().make<Ld_packet>(From_parent{}, parent);
        parent.children.push_back(child);
        read_ld_packet_node(*child, props_json::element(entries, i, "Layer display settings"));
    }
}

void read_display_mode_root(Display_mode_packet& root, const Json::Value& group_entry) {
    own_and_trim(root.viewmodes, root.disabled_layers, root.layer_order, root.fast_mode_layer_order);
    // Follows the same layout as a layer-display group, with four lists trimmed instead of two.
    read_display_mode_packet(root, props_json::element(group_entry, 0, "Display mode settings"));
    if (props_json::count(group_entry, "Display mode settings") > 1)
        read_display_mode_children(root, props_json::element(group_entry, 1, "Display mode settings"));
}

void read_display_mode_packet(Display_mode_packet& node, const Json::Value& key_object) {
    read_keys(node, key_object, display_mode_packet_read_order(), "Display mode settings");
}

void read_display_mode_children(Display_mode_packet& parent, const Json::Value& entries) {
    unsigned n = props_json::count(entries, "Display mode settings");
    for (unsigned i = 0; i < n; ++i) {
        const Json::Value& entry = props_json::element(entries, i, "Display mode settings");
        Display_mode_packet* child = props_arena().make<Display_mode_packet>(From_parent{}, parent);
        parent.children.push_back(child);
        // The steps of read_display_mode_root are repeated inline for each child: create it from
        // the parent, link it, trim its four lists, read element 0, then recurse into element 1
        // when present.
        own_and_trim(child->viewmodes, child->disabled_layers, child->layer_order, child->fast_mode_layer_order);
        read_display_mode_packet(*child, props_json::element(entry, 0, "Display mode settings"));
        if (props_json::count(entry, "Display mode settings") > 1)
            read_display_mode_children(*child, props_json::element(entry, 1, "Display mode settings"));
    }
}

}  // namespace navcore
