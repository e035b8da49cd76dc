/*
 * Lists a display-mode packet's settings once, as an X-macro, and expands that list inside
 * Display_mode_packet. The same list can be expanded with other macros, so one entry drives every
 * expansion. A packet holds pointers to its child packets and can be built from a parent through
 * the From_parent constructor. fields() hands out the packet's field descriptors as a read-only
 * span.
 */
#pragma once
// A display-mode packet: per view mode, the layer order, disabled layers,
// legends, perspective, density, gamma, background and multipliers (the
// tree "Display mode settings").
#include <span>
#include <vector>

#include "navcore/render/props_fields.h"

// Each entry is X(type, member, label in the settings tree, default). The default of four entries,
// the three layer lists and viewmodes and the marker image, is left empty. The legend bold and
// halo strengths, 100 and 600, match Font_manager's own defaults, which set_legend_strengths takes
// as percents. perspective_angle_scale_multiplier is a String defaulting to "1", not a float like
// the other multipliers.
#define NAVCORE_DISPLAY_MODE_PACKET_SETTINGS(X)                                                         \
    X(String, packet_name, "Packet name", "")                                                           \
    X(int32_t, packet_rank, "Packet rank", 0)                                                           \
    X(String_list, viewmodes, "Viewmodes", )                                                            \
    X(String_list, disabled_layers, "Disabled layers", )                                                \
    X(String_list, layer_order, "Layer order", )                                                        \
    X(String_list, fast_mode_layer_order, "Fast mode layer order", )                                    \
    X(bool, enable_legends, "Enable legends", true)                                                     \
    X(bool, show_brief_statistics, "Show brief statistics", false)                                      \
    X(bool, show_full_statistics, "Show full statistics", false)                                        \
    X(int32_t, render_poll_func_freq, "Render poll func freq", 100)                                     \
    X(int32_t, scanline_render_thresold, "Scanline render thresold", 65536)                             \
    X(int32_t, legend_max_names_per_object, "Legend max. names per object", 0)                          \
    X(bool, perspective_enabled, "Perspective enabled", false)                                          \
    X(float, perspective_expansion, "Perspective expansion", 9.68f)                                     \
    X(float, perspective_aspect_ratio_multiplier, "Perspective aspect ratio multiplier", 1.0f)          \
    X(Rgba_img, default_point_marker_image, "Default point marker image", )                             \
    X(int32_t, default_point_marker_image_transparency, "Default point marker image transparency", 255) \
    X(String, legend_name_format, "Legend name format", "brief")                                        \
    X(String, gs_distance, "Gs distance", "")                                                           \
    X(String, gs_legend_distance, "Gs legend distance", "")                                             \
    X(float, screen_dpi, "Screen DPI", 192.0f)                                                          \
    X(float, screen_dpi_for_map_scaling, "Screen DPI for map scaling", 192.0f)                          \
    X(String, legend_placement_strategy, "Legend placement strategy", "city")                           \
    X(bool, enable_gamma_correction, "Enable gamma correction", false)                                  \
    X(float, gamma_value, "Gamma value", 1.0f)                                                          \
    X(Rgba_colour, map_background_color, "Map background color", Rgba_colour(255, 255, 255, 255))       \
    X(int32_t, legend_bold_strength, "Legend bold strength", 100)                                       \
    X(int32_t, legend_halo_strength, "Legend halo strength", 600)                                       \
    X(float, font_height_multiplier, "Font height multiplier", 0.5f)                                    \
    X(float, width_interval_multiplier, "Width/interval multiplier", 0.5f)                              \
    X(float, gs_distance_multiplier, "Gs distance multiplier", 1.0f)                                    \
    X(float, scale_multiplier, "Scale multiplier", 1.0f)                                                \
    X(String, perspective_angle_scale_multiplier, "Perspective angle scale multiplier", "1")

namespace navcore {

struct Display_mode_packet {
    using Self = Display_mode_packet;

    // Child packets, held by pointer in a vector that allocates through Heap_allocator.
    std::vector<Display_mode_packet*, Heap_allocator<Display_mode_packet*>> children;
    // Expands the settings list with NAVCORE_PROPS_DECLARE_MEMBER, so an entry added to or removed
    // from the list changes the struct here without further edits.
    NAVCORE_DISPLAY_MODE_PACKET_SETTINGS(NAVCORE_PROPS_DECLARE_MEMBER)

    Display_mode_packet();
    // The From_parent tag sets this constructor apart from the implicit copy constructor, which
    // takes the same parameter type.
    Display_mode_packet(From_parent, const Display_mode_packet& parent);

    // Returned as a span, so callers read the descriptor table without copying or owning it.
    static std::span<const Field_desc<Display_mode_packet>> fields();
};

// The renderer's name for it.
using Dm_packet = Display_mode_packet;

}  // namespace navcore
