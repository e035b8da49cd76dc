#pragma once
// Choosing the packets a renderer draws with, and its cached style values.
//
// The layer display packet of (layer, style set, display scale): walk the
// renderer's copy of the tree in pre-order and keep the packets whose
// "Viewmodes" match the style set, whose "Layers" match the layer and whose
// "Scales" [first, second) hold the scale; the smallest "Packet rank" wins,
// the earliest on equal ranks; the root when none is left ("match failed" is
// logged). Patterns compare letters without case. The display-mode packet
// of a style set is chosen the same way without layers and scales (the root
// silently when none matches). Candidate lists are cached per style set and
// per layer and style set.
//
// The answers are the renderer's own packets: one renderer's lookups never
// disturb another's. A renderer's lookups run on the thread that renders
// with it.
#include <string_view>

#include "navcore/engine_string.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/style_values.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

Ld_packet& get_effective_ld_packet_aux(Render_manager& rm, std::string_view layer_name, std::string_view style_set,
                                       float display_scale, String& packet_name);
// For a layer of the open dataset at the renderer's style set and display
// scale.
Ld_packet& get_effective_ld_packet(Render_manager& rm, obj_id layer_id);
Dm_packet& get_effective_dm_packet(Render_manager& rm, std::string_view style_set, String& packet_name);

// Style values through the renderer's caches of parsed points.
float style_value_at_scale(Render_manager& rm, const String& text, float x);
float style_value_at_scale_linear_0(Render_manager& rm, const String& text, float x);

// True when one of the patterns matches the name (letters without case).
bool patterns_match(const String_list& patterns, std::string_view name);

}  // namespace navcore
