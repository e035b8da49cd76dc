#pragma once
// The engine's map renderer: everything a map view needs between renders
// (viewport and transforms, display mode and style caches, highlight lists,
// point markers, sink collections, fonts, the working state of a render).
//
// Two owners make render managers, each for its own use: the map screen's
// render thread and the map-drawing commands. Both render at the same time
// from one product-properties record, and a renderer writes into the packets
// it reads; so each works on its own copy of the record's two display
// trees, taken again whenever the record has been read since.
#include <agg_rendering_buffer.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/heap_allocator.h"
#include "navcore/named_mutex.h"
#include "navcore/render/font_descriptor.h"
#include "navcore/render/font_manager.h"
#include "navcore/render/gamma_correction.h"
#include "navcore/render/guarded_list.h"
#include "navcore/render/product_props.h"
#include "navcore/render/render_parts.h"
#include "navcore/render/style_values.h"
#include "navcore/render/viewport_info.h"

namespace navcore {

struct Display_mode_entry {
    Dm_packet* packet = nullptr;
    String packet_name;
};

// 32-bit FNV-1 of the key's bytes, the display-mode table's hash.
struct Fnv1_hash {
    size_t operator()(const String& s) const {
        uint32_t h = 2166136261u;
        for (char c : s) {
            h *= 16777619u;
            h ^= static_cast<uint8_t>(c);
        }
        return h;
    }
};

// What a render call did. A failed render keeps the recovery of the pass
// (the next call starts from scratch) but says so, with the error's text.
struct Render_result {
    enum Outcome { completed, skipped, interrupted, not_drawn, failed };
    Outcome outcome = completed;
    String error;
};

// The pixel buffer a render draws into: RGB565, rows through a table of
// row pointers, row 0 the bottom row of the picture.
using Render_target = agg::rendering_buffer;


class Render_manager {
    // This renderer's copy of the display trees. Declared first so that it
    // goes last: caches, sinks and the render state point into it.
    Display_trees packets_;

public:
    using Packet_list = std::vector<Ld_packet*, Heap_allocator<Ld_packet*>>;
    using Dm_packet_list = std::vector<Dm_packet*, Heap_allocator<Dm_packet*>>;

    // Built from the product properties, which it never frees. Takes a
    // cache-manager counter (an engine error when none is free) and installs
    // a new resource manager in the engine environment.
    explicit Render_manager(Product_props* props);
    ~Render_manager();
    Render_manager(const Render_manager&) = delete;
    Render_manager& operator=(const Render_manager&) = delete;

    // Takes a new copy of the display trees when the record has been read
    // since the copy was taken, under render_lock and viewport_info_mutex,
    // empties everything that points into the old copy, gives the old copy
    // back and makes the next render start from scratch. Called before a
    // display mode is set and before a render.
    void refresh_packets();
    // The roots of this renderer's copy.
    Ld_packet& layer_display_root() { return *packets_.layer_display; }
    Dm_packet& display_mode_root() { return *packets_.display_mode; }
    uint32_t packets_load_count() const { return packets_.load_count; }

    // Members, in the order of the renderer's design.
    // ---- Viewport and transforms. Setters take viewport_info_mutex and
    // update both transforms; conversions read them under the same lock,
    // so a conversion never sees a half-updated transform.
    void set_viewport(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void set_viewport_reference_point(int32_t px, int32_t py);
    void set_viewport_center(int32_t screen_x, int32_t screen_y, int32_t map_x, int32_t map_y);
    void set_viewport_map_angle(float angle);
    // A change beyond 1e-6 empties the point-marker cache.
    void set_viewport_screen_angle(float angle);
    void set_viewport_perspective_angle(float angle);
    // A new scale forces a new display scale.
    void set_viewport_map_scale(float scale);
    void set_display_scale_frozen(bool frozen);
    float get_viewport_map_scale();
    void set_viewport_source(Shared_ptr<Viewport_colour_source> source);
    void recompute_transform(bool force);
    void set_screen_dpi(float dpi_x, float dpi_y);
    // Null keeps the viewport; the next render starts from scratch either way.
    void set_target_buffer(Render_target* buffer);
    // Replaces the whole viewport record, without a transform update.
    void set_viewport_info(const Viewport_info& info);
    Viewport_info get_viewport_info();
    // The visible part of the viewport (level-of-detail factor 1).
    void get_visible_rect(int32_t out[4]);
    // Lengths at the map point under the reference point; 0 when the view
    // cannot convert.
    float map_units_to_metres(float v);
    float metres_to_map_units(float v);

    // Computes `a` (map to screen) and `b` (screen to map) from `v` and the
    // display scale of `v`. The caller holds viewport_info_mutex. A map
    // scale of 0 or not finite, or a perspective that cannot be built,
    // leaves both transforms invalid (all zero) and the display scale as it
    // was.
    void update_map_to_screen_transform(Viewport_info& v, Map_to_screen_transform& a, Map_to_screen_transform& b,
                                        bool force);
    // A point of the flat plane as the tilted camera shows it (screen
    // angle 0 or pi/2 only; any other fails "false").
    void project_perspective_point(const Viewport_info& v, double f, double t, double& x, double& y) const;
    // The visible part of the viewport with a level-of-detail factor; the
    // whole rectangle unless the view is in perspective. Caller holds
    // viewport_info_mutex.
    void get_visible_screen_rect(const Viewport_info& v, float a, int32_t out[4]);

    // Map point -> the map view's screen point and back, through the
    // transforms as the last update left them. False when the view cannot
    // convert (no valid transform, or a result beyond 32 bits).
    bool map_to_screen_point(const Map_view_pixels& view, int32_t out[2], const int32_t map_point[2]);
    bool screen_to_map_point(const Map_view_pixels& view, int32_t out[2], const int32_t screen_point[2]);
    // Whether the current transforms and viewport rectangle can draw a map.
    bool view_drawable();

    void purge_point_markers();

    // ---- Display modes (mode 1 flat, 2 perspective; scheme "day" or
    // "night"). Guarded by viewport_info_mutex. The renderer-wide values of
    // a display-mode packet (legend strengths, gamma, background) are
    // applied only on the rendering thread: the thread that last set the
    // display mode or rendered.
    void set_display_mode(int32_t mode, const String& scheme);
    void select_display_mode_name(const String& name);
    Display_mode_entry get_display_mode_entry(const String& name);
    void apply_display_mode_params(Dm_packet* dmp);
    // Fills an empty "Layer order" with the open dataset's layers and
    // clears app_options_dirty; nothing without an open map.
    void update_app_options();
    void mark_rendering_thread() { rendering_thread_.store(std::this_thread::get_id()); }
    bool on_rendering_thread() const;

    // ---- The render pass. Draws the current viewport into the target
    // buffer; `time_limit` in ms, 0 none. Store errors pass to the caller;
    // other errors are logged and reported as failed.
    Render_result render(uint32_t time_limit);
    // Held by render for its whole run: the route colour operations, which
    // change packets a render reads, wait for it.
    CMutex render_lock;
    // Fills the whole target buffer with the corrected background colour.
    void fill_background();
    // The map-data stage of the pass (render_map_paths unless a test puts
    // a stage of its own here).
    std::function<void(Render_manager&, Render_state&)> map_data_stage;

    // ---- Interruption and the sink map. True when the render must stop
    // now (interrupt flag, or the time limit reached on the low 32 bits of
    // the tick); the sink map is then discarded. The flag stays set.
    bool check_interrupt();
    // The millisecond tick; tests set a clock of their own.
    std::function<int64_t()> tick_ms;
    uint32_t tick32() const { return static_cast<uint32_t>(tick_ms()); }

    std::unordered_map<String, Display_mode_entry, Fnv1_hash> display_mode_table;  // lower-cased style-set name
    Viewport_info viewport;
    Viewport_info rendered_viewport;
    Named_mutex viewport_info_mutex{"viewport_info_mutex"};
    String rendered_display_mode_name;
    String_list rendered_disabled_layers;
    uint32_t render_start_tick = 0;
    uint32_t render_time_limit = 0;
    std::atomic<int32_t> completed_renders{0};
    std::atomic<int32_t> interrupted_renders{0};
    Map_to_screen_transform map_to_screen;
    Map_to_screen_transform screen_to_map = Map_to_screen_transform::zero();
    Render_target* target_buffer = nullptr;
    Perf_timer target_buffer_timer;  // of the target buffer; shown, never run
    Product_props* product_props;
    String display_mode_name;
    float screen_dpi_x = 96.0f;
    float screen_dpi_y = 96.0f;
    Font_manager font_manager;
    Text_context text_context;
    uint32_t default_text_height = 0;
    float pixel_centre_offset = 0.5f;
    std::unordered_map<int32_t, Shared_ptr<Line_profile>> line_profiles;
    std::atomic<int32_t> app_options_dirty{1};
    std::unique_ptr<Font_descriptor> stats_text_style;
    std::unique_ptr<Font_descriptor> opaque_text_style;
    int32_t viewport_rect[4] = {};
    double perspective_quad[8] = {};
    Guarded_list<Highlight_entry> highlighted_objects;  // with the copy of the last render
    Guarded_list<Highlight_marker> highlight_markers_list;
    // The name of the street the vehicle is on, from route following; empty
    // for none. Nothing draws it yet.
    void set_current_street_name(const String& name);
    String current_street_name();
    Rgba_colour background_colour{255, 255, 255, 255};
    std::atomic<int32_t> interrupt_flag{0};
    String object_highlight_style;
    Guarded_list<Highlight_entry> route_edges;  // with the copy of the last render
    Named_mutex visible_layers_mutex{"visible_layers_mutex"};
    std::unordered_set<uint64_t> visible_layers;
    std::unordered_map<String, Style_points, String_hash, std::equal_to<>> style_points_cache;         // get_interpolated_y
    std::unordered_map<String, Style_points, String_hash, std::equal_to<>> style_points_linear_0_cache;  // get_interpolated_y_linear_0
    Gamma_correction gamma_correction;
    std::multimap<int32_t, Sink_coll> sink_map;
    std::vector<std::unique_ptr<Font_descriptor>> render_styles;
    int32_t completed_render_order = -1;
    std::map<const Ld_packet*, Point_marker> point_marker_cache;
    // Markers looked up by name alone (no packet).
    std::map<String, Point_marker, std::less<>> named_point_marker_cache;
    std::map<String, Packet_list, std::less<>> ld_packets_by_style_set;
    std::map<String, Packet_list, std::less<>> ld_packets_by_layer_and_style_set;  // layer name + style-set name
    std::map<String, Dm_packet_list, std::less<>> dm_packets_by_style_set;
    Packet_list packet_scratch;
    String lookup_key;  // layer name + style-set name, reused by every lookup
    Shared_ptr<Track_tile_source> track_tiles;
    Shared_ptr<Point_marker_change_source> point_marker_changes;
    String trace_setting;
    Named_mutex trace_setting_mutex{""};
    Named_mutex current_street_name_mutex{"Render_manager::current_street_name"};
    String current_street_name_;
    // Rectangles of the target (pixels, x0 y0 x1 y1, rows from the top)
    // that the screen covers with its own controls: no label goes there.
    // Set from any thread; a fresh render takes the list it finds.
    void set_label_keep_out(std::vector<std::array<int32_t, 4>> rects);
    std::vector<std::array<int32_t, 4>> label_keep_out();
    Named_mutex label_keep_out_mutex{"Render_manager::label_keep_out"};
    std::vector<std::array<int32_t, 4>> label_keep_out_;
    String rendered_marker_icon_set;
    int32_t display_mode = 0;  // 1 flat, 2 perspective; set before the first render
    std::deque<std::unique_ptr<Render_sink_interface>> secondary_sinks;
    std::deque<std::unique_ptr<Render_sink_interface>> point_sinks;
    Render_state render_state;
    size_t cache_slot = 0;

private:
    Render_result render_pass(uint32_t time_limit);
    void finish_completed_render();
    void finish_construction();
    void update_locked(bool force);
    float metres_per_map_unit_locked();
    // Empties what points into or is keyed by the packets of the copy.
    void forget_packets();

    std::atomic<std::thread::id> rendering_thread_{};
};

// Stages of the pass.
void render_map_paths(Render_manager& rm, Render_state& state);
// The render path query and its sorted reading into the map's sinks.
void read_map_paths(Render_manager& rm, Render_state& state);
void release_render_styles(Render_manager& rm);
void rebuild_legend_analyzer(Text_context& context);
void release_render_memory(Render_manager& rm);
void jam_style_setup(Render_manager& rm, Render_state& state);
// A jam palette colour from a layer display packet at the viewport's
// display scale.
Jam_palette_entry make_jam_palette_entry(Render_manager& rm, Ld_packet& packet, Dm_packet& mode_packet);

// The sink map's steps. finish_sink_coll marks the render state's current collection complete,
// draws what is ready and forgets it.
void finish_sink_coll(Render_manager& rm, Render_state& state);
// While the lowest collection exists and is complete: draw it (its point
// sink goes to point_sinks, secondary sinks to secondary_sinks), set
// completed_render_order one below its order and erase it; an interruption
// ends the loop.
void render_ready_sink_colls(Render_manager& rm, Render_state& state);
void render_sink_coll(Sink_coll& coll, const std::atomic<int32_t>* interrupt_flag);
void reset_sink_coll(Sink_coll& coll);
void clear_sink_coll(Sink_coll& coll);
void defer_secondary_sinks(Sink_coll& coll, std::deque<std::unique_ptr<Render_sink_interface>>& queue);

// get_visible_screen_rect through given transforms (a render's copies).
void visible_screen_rect(const Viewport_info& v, const Map_to_screen_transform& map_to_screen,
                         const Map_to_screen_transform& screen_to_map, bool perspective, float a, int32_t out[4]);

// The map scale (map units per pixel) that shows 1:N at a map point on a
// screen of `dpi` dots per inch: (N / dpi x 0.0254) divided by the ground
// metres of one map unit eastward there.
float map_scale_for_display_scale(float n, int32_t map_x, int32_t map_y, float dpi);
// The map commands' name of the same function.
inline constexpr auto& units_per_pixel_from_map_scale = map_scale_for_display_scale;
// The ground metres under one metre of screen: the distance between the map
// point and the point trunc(dpi x 39.370079) units east of it, times the
// units per pixel. The transform update takes its display scale from it
// (times the display mode's scale multiplier).
float map_scale_from_units_per_pixel(float units_per_pixel, int32_t map_x, int32_t map_y, float dpi);

// The two built-in text styles' font and baseline.
constexpr const char* builtin_text_font = "tahoma.ttf";
constexpr int32_t builtin_text_baseline = 54;

}  // namespace navcore
