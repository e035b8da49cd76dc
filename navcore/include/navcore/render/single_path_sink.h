#pragma once
// Paths read one at a time by id: the object highlight passes read each
// highlighted object's path (render_path), the route highlight the route's
// paths (read_path). The record is decoded by the map store's path record
// reader; this sink is its consumer and keeps the reading state, the
// legend name cache of the page being read, and the names of the points
// now in the point buffer.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "navcore/render/legend_name_cache.h"
#include "navcore/render/path_stages.h"
#include "navcore/render/stage_timer.h"
#include "navcore/store2/page_id.h"

namespace navcore {

class Global_dataset;
class Obj_page_source;
class Store2_pager;
class Render_manager;
struct Render_state;

class Render_path_sink {
public:
    enum Variant { highlight_first = 0, highlight_second = 1, route_highlight = 2 };

    Render_path_sink(Render_manager& rm, Render_state& state, Variant variant);
    ~Render_path_sink();
    Render_path_sink(const Render_path_sink&) = delete;
    Render_path_sink& operator=(const Render_path_sink&) = delete;

    // Empties the legend name cache together with the current and the
    // buffer legends, which point into it.
    void forget_names();

    Stage_timer timer{"render_path_sink"};
    uint64_t path_id = 0;
    uint32_t skipped_paths = 0;
    uint32_t drawn_paths = 0;
    uint32_t paths_without_geometry = 0;
    int32_t coarse_box[4] = {};
    // Its legend names are the current legends: the names of the path
    // being read.
    Legend_name_cache legends;
    std::vector<const Legend_entry*> buffer_legends;  // of the points in the point buffer
    Global_dataset* dataset = nullptr;
    Stage_timer quad_clip_timer{"quad_clip_geom_obj"};
    Stage_timer on_active_geometry_timer{"on_active_geometry"};
    Stage_timer cleanup_timer{"cleanup"};

    bool skip = false;
    bool has_valid_geometry = false;
    uint32_t jam_classes = 0;
    uint32_t op = 0;
    int32_t last_x = 0;
    int32_t last_y = 0;
    bool have_previous = false;
    int32_t segment_box[4] = {};
    Page_id last_page = invalid_page_id;  // of the previous path

    Render_manager* rm;
    Render_state* state;
    Variant variant;
    // The path stages of the highlight passes.
    Path_chain chain;
    // Ends the buffered line: the variant's own flush unless a test
    // installs one.
    std::function<void(Render_path_sink&)> flush;
};

// A single-path sink with the page source that keeps the page of the last
// path read pinned until a path of another page is read.
class Path_reader {
public:
    // "render_path" for the highlight passes, "read_path" for the route.
    Path_reader(Render_manager& rm, Render_state& state, Render_path_sink::Variant variant);
    ~Path_reader();

    Stage_timer timer;
    Render_path_sink sink;
    Store2_pager* pager;  // the environment's
    std::unique_ptr<Obj_page_source> kept_page;
};

// Reads the path whose id is the render state's path id through the
// reader's sink and flushes the buffered line.
void render_path(Path_reader& reader);
void read_path(Path_reader& reader);

// Ends the sink's buffered line (the sink's flush when points are
// buffered); the point buffer is emptied and the jam tag is 0.
void flush_points(Render_path_sink& sink);
// The flush of the single-path sinks: the line's name, its vertices (none
// when the path's box lies beyond one edge of the viewport), then for the
// highlight passes the path stages and the hand-over to the current
// layer style's sinks.
void flush_single_path_points(Render_path_sink& sink);

}  // namespace navcore
