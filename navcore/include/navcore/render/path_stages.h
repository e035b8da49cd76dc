#pragma once
// The render state's path storages and the fixed chain of stages that
// prepares them for the sinks: polylines split by tag and clipped, polygons
// clipped in perspective view only, lines stroked with a width chosen by
// their tag when the style strokes lines, and in perspective view all of it
// run through the perspective transform (polygons and polylines clipped
// once more). Every stage keeps each command's tag.
#include "navcore/render/path_clippers.h"
#include "navcore/render/stage_timer.h"
#include "navcore/tagged_path_storage.h"

namespace navcore {

struct Render_state;

struct Path_storages {
    Tagged_path_storage polygon_paths;      // read closed polygons
    Tagged_path_storage polyline_paths;     // read lines
    Tagged_path_storage point_paths;        // read points
    Tagged_path_storage clipped_polygons;   // stage 1
    Tagged_path_storage clipped_polylines;  // stage 2
    Tagged_path_storage chain_points;       // stage 3
    Tagged_path_storage frame_paths;        // the map sinks' frame stage
    Tagged_path_storage stroked_polylines;  // stage 4
    Tagged_path_storage persp_polygons;     // stage 5
    Tagged_path_storage persp_polylines;
    Tagged_path_storage persp_points;
    Tagged_path_storage persp_stroked;
    Tagged_path_storage frame_outlines;  // scratch of the frame stage

    // What the sinks are handed: the perspective storages in perspective
    // view, the flat ones otherwise. Set at the start of every render.
    Tagged_path_storage* final_polygons = &clipped_polygons;
    Tagged_path_storage* final_polylines = &clipped_polylines;
    Tagged_path_storage* final_points = &chain_points;
    Tagged_path_storage* final_stroked = &stroked_polylines;

    void select_final(bool perspective);
    // Empties them all; their blocks stay for the next run.
    void remove_all();
};

// One chain of stages with its timers. The perspective clip boxes are the
// viewport grown by the state's margins as they are when the chain is made;
// so are the view's sides on the flat plane, beyond which the polyline
// clipper drops whole segments when the style allows (so that no stroke is
// made of a line that only the rasteriser would cut away).
class Path_chain {
public:
    explicit Path_chain(Render_state& state);

    // Stages 1 to 5; each appends to its destination storage. A caller
    // whose sinks and labels read no perspective polylines (lines drawn as
    // read, no name to place) passes false and skips them.
    void run_path_stages(bool perspective_polylines = true);

    Render_state& state;
    Stage_timer append_timer{"append_agg_paths"};
    Stage_timer clip_timer{"clip_viewport_paths"};
    Stage_timer stroke_timer{"stroke_lines"};
    Stage_timer perspective_timer{"apply_perspective_transform"};
    Stage_timer cleanup_timer{"cleanup"};

private:
    float persp_polygon_box_[4];
    float persp_polyline_box_[4];
    float persp_point_box_[4];
    Cull_lines view_sides_;
};

// The sides of the viewport grown by a screen margin, mapped onto the flat
// plane of a perspective view through the screen-to-map transform's
// perspective step; none outside a perspective view. A side with an end
// that the step cannot map in front of the eye is left out.
Cull_lines flat_view_sides(const Render_state& state, int32_t screen_margin);

}  // namespace navcore
