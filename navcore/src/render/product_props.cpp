#include "navcore/render/product_props.h"

#include <unordered_map>

namespace navcore {

Product_props::Product_props() = default;

void Product_props::reset() {
    children.clear();
    system = System_settings();
    layer_display = Ld_packet();
    display_mode = Display_mode_packet();
    layer_settings = Layer_settings();
}

namespace {

// Copies a tree node by node. A value is copied once, where it is first met
// in pre-order (at its owner, or at the first node still sharing it after
// its owner let it go); every later node that points at it points at the
// copy, owned or not as in the source.
class Tree_copier {
public:
    explicit Tree_copier(Props_arena& arena) : arena_(arena) {}

    template <class Node>
    Node* copy(const Node& source) {
        Node* node = arena_.make<Node>(source);  // pairs and child list, replaced below
        for (const auto& field : Node::fields()) {
            std::visit([&](auto member) { copy_value(source.*member, (*node).*member); }, field.member);
        }
        for (auto& child : node->children) child = copy(*child);
        return node;
    }

private:
    template <class T>
    void copy_value(const Prop_value<T>& from, Prop_value<T>& to) {
        const T* value = from.address();
        if (!value) return;  // built nodes have none of these
        auto [it, added] = copies_.try_emplace(value, nullptr);
        if (added) it->second = arena_.make<T>(*value);
        to.set(static_cast<T*>(it->second), from.owned());
    }

    Props_arena& arena_;
    std::unordered_map<const void*, void*> copies_;
};

}  // namespace

Display_trees copy_display_trees(const Product_props& props) {
    Display_trees trees;
    trees.arena = std::make_unique<Props_arena>(Props_arena::Objects::destroyed);
    trees.load_count = props.load_count();
    Tree_copier copier(*trees.arena);
    trees.layer_display = copier.copy(props.layer_display);
    trees.display_mode = copier.copy(props.display_mode);
    return trees;
}

}  // namespace navcore
