/*
 * Declares the layer display packet through an X-macro list: each entry gives a member's type, its
 * name, the setting's label in the tree and its default, and NAVCORE_PROPS_DECLARE_MEMBER turns
 * every entry into a member of Ld_packet. The list follows the node's order, so a setting added or
 * moved in it changes that order. Packets form a tree in which a root owns every default while a
 * child starts out sharing each of its parent's values, so a change to a parent still reaches
 * children that have not taken a value of their own. Scale-dependent widths, font heights,
 * snapping distances and texture intervals are held as text rather than as numbers.
 */
#pragma once
// A layer display packet: how the layers, view modes and map scales that its
// selectors name are drawn (the tree "Layer display settings").
#include <span>
#include <vector>

#include "navcore/render/props_fields.h"

// Settings in the node's order. Scale-dependent values are texts.
#define NAVCORE_LD_PACKET_SETTINGS(X)                                                                  \
    X(String, packet_name, "Packet name", "")                                                          \
    X(int32_t, packet_rank, "Packet rank", 0)                                                          \
    X(String_list, viewmodes, "Viewmodes", )                                                           \
    X(String_list, layers, "Layers", )                                                                 \
    X(Number_pair, scales, "Scales", Number_pair(0.0f, 0.0f))                                          \
    X(Rgba_colour, polygon_body_color, "Polygon body color", Rgba_colour(0, 0, 0, 255))                \
    X(Rgba_colour, polygon_frame_color, "Polygon frame color", Rgba_colour(0, 0, 0, 255))              \
    X(Rgba_colour, line_color, "Line color", Rgba_colour(0, 0, 0, 255))                                \
    X(String, polygon_frame_width, "Polygon frame width", "1.0")                                       \
    X(String, line_width, "Line width", "1.0")                                                         \
    X(Number_pair, visible_scale, "Visible scale", Number_pair(0.0f, 1.0e12f))                         \
    X(bool, layer_enabled, "Layer enabled", true)                                                      \
    X(bool, polygon_frames_enabled, "Polygon frames enabled", false)                                   \
    X(String, legend_font_name, "Legend font name", "")                                                \
    X(float, legend_font_baseline_height, "Legend font baseline height", 0.85f)                        \
    X(String, legend_font_height, "Legend font height", "11.0")                                        \
    X(bool, legend_font_italic, "Legend font italic", false)                                           \
    X(bool, legend_font_bold, "Legend font bold", false)                                               \
    X(bool, legend_font_underline, "Legend font underline", false)                                     \
    X(bool, legend_font_halo, "Legend font halo", false)                                               \
    X(Rgba_colour, legend_font_color, "Legend font color", Rgba_colour(0, 0, 0, 255))                  \
    X(Rgba_colour, legend_font_halo_color, "Legend font halo color", Rgba_colour(255, 255, 255, 255))  \
    X(bool, enable_legends, "Enable legends", true)                                                    \
    X(String, gs_distance, "Gs distance", "")                                                          \
    X(String, gs_legend_distance, "Gs legend distance", "")                                            \
    X(Rgba_img, polygon_body_texture, "Polygon body texture", )                                        \
    X(Rgba_img, line_texture, "Line texture", )                                                        \
    X(Rgba_img, polygon_frame_texture, "Polygon frame texture", )                                      \
    X(int32_t, legend_max_names_per_object, "Legend max. names per object", 1)                         \
    X(int32_t, legend_rank, "Legend rank", 1)                                                          \
    X(String, legend_point_place_strategy, "Legend point place strategy", "center")                    \
    X(bool, stroke_lines, "Stroke lines", true)                                                        \
    X(float, legend_lod_treshold, "Legend LOD treshold", 1.0f)                                         \
    X(float, lod_treshold, "LOD treshold", 1.0f)                                                       \
    X(bool, polygon_even_odd_fill_enable, "Polygon even-odd fill enable", true)                        \
    X(Rgba_img, point_marker_image, "Point marker image", )                                            \
    X(bool, use_layer_default_point_marker_image, "Use layer-default point marker image", false)       \
    X(String, point_marker_image_name_override, "Point marker image name override", "")                \
    X(int32_t, point_marker_image_transparency, "Point marker image transparency", 255)                \
    X(bool, force_point_marker_image_color, "Force point marker image color", false)                   \
    X(Rgba_colour, point_marker_image_forced_color, "Point marker image forced color",                 \
      Rgba_colour(0, 0, 0, 255))                                                                       \
    X(String, legend_name_format, "Legend name format", "")                                            \
    X(String, line_texture_interval, "Line texture interval", "")                                      \
    X(Rgba_img, direction_texture, "Direction texture", )                                              \
    X(Rgba_img, direction_texture_both, "Direction texture (both)", )                                  \
    X(String, direction_texture_interval, "Direction texture interval", "")                            \
    X(String, key_prop_name, "Key prop name", "")                                                      \
    X(String, key_prop_value, "Key prop value", "")

namespace navcore {

// Self gives the props macros and descriptors one name for this type, as Layer_settings does for
// its own settings.
struct Ld_packet {
    using Self = Ld_packet;

    // Raw pointers to packets that live in the arena, so clearing or destroying this vector frees
    // none of them; a packet made from its parent starts with no children of its own.
    std::vector<Ld_packet*, Heap_allocator<Ld_packet*>> children;  // in the arena, file order
    // One member per entry of the list above, with that entry's type, name and default; an entry
    // with an empty default (the lists and images) starts out default-constructed.
    NAVCORE_LD_PACKET_SETTINGS(NAVCORE_PROPS_DECLARE_MEMBER)

    // A root: every setting owns its default.
    Ld_packet();
    // A child: every setting shares the parent's value; no children.
    Ld_packet(From_parent, const Ld_packet& parent);

    // The packet's settings as descriptors typed on Ld_packet, so each one reaches a member of
    // this struct; code that handles settings field by field goes through them instead of naming
    // members.
    static std::span<const Field_desc<Ld_packet>> fields();
};

}  // namespace navcore
