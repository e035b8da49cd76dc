#pragma once
// The readers of the settings trees of "default.props" (used by the file
// reader; each takes JSON values already parsed).
#include <json/json.h>

#include <span>
#include <type_traits>
#include <utility>

#include "navcore/render/product_props.h"
#include "props_json.h"

namespace navcore {

// Stores every key of `keys` (in that order) that the key object holds and
// that is not null, each through the access rule of its setting. `node_kind`
// names the tree in errors.
template <class Node>
void read_keys(Node& node, const Json::Value& key_object, std::span<const char* const> keys, const char* node_kind) {
    for (const char* key : keys) {
        const Json::Value& value = props_json::member(key_object, key, node_kind);
        if (value.isNull()) continue;
        const Field_desc<Node>* field = find_field(Node::fields(), key);
        std::visit(
            [&](auto member) {
                // Converted aside first: a value that fails leaves its setting as it was.
                std::remove_reference_t<decltype((node.*member).get())> converted{};
                props_json::convert(value, converted, key);
                (node.*member).get() = std::move(converted);
            },
            field->member);
    }
}

void read_props_node(Product_props& record, const Json::Value& record_object);
void read_props_children(Product_props& record, const Json::Value& entries);

void read_system_settings(System_settings& node, const Json::Value& key_object);
void read_system_children(System_settings& parent, const Json::Value& entries);
void read_layer_settings(Layer_settings& node, const Json::Value& group_entry);
void read_layer_settings_children(Layer_settings& parent, const Json::Value& entries);

void read_ld_packet_node(Ld_packet& node, const Json::Value& group_entry);
void read_ld_packet(Ld_packet& node, const Json::Value& key_object);
void read_ld_packet_children(Ld_packet& parent, const Json::Value& entries);
void read_display_mode_root(Display_mode_packet& root, const Json::Value& group_entry);
void read_display_mode_packet(Display_mode_packet& node, const Json::Value& key_object);
void read_display_mode_children(Display_mode_packet& parent, const Json::Value& entries);

// The keys of each node kind in the order they are read.
std::span<const char* const> system_settings_read_order();
std::span<const char* const> ld_packet_read_order();
std::span<const char* const> display_mode_packet_read_order();

}  // namespace navcore
