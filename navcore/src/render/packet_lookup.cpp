/*
 * Chooses the layer-display and display-mode packets for a layer, style set and scale, and
 * evaluates style value strings. Viewmode and layer matches come from a pre-order walk of the
 * packet trees. They are cached in the Render_manager per style set and per layer-plus-style-set,
 * so only the scale filter and the rank choice run on every call. Rank ties go to the packet met
 * first in pre-order, so a parent beats its descendants. Parsed style strings are cached per
 * Render_manager before interpolation.
 */
#include "navcore/render/packet_lookup.h"

#include "navcore/env.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/text_match.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Appends matching nodes parent-first, and children are visited even when their parent is
// rejected.
template <class Node, class Keep, class List>
void collect_pre_order(Node& node, const Keep& keep, List& out) {
    if (keep(node)) out.push_back(&node);
    for (Node* child : node.children) collect_pre_order(*child, keep, out);
}

// The first packet of the smallest rank.
template <class List>
auto* lowest_rank(const List& list) {
    // The list must not be empty, and every caller checks that first. The comparison is strict, so
    // an equal rank never replaces an earlier packet.
    auto* best = list.front();
    for (auto* p : list)
        if (p->packet_rank.peek() < best->packet_rank.peek()) best = p;
    return best;
}

}  // namespace

// Case-insensitive wildcard test of name against each pattern; an empty pattern list matches
// nothing.
bool patterns_match(const String_list& patterns, std::string_view name) {
    for (const String& p : patterns)
        if (wildcard_match_nocase(name, std::string_view(p.data(), p.size()))) return true;
    return false;
}

Ld_packet& get_effective_ld_packet_aux(Render_manager& rm, std::string_view layer_name, std::string_view style_set,
                                       float display_scale, String& packet_name) {
    // First stage: the packets whose viewmodes match the style set, computed once per style set.
    auto by_style = rm.ld_packets_by_style_set.find(style_set);
    if (by_style == rm.ld_packets_by_style_set.end()) {
        Render_manager::Packet_list list;
        collect_pre_order(
            rm.layer_display_root(), [&](Ld_packet& p) { return patterns_match(p.viewmodes.peek(), style_set); }, list);
        by_style = rm.ld_packets_by_style_set.emplace(String(style_set.data(), style_set.size()), std::move(list)).first;
    }

    // The key is the layer name followed directly by the style set, built in a buffer owned by rm,
    // so its contents last only until the next call.
    String& key = rm.lookup_key;
    key.assign(layer_name.data(), layer_name.size());
    key.append(style_set.data(), style_set.size());
    auto by_layer = rm.ld_packets_by_layer_and_style_set.find(key);
    if (by_layer == rm.ld_packets_by_layer_and_style_set.end()) {
        Render_manager::Packet_list list;
        // Narrows the cached style-set list rather than the whole tree, which keeps the pre-order.
        for (Ld_packet* p : by_style->second)
            if (patterns_match(p->layers.peek(), layer_name)) list.push_back(p);
        by_layer = rm.ld_packets_by_layer_and_style_set.emplace(key, std::move(list)).first;
    }

    Render_manager::Packet_list& scratch = rm.packet_scratch;
    scratch.clear();
    for (Ld_packet* p : by_layer->second) {
        const Number_pair& scales = p->scales.peek();
        // Scale ranges are half-open: with scales (1000, 5000), 1000 is kept and 5000 is not.
        if (scales.first <= display_scale && display_scale < scales.second) scratch.push_back(p);
    }
    Ld_packet* chosen;
    if (scratch.empty()) {
        platform::log_printf("get_effective_ld_packet_aux(%.*s, %.*s, %f): match failed", static_cast<int>(layer_name.size()),
                             layer_name.data(), static_cast<int>(style_set.size()), style_set.data(), display_scale);
        // With no match the root packet is used, so a reference is returned in every case.
        chosen = &rm.layer_display_root();
    } else {
        chosen = lowest_rank(scratch);
    }
    packet_name = chosen->packet_name.get();
    return *chosen;
}

Ld_packet& get_effective_ld_packet(Render_manager& rm, obj_id layer_id) {
    String layer_name;
    if (Shared_ptr<Global_dataset> dataset = Env_ref::get().dataset) layer_name = dataset->layer_name(layer_id);
    float scale;
    {
        // Only the display scale is read under the viewport lock; the lookup runs outside it.
        Mutex_guard guard(rm.viewport_info_mutex);
        scale = rm.viewport.display_scale;
    }
    String packet_name;
    return get_effective_ld_packet_aux(rm, layer_name, rm.display_mode_name, scale, packet_name);
}

Dm_packet& get_effective_dm_packet(Render_manager& rm, std::string_view style_set, String& packet_name) {
    auto it = rm.dm_packets_by_style_set.find(style_set);
    if (it == rm.dm_packets_by_style_set.end()) {
        Render_manager::Dm_packet_list found;
        collect_pre_order(
            rm.display_mode_root(), [&](Dm_packet& p) { return patterns_match(p.viewmodes.peek(), style_set); }, found);
        it = rm.dm_packets_by_style_set.emplace(String(style_set.data(), style_set.size()), std::move(found)).first;
    }
    const auto& list = it->second;
    // There is no scale filter here: the lowest-ranked viewmode match wins, or the root when
    // nothing matches.
    Dm_packet* chosen = list.empty() ? &rm.display_mode_root() : lowest_rank(list);
    packet_name = chosen->packet_name.get();
    return *chosen;
}

namespace {

template <class Cache, class Interpolate>
float style_value(Cache& cache, const String& text, float x, Interpolate interpolate) {
    // The text itself is the key, so each distinct string is parsed once per cache and later calls
    // only interpolate.
    auto it = cache.find(text);
    if (it == cache.end()) {
        Style_points points;
        parse_style_value(text, points);
        it = cache.emplace(text, std::move(points)).first;
    }
    return interpolate(std::string_view(text.data(), text.size()), it->second, x);
}

}  // namespace

float style_value_at_scale(Render_manager& rm, const String& text, float x) {
    return style_value(rm.style_points_cache, text, x, get_interpolated_y);
}

float style_value_at_scale_linear_0(Render_manager& rm, const String& text, float x) {
    return style_value(rm.style_points_linear_0_cache, text, x, get_interpolated_y_linear_0);
}

}  // namespace navcore
