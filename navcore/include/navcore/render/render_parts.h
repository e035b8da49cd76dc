#pragma once
// The render manager's working types: the render state every stage reaches,
// the sink collections keyed by render order, and the least form of those
// whose behaviour comes with the labels and the point markers.
#include <agg_pixfmt_rgb_packed.h>
#include <agg_rasterizer_outline_aa.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_outline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_p.h>

#include <array>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/heap_allocator.h"
#include "navcore/legendmgr/label_export.h"
#include "navcore/perf_timer.h"
#include "navcore/render/finite_rasterizer.h"
#include "navcore/render/image_sinks.h"
#include "navcore/render/layer_style_state.h"
#include "navcore/render/path_reading_state.h"
#include "navcore/render/path_sources.h"
#include "navcore/render/path_stages.h"
#include "navcore/render/prop_value.h"
#include "navcore/render/render_sink.h"
#include "navcore/render/viewport_info.h"
#include "navcore/shared_ptr.h"

namespace navcore {

// Hash of engine strings, for the renderer's tables keyed by text.
struct String_hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    size_t operator()(const String& s) const { return (*this)(std::string_view(s.data(), s.size())); }
};

// The scanline rasteriser of the map's polygons and filled strokes. Extreme
// viewports multiply coordinates out to infinities and NaN: it drops them.
using Scanline_rasterizer = Finite_rasterizer;

class Font_manager;
class Global_dataset;
class Jam_table;
class Render_manager;
class Legend_analyzer;
class Line_profile;
class Track_tile_source;
class Point_marker_change_source;

// An object id (or road edge id) to highlight, with a second value that the
// renderer does not read.
struct Highlight_entry {
    uint64_t id = 0;
    uint64_t extra = 0;
    friend bool operator==(const Highlight_entry&, const Highlight_entry&) = default;
};

struct Highlight_marker {
    int32_t x = 0;  // map units
    int32_t y = 0;
    String text;
    friend bool operator==(const Highlight_marker&, const Highlight_marker&) = default;
};

// What the label placement of one render works with.
struct Text_context {
    Perf_timer timer;
    // Where the screen's controls cover the picture (pixels, x0 y0 x1 y1,
    // rows from the top): reserved before any label is placed.
    std::vector<std::array<int32_t, 4>> keep_out;
    int32_t viewport_rect[4] = {};
    float screen_angle = 0.0f;
    Font_manager* font_manager = nullptr;
    Shared_ptr<Legend_analyzer> analyzer;
};

// The sinks of one render order ("sink coll"), owned, in slot order.
struct Sink_coll {
    enum Slot { area = 0, line = 1, frame = 2, point = 3, direction_a = 4, direction_b = 5, slot_count = 6 };
    String style_name;
    String layer_name;
    std::array<std::unique_ptr<Render_sink_interface>, slot_count> sinks;
    bool complete = false;  // no further paths will be added
};

// A colour of the traffic-jam palette, selected by a tag nibble of a road's
// commands. Entry 0 is a placeholder.
struct Jam_palette_entry {
    const struct Ld_packet* layer_packet = nullptr;
    const struct Display_mode_packet* mode_packet = nullptr;
    Rgba_colour colour{0, 0, 0, 0};  // premultiplied
    float line_width = 0.0f;          // pixels
    Line_profile* line_profile = nullptr;
};

// The marker kept per layer display packet; null when none could be had.
struct Point_marker {
    Shared_ptr<Rgba_img> image;
};

// The working record of one render. The AGG objects are shared by every
// sink of the render: the premultiplied RGB565 base renderer over the
// target buffer, the solid scanline renderers and the one rasteriser,
// which each sink leaves empty.
struct Render_state {
    static constexpr size_t reserved_points = 16384;  // 8-byte map points

    using Pixfmt = agg::pixfmt_rgb565_pre;
    using Renderer_base = agg::renderer_base<Pixfmt>;

    // Draws into `target` with the whole buffer as the clip box; null
    // detaches.
    void attach_target(agg::rendering_buffer* target);
    // Renders what the rasteriser holds and leaves it empty.
    void flush_aa();
    void flush_bin();

    agg::rendering_buffer detached_buffer;
    Pixfmt pixfmt{detached_buffer};
    Renderer_base renderer_base{pixfmt};
    agg::renderer_scanline_aa_solid<Renderer_base> aa_solid{renderer_base};
    agg::renderer_scanline_bin_solid<Renderer_base> bin_solid{renderer_base};
    // Clips in double precision before converting to the rasteriser's
    // 24.8 fixed point: at a large scale and a high resolution, parts of
    // polygons lie farther from the view than that range reaches.
    Scanline_rasterizer rasterizer;
    agg::scanline_p8 scanline_p8;
    agg::scanline_bin scanline_bin;
    std::vector<Jam_palette_entry> jam_palette{Jam_palette_entry{}};
    Sink_coll* current_sink_coll = nullptr;

    // What the render pass sets up for the stages.
    struct Quad_edge {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int64_t a = 0, b = 0, c = 0;  // a x + b y = c
    };
    // The corners of a screen rectangle in map units (through the
    // screen-to-map transform, rounded) and the equations of its edges.
    void set_viewport_quad(const int32_t rect[4]);

    Render_manager* render_manager = nullptr;
    Global_dataset* dataset = nullptr;
    Shared_ptr<Jam_table> jam_table;  // held until the pass returns
    int32_t map_rect[4] = {};          // map units, normalised
    int32_t viewport_rect[4] = {};
    int32_t viewport_rect_copy[4] = {};
    double world_rect[4] = {};  // radians: min lon, min lat, max lon, max lat
    int32_t viewport_quad[8] = {};
    Quad_edge viewport_quad_edges[4];
    Viewport_info viewport;
    Map_to_screen_transform map_to_screen;
    Map_to_screen_transform screen_to_map = Map_to_screen_transform::zero();
    struct Display_mode_packet* dm_packet = nullptr;
    String dm_packet_name;
    bool perspective_styles = false;
    std::vector<int32_t> layer_order;  // by layer number; -1 unlisted
    std::set<uint64_t> visible_layers;
    std::array<int32_t, 8> jam_slots{};
    bool jam_styles_present = false;
    Rgba_colour jam_road_colour{0, 0, 0, 0};
    // Pattern phases at polyline ends, shared by the image sinks of a render.
    std::map<Offset_point, float> offset_map;
    Text_context* text_context = nullptr;
    Exported_name_table exported_names;  // point and area labels per text
    // The paths of this render read with a point part: an area that carries
    // its label point (a settlement and its place) is named there, and not
    // at its middle, also when that point is out of view (the name would
    // otherwise follow the view's edge wherever the area fills the view).
    // Its point part comes first in its path.
    std::unordered_set<uint64_t> point_part_paths;
    int32_t point_clip_margin = 0;
    String trace_setting;
    bool trace = false;
    uint64_t language_id = 0;
    uint64_t fallback_language_id = 0;

    struct Map_point32 {
        int32_t x = 0;
        int32_t y = 0;
    };

    Render_state() {
        points.reserve(reserved_points);
        point_buffer.reserve(reserved_points);
        tag_width_source.stroker(&tagged_stroker.generator());
    }

    Render_stats stats;
    std::vector<Map_point32, Heap_allocator<Map_point32>> points;
    std::vector<Map_point32, Heap_allocator<Map_point32>> point_buffer;

    // The current layer style's set-up, the path storages and the stages'
    // converters over them.
    Layer_style_state style;
    Path_reading_state reading;
    Path_storages paths;
    Tag_splitter tag_splitter{paths.polyline_paths};
    Clip_polygon_adaptor<Tagged_path_storage> clip_polygon_source{paths.polygon_paths};
    Clip_polyline_adaptor<Tag_splitter> clip_polyline_source{tag_splitter};
    Clip_polyline_adaptor<Tagged_path_storage> clip_point_source{paths.point_paths};
    Tag_width_source tag_width_source{paths.clipped_polylines, *this};
    // Its generator holds the style's stroke settings.
    Tagged_stroker<Tag_width_source> tagged_stroker{tag_width_source};

    // The anti-aliased outline renderer (its profile is the current
    // sink's) and its rasteriser.
    using Outline_renderer = agg::renderer_outline_aa<Renderer_base>;
    agg::line_profile_aa default_line_profile;
    Outline_renderer outline_renderer{renderer_base, default_line_profile};
    agg::rasterizer_outline_aa<Outline_renderer> outline_rasterizer{outline_renderer};
};

// The render state of the render running on the calling thread; set at
// the start of each render and not cleared afterwards.
Render_state*& current_render_state();

}  // namespace navcore
