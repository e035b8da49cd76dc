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
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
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


class Render_manager {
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
    // since the copy was taken, under viewport_info_mutex, and empties
    // everything that points into the old copy. Called before a display mode
    // is set and before a render.
    void refresh_packets();
    // The roots of this renderer's copy.
    Ld_packet& layer_display_root() { return *packets_.layer_display; }
    Dm_packet& display_mode_root() { return *packets_.display_mode; }
    uint32_t packets_load_count() const { return packets_.load_count; }

    // Members, in the order of the renderer's design.
    std::unordered_map<String, Display_mode_entry, String_hash> display_mode_table;  // lower-cased style-set name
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
    void* target_buffer = nullptr;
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
    float perspective_quad[8] = {};
    Guarded_list<Highlight_entry> highlighted_objects;  // with the copy of the last render
    Guarded_list<Highlight_marker> highlight_markers_list;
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
    std::map<String, Packet_list, std::less<>> ld_packets_by_style_set;
    std::map<String, Packet_list, std::less<>> ld_packets_by_layer_and_style_set;  // layer name + style-set name
    std::map<String, Dm_packet_list, std::less<>> dm_packets_by_style_set;
    Packet_list packet_scratch;
    String lookup_key;  // layer name + style-set name, reused by every lookup
    Shared_ptr<Track_tile_source> track_tiles;
    Shared_ptr<Point_marker_change_source> point_marker_changes;
    String trace_setting;
    Named_mutex trace_setting_mutex{""};
    String rendered_marker_icon_set;
    int32_t display_mode = 0;  // 1 flat, 2 perspective; set before the first render
    std::deque<std::unique_ptr<Render_sink_interface>> secondary_sinks;
    std::deque<std::unique_ptr<Render_sink_interface>> point_sinks;
    Render_state render_state;
    size_t cache_slot = 0;

private:
    void finish_construction();
    // Empties what points into or is keyed by the packets of the copy.
    void forget_packets();

    Display_trees packets_;
};

// The two built-in text styles' font and baseline.
constexpr const char* builtin_text_font = "tahoma.ttf";
constexpr int32_t builtin_text_baseline = 54;

}  // namespace navcore
