// The label export of the current object, from what the render state holds
// when the map path sink flushes it.
#include "navcore/legendmgr/label_export.h"
#include "navcore/render/display_mode_packet.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/render_parts.h"

namespace navcore {

// Gathers the render state's final paths, text style, rectangle and packet values into one input,
// then runs the exporter. It returns as soon as either the display mode or the layer disables
// legends, before any layer packet value is read.
void export_point_object(Render_state& s) {
    Label_export_input in;
    in.points = s.paths.final_points;
    in.polylines = s.paths.final_polylines;
    in.polygons = s.paths.final_polygons;
    in.text = std::string_view(s.reading.name_text.data(), s.reading.name_text.size());
    in.style = s.style.text_style;
    in.place_strategy = s.style.place_strategy;
    for (int i = 0; i < 4; ++i) in.label_rect[i] = s.style.label_rect[i];
    in.snap_distance_sq = s.style.gs_legend_distance_sq;
    in.mode_legends = s.dm_packet && s.dm_packet->enable_legends.peek();
    in.layer_legends = s.style.packet && s.style.packet->enable_legends.peek();
    if (!in.mode_legends || !in.layer_legends) return;
    in.rank = static_cast<uint32_t>(s.style.packet->legend_rank.peek());
    in.max_names = s.style.packet->legend_max_names_per_object.peek();
    // A per-object limit of zero in the layer packet falls back to the display mode's limit.
    if (in.max_names == 0) in.max_names = s.dm_packet->legend_max_names_per_object.peek();
    in.context = s.text_context;
    in.names = &s.exported_names;
    in.trace = s.trace;
    in.even_odd_fill = s.style.packet->polygon_even_odd_fill_enable.peek();
    // Set when the current path id is among the point-part paths, which stops a second,
    // centre-placed label for the same area.
    in.area_named_at_point = s.point_part_paths.count(s.reading.path_id) != 0;
    export_point_object(in);
}

}  // namespace navcore
