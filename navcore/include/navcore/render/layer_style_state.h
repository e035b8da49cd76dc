#pragma once
// What the set-up of one layer style leaves in the render state for the
// path stages, the path readers and the label export: the style's packet,
// its pixel sizes, clip boxes and visible rectangles, and its text style.
#include <cstdint>

#include "navcore/engine_string.h"
#include "navcore/render/path_clippers.h"
#include "navcore/render/style_values.h"

namespace navcore {

struct Ld_packet;
struct Font_descriptor;

struct Layer_style_state {
    Ld_packet* packet = nullptr;  // the current style packet
    String packet_name;
    String layer_name;

    float line_width = 0.0f;   // pixels
    float frame_width = 0.0f;  // pixels
    bool has_width = false;
    bool has_frame = false;
    bool round_caps = false;
    bool raw_polylines = false;  // lines go to the sinks as read (perspective)
    bool points_pending = false;

    // Snapping distances: map units (with double and square), and the
    // label snapping distance in pixels with its square.
    int64_t gs_distance = 0;
    int64_t gs_distance_2 = 0;
    int64_t gs_distance_sq = 0;
    float gs_legend_distance = 0.0f;
    float gs_legend_distance_sq = 0.0f;

    int32_t polygon_margin = 1;
    int32_t polyline_margin = 1;
    int32_t point_margin = 1;
    int32_t polygon_rect[4] = {};
    int32_t polyline_rect[4] = {};
    int32_t label_rect[4] = {};
    Clip_box polygon_box;
    Clip_box polyline_box;
    Clip_box point_box;
    // In the perspective view, how far (flat pixels) the drawing of a line
    // can reach beyond the line: the polyline clipper drops the segments
    // that lie this much beyond a side of the view. Negative: none dropped.
    double cull_margin = -1.0;

    int32_t place_strategy = place_center;
    Ldp_mode legend_name_format = ldp_brief;
    int32_t scanline_mode = 0;  // the solid scanline sinks' mode
    Font_descriptor* text_style = nullptr;  // owned by the render manager's render_styles
};

}  // namespace navcore
