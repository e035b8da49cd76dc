#pragma once
// The receiving end of the map render's path reading: the sorted reading
// of the render path query delivers paths to it. It keeps the reading
// state of the run (current path, current and begun layer, the name
// records of the path being read and of the points in the point buffer,
// and the map blocks those records live in), and the stage timers of its
// steps.
#include <cstdint>
#include <functional>
#include <vector>

#include "navcore/render/path_stages.h"
#include "navcore/render/stage_timer.h"
#include "navcore/store2/page_id.h"

namespace navcore {

class Global_dataset;
class Map_block;
class Map_block_cache;
class Render_manager;
struct Block_path_hier_link;
struct Render_state;

// A held map block: one get_block_ptr of the cache, released once.
struct Map_block_ref {
    Page_id page = invalid_page_id;
    const Map_block* block = nullptr;
    bool held() const { return block != nullptr; }
};

class Ng_render_path_sink {
public:
    using Attribute_list = std::vector<const Block_path_hier_link*>;

    // Blocks come from and go back to `cache` (the environment's map block
    // cache in a render).
    Ng_render_path_sink(Render_manager& rm, Render_state& state, Map_block_cache* cache);
    // Releases the current block, then the buffer block.
    ~Ng_render_path_sink();
    Ng_render_path_sink(const Ng_render_path_sink&) = delete;
    Ng_render_path_sink& operator=(const Ng_render_path_sink&) = delete;

    // The current block becomes `page` (a reference of its own), the old
    // one released.
    void hold_current_block(Page_id page);
    void release_current_block();
    // The buffer block becomes a reference to the current one.
    void take_current_as_buffer_block();
    void release_buffer_block();

    Stage_timer timer{"ng_render_path_sink"};
    uint64_t path_id = 0;         // of the path being read
    uint64_t buffer_path_id = 0;  // of the path the point buffer began with
    uint32_t skipped_paths = 0;
    uint32_t drawn_paths = 0;
    uint32_t paths_without_geometry = 0;
    Attribute_list buffer_attributes;   // of the points in the point buffer
    Attribute_list current_attributes;  // of the path being read
    Map_block_ref buffer_block;
    Map_block_ref current_block;
    uint64_t current_layer = 0;
    uint64_t begun_layer = 0;
    Global_dataset* dataset = nullptr;
    Stage_timer reading_timer{};
    Stage_timer append_timer{"append_agg_paths"};
    Stage_timer unnamed_timer{};
    Stage_timer on_active_geometry_timer{"on_active_geometry"};
    Stage_timer export_legends_timer{"export_legends"};
    Stage_timer cleanup_timer{"cleanup"};

    // Reading state of the current segment and path.
    int32_t last_x = 0;
    int32_t last_y = 0;
    bool have_previous = false;
    bool no_attributes = false;
    bool has_valid_geometry = false;
    uint32_t segment_op = 0;
    uint32_t jam_classes = 0;  // forward slot in the low nibble, backward in the next
    int32_t segment_box[4] = {};

    Render_manager* rm;
    Render_state* state;
    Map_block_cache* cache;

    // The path stages run on every flushed line.
    Path_chain chain;

    // Ends the buffered line: the map render's (flush_map_points) unless a
    // test installs its own.
    std::function<void(Ng_render_path_sink&)> flush;
};

}  // namespace navcore
