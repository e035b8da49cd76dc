#pragma once
// The label export: while a layer is drawn, each named object's screen
// geometry (render-buffer pixels, rows counting upward) becomes legends of
// the frame's analyzer: a point legend per visible point, a line legend per
// polyline object (cut into runs where it turns back), and a point legend at
// the centre of each area. Names are measured with the font manager.
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "navcore/engine_string.h"
#include "navcore/legendmgr/label_path.h"
#include "navcore/tagged_path_storage.h"

namespace navcore {

struct Font_descriptor;
struct Render_state;
struct Text_context;

// 32-bit FNV-1 of a text's bytes.
struct Exported_name_hash {
    size_t operator()(const String& s) const {
        uint32_t h = 2166136261u;
        for (char c : s) {
            h *= 16777619u;
            h ^= static_cast<uint8_t>(c);
        }
        return h;
    }
};
// How many point or area labels each text got in this render.
using Exported_name_table = std::unordered_map<String, int32_t, Exported_name_hash>;

// True when the text may get one more point or area label: at most two per
// render.
bool count_exported_name(Exported_name_table& table, const String& text);

// A render-buffer point in legend space: 26.6, y counted down from the top
// of the context's viewport rectangle.
Label_point legend_space_point(const Text_context& context, float x, float y);

// The length of the line-to steps of a storage, in pixels, between
// positions truncated to whole pixels.
float polyline_length(const Tagged_path_storage& lines);

void export_point_legend(Text_context& context, std::string_view text, const Font_descriptor& style,
                         int32_t place_strategy, uint32_t rank, int32_t max_names, float x, float y);
// Nothing unless the line is longer than two thirds of its text's width;
// vertices closer than the snapping distance to the last kept one are
// dropped (none when it is 0), and a new run starts where the line turns
// back in both axes at once.
void export_line_legend(Text_context& context, std::string_view text, const Font_descriptor& style, uint32_t rank,
                        int32_t max_names, const Tagged_path_storage& lines, float snap_distance_sq, float length,
                        float label_y1);

// Everything the export of one object reads.
struct Label_export_input {
    const Tagged_path_storage* points = nullptr;
    const Tagged_path_storage* polylines = nullptr;
    const Tagged_path_storage* polygons = nullptr;
    std::string_view text;
    const Font_descriptor* style = nullptr;  // null: the layer has no labels
    int32_t place_strategy = 0;
    int32_t label_rect[4] = {};  // pixels
    float snap_distance_sq = 0.0f;
    bool mode_legends = false;   // the display mode's "Enable legends"
    bool layer_legends = false;  // the layer's
    uint32_t rank = 0;
    int32_t max_names = 0;  // the layer's value, or the display mode's when that is 0
    Text_context* context = nullptr;
    Exported_name_table* names = nullptr;
    bool trace = false;
    // The object carries a label point (in view or not): its area gets no
    // label of its own.
    bool area_named_at_point = false;
    // The layer's fill rule: which points are inside an area with holes.
    bool even_odd_fill = true;
};

// Points, then polylines, then areas of the current object; an area whose
// object was labelled at a point is not labelled again.
void export_point_object(const Label_export_input& in);
// The same for the object the render state's path storages hold: the
// stage at the end of the map path sink's flush.
void export_point_object(Render_state& state);
void export_polyline_object(const Label_export_input& in);

// The centre of an area: the mean of the vertices of its contour with the
// longest outline measured along the axes, vertices at or beyond y1 left
// out. False when no contour has an outline.
bool area_label_centre(const Tagged_path_storage& polygons, float label_y1, float& cx, float& cy);
// Where an area is named: that centre when a text box of the size given,
// centred there, lies inside the area and its centre line inside the label
// rectangle (x0, y0, x1, y1 pixels) (a concave or long area's centre may
// not, nor one in a hole, near the shore or at the view's edge), else the
// point farthest inside the area within its longest contour's box and the
// label rectangle, when the text fits there in the same way. False as above,
// and when no such point is found.
bool area_label_point(const Tagged_path_storage& polygons, const int32_t label_rect[4], bool even_odd,
                      float text_width, float text_height, float& x, float& y);

}  // namespace navcore
