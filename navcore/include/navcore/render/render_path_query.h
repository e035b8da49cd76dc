#pragma once
// The map render's path query and its sorted reading. The query asks the
// R-tree of every open database for the pages whose path sets meet the
// viewport and hold a visible layer, and copies their page records into
// the rendering thread's payload buffer; the sorted reading lists the path sets of the
// visible layers in display order and reads their paths from the decoded
// map blocks into the render state's point buffer, flushing it whenever a
// line cannot go on.
#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "navcore/render/map_path_sink.h"
#include "navcore/store2/map_rect.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/page_id.h"
#include "navcore/store2/sp_index.h"

namespace navcore {

class Global_dataset;
class Page_id_set;
class Path_query;
class Query_sink;
struct Block_path_base;
struct Render_state;

// The buffers of a render query. Each rendering thread has its own, kept
// from frame to frame so that a frame does not allocate; the index's lock
// is held only while the index is walked, so renderers on other threads
// read their paths at the same time.
struct Render_query_buffers {
    std::vector<uint8_t> payload;
    std::vector<uint32_t> offsets;
    std::vector<Map_rect> rects;
    std::vector<Sp_sort_entry> sort_entries;
};

// The calling thread's buffers, as its last render query left them.
Render_query_buffers& render_query_buffers();

// Collects the page records a query delivers: each copied back to back
// (4-aligned) with its first word replaced by the resolved page id, its
// offset and its R-tree rectangle appended to the parallel arrays.
struct Payload_sink {
    static constexpr size_t min_free = 4070;  // below this the buffer doubles

    std::vector<uint8_t>* payload;
    std::vector<uint32_t>* offsets;
    std::vector<Map_rect>* rects;
    uint32_t write_offset = 0;

    // `record` holds 8 + 12 x count bytes (the count already checked
    // against the item that holds it). Always 1.
    int add_page_record(const uint8_t* record, uint32_t count, Page_id page, const Map_rect& box);
};

// The next R-tree item of the query: its record is kept (its page entering
// `seen_pages`) when one of its entries is on a visible layer, else passed
// over. 1 while the query has items, 0 at its end.
int fetch_path_set(Path_query& query, Payload_sink& sink, Page_id_set* seen_pages);

// Runs one query over the open databases and returns the items fetched;
// the flag is tested before every fetch.
int32_t query_paths(Sp_index& index, Query_sink& query_sink, const std::set<uint32_t>& db_slots,
                    const std::set<obj_id>& visible_layers, Payload_sink& payload, bool use_seen_pages,
                    const std::atomic<int32_t>* interrupt_flag);

// The whole map read: the query, then the sorted reading into `sink`,
// under the index's mutex.
void query_render_paths_ng(Sp_index& index, Query_sink& query_sink, const std::set<uint32_t>& db_slots,
                           const std::set<obj_id>& visible_layers, Render_state& state, Ng_render_path_sink& sink,
                           const std::atomic<int32_t>* interrupt_flag);

void read_sorted_paths(Global_dataset* dataset, const std::vector<uint32_t>& offsets, const std::vector<uint8_t>& payload,
                       const std::vector<Map_rect>& rects, std::vector<Sp_sort_entry>& scratch,
                       Render_state& state, const std::set<obj_id>& visible_layers, Ng_render_path_sink& sink,
                       const std::atomic<int32_t>* interrupt_flag);

// The paths [first, end) of one block, all of the sink's current layer.
void read_path_set(Ng_render_path_sink& sink, Page_id page, const Block_path_base* first, const Block_path_base* end);

// Whether a map rectangle (x_min, y_min, x_max, y_max) may be visible:
// it meets the render's map rectangle and lies outside no single edge of
// the viewport quadrilateral.
bool path_in_viewport(const Render_state& state, const int32_t rect[4]);
// One bit per edge of the viewport quadrilateral that the point lies
// outside: bit 0 edge 2-3, bit 1 edge 1-2, bit 2 edge 0-1, bit 3 edge 3-0.
unsigned viewport_outcode(const Render_state& state, int32_t x, int32_t y);

// Ends the buffered line (the sink's flush, when points are buffered);
// then the current names and block become the buffer's, the point buffer
// is emptied and the jam tag is 0.
void flush_points(Ng_render_path_sink& sink);

// Begins the sink's current layer unless it is begun: its style set-up,
// the per-layer counters and the buffer attributes.
void begin_layer(Ng_render_path_sink& sink);
// Completes the current layer when it drew a path: flushes and finishes
// its sink collection.
void complete_layer(Ng_render_path_sink& sink);

// The jam slot of one direction record {kind, speed, weight, level}.
uint32_t jam_class(const Render_state& state, const uint8_t record[4], uint32_t reference_speed);

}  // namespace navcore
