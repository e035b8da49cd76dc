#pragma once
// The least form of the render manager's working types whose behaviour
// comes with the render pass, the sinks, the labels and the point markers.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/heap_allocator.h"
#include "navcore/perf_timer.h"
#include "navcore/render/viewport_info.h"
#include "navcore/shared_ptr.h"

namespace navcore {

// Hash of engine strings, for the renderer's tables keyed by text.
struct String_hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    size_t operator()(const String& s) const { return (*this)(std::string_view(s.data(), s.size())); }
};

class Font_manager;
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
    int32_t viewport_rect[4] = {};
    float screen_angle = 0.0f;
    Font_manager* font_manager = nullptr;
    Shared_ptr<Legend_analyzer> analyzer;
};

class Render_sink_interface {
public:
    virtual ~Render_sink_interface() = default;
};

// The sinks of one render order.
struct Sink_coll {
    std::vector<Render_sink_interface*, Heap_allocator<Render_sink_interface*>> sinks;
};

struct Point_marker {};

// The working record of one render.
struct Render_state {
    static constexpr size_t reserved_points = 16384;  // 8-byte map points

    struct Map_point32 {
        int32_t x = 0;
        int32_t y = 0;
    };

    Render_state() {
        points.reserve(reserved_points);
        point_buffer.reserve(reserved_points);
    }

    Render_stats stats;
    std::vector<Map_point32, Heap_allocator<Map_point32>> points;
    std::vector<Map_point32, Heap_allocator<Map_point32>> point_buffer;
};

}  // namespace navcore
