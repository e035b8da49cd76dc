// The map data of a render: the render path query over the open databases
// with the map's path sink.
#include "navcore/env.h"
#include "navcore/render/map_path_sink.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_path_query.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/sp_index.h"
#include "navcore/store2/store_pager.h"

namespace navcore {

void read_map_paths(Render_manager& rm, Render_state& state) {
    Env& env = Env_ref::get();
    if (!env.dataset || !env.pager || !env.map_block_cache) return;
    state.reading.marker_name = nullptr;
    state.reading.jam_highlighting = state.jam_styles_present && state.jam_table;
    state.reading.direction_mode = false;
    state.reading.highlight_pass = 0;
    const int32_t* r = state.map_rect;
    Spatial_query query(r[0], r[1], r[2], r[3]);
    Ng_render_path_sink sink(rm, state, env.map_block_cache.get());
    query_render_paths_ng(env.dataset->sp_index(), query, open_db_slots(*env.pager), state.visible_layers, state, sink,
                          &rm.interrupt_flag);
}

}  // namespace navcore
