#pragma once
// The settings of a node kind as data: for each setting its key in
// "default.props" and the member that holds it. Readers, the tree copy and
// the key checks of the style walk these tables instead of naming every
// setting again.
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "navcore/engine_string.h"
#include "navcore/render/prop_value.h"
#include "navcore/render/rgba_img.h"

namespace navcore {

// Marks the constructor of a node kind that builds a child from its parent.
struct From_parent {};

template <class Node>
using Field_member = std::variant<Prop_value<int32_t> Node::*, Prop_value<float> Node::*, Prop_value<bool> Node::*,
                                  Prop_value<Number_pair> Node::*, Prop_value<Rgba_colour> Node::*,
                                  Prop_value<String> Node::*, Prop_value<String_list> Node::*,
                                  Prop_value<Rgba_img> Node::*>;

template <class Node>
struct Field_desc {
    const char* key;
    Field_member<Node> member;
};

// The descriptor of `key` (exact, case-sensitive) in a table; null when the
// node kind has no such key.
template <class Node>
const Field_desc<Node>* find_field(std::span<const Field_desc<Node>> fields, std::string_view key) {
    for (const auto& f : fields)
        if (key == f.key) return &f;
    return nullptr;
}

}  // namespace navcore

// Declares one member per setting and the node kind's field table. Each
// setting is X(type, member, "key", default value).
#define NAVCORE_PROPS_DECLARE_MEMBER(type, member, key, def) ::navcore::Prop_value<type> member;
#define NAVCORE_PROPS_FIELD_ENTRY(type, member, key, def) {key, &Self::member},
#define NAVCORE_PROPS_OWN_DEFAULT(type, member, key, def) member.set(::navcore::props_arena().make<type>(def), true);
#define NAVCORE_PROPS_SHARE(type, member, key, def) member.share(parent.member);
