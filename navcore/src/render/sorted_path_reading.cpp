// The sorted reading of the render path query's page records: path sets in
// layer display order, paths and segments tested against the viewport,
// segment points thinned and joined into lines in the point buffer.
#include <algorithm>
#include <cinttypes>
#include <cstdlib>

#include "navcore/assert.h"
#include "navcore/render/apply_ldp_settings.h"
#include "navcore/render/display_mode_packet.h"
#include "navcore/render/font_descriptor.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/render_manager.h"
#include "navcore/store2/path_record_reader.h"
#include "navcore/render/render_path_query.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/sp_index.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Reads a little-endian 32-bit value; p must have four readable bytes.
uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The high word of a dataset-wide layer id, with o_layer in its top four bits; only layers with
// this high word are read.
constexpr uint32_t global_layer_high = uint32_t(o_layer) << 28;

// Formats an id as its high and low words, eight hex digits each, joined by a colon, for trace
// lines.
struct Id_text {
    explicit Id_text(uint64_t id) { std::snprintf(text, sizeof text, "%08x:%08x", obj_id_high(id), obj_id_low(id)); }
    char text[24];
};

// Manhattan distance is the metric for both thinning and joining. Differences of 32-bit
// coordinates fit in 64 bits.
int64_t manhattan(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return std::llabs(ax - bx) + std::llabs(ay - by); }

// Exchanges the two low nibbles, for example 0x21 becomes 0x12. This swaps the forward class (low
// nibble) and backward class (high nibble) that classify_jams packs, to match a reversed segment.
uint32_t swap_nibbles(uint32_t v) { return ((v & 0x0F) << 4) | ((v >> 4) & 0x0F); }

// The box is min x, min y, max x, max y. Starting from the inverted box that read_segment sets,
// the first point sets all four.
void widen(int32_t box[4], int32_t x, int32_t y) {
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
}

// Thins one segment's points into the render state's segment array.
template <class Points>
void thin_points(Ng_render_path_sink& sink, const Points& points, uint32_t count) {
    Render_state& s = *sink.state;
    const int64_t tolerance = s.style.gs_distance;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t x = points[i].x, y = points[i].y;
        // Every point widens the box, thinned or not, so the viewport test sees the segment's full
        // extent.
        widen(sink.segment_box, x, y);
        // A point near the last kept point overwrites the stored end, while last_x and last_y stay
        // at the kept point. The size check keeps the first two points. With tolerance 5, (0,0)
        // (2,0) (4,0) (20,0) stores (0,0) (4,0) (20,0).
        if (sink.have_previous && manhattan(sink.last_x, sink.last_y, x, y) <= tolerance && s.points.size() >= 2) {
            s.points.back() = {x, y};
        } else {
            s.points.push_back({x, y});
            sink.last_x = x;
            sink.last_y = y;
            sink.have_previous = true;
        }
    }
}

// Joins the thinned segment to the buffered line or starts a new one.
void draw_segment(Ng_render_path_sink& sink, uint32_t op) {
    Render_state& s = *sink.state;
    auto& buffer = s.point_buffer;
    const auto& seg = s.points;
    const int64_t tolerance = s.style.gs_distance;
    // The segment joins if its first point, or its last point, lies within gs_distance of the
    // buffer's last point.
    const bool first_joins = !buffer.empty() && !seg.empty() &&
                             manhattan(buffer.back().x, buffer.back().y, seg.front().x, seg.front().y) <= tolerance;
    const bool last_joins = !buffer.empty() && !seg.empty() &&
                            manhattan(buffer.back().x, buffer.back().y, seg.back().x, seg.back().y) <= tolerance;
    // A join at only the last point means the segment runs toward the buffer's end, so it is
    // appended reversed. The jam tag's nibbles are swapped to match.
    bool reverse = last_joins && !first_joins;
    const uint32_t tag = reverse ? swap_nibbles(sink.jam_classes) : sink.jam_classes;
    // The buffered line continues only with the same op, the same name links, the same
    // direction-adjusted jam tag, and a join at either end. Anything else flushes the buffer.
    const bool continues = s.reading.current_op == op && sink.current_attributes == sink.buffer_attributes &&
                           tag == s.reading.current_jam_tag && (first_joins || last_joins);
    if (!continues) {
        flush_points(sink);
        // After a flush, the direction comes from bit 0x400 of the header of the first name link,
        // which flush_points has just adopted. A path without names is not reversed.
        reverse = !sink.buffer_attributes.empty() && (sink.buffer_attributes.front()->header & 0x400u) != 0;
    }
    if (s.trace) platform::log_printf("path %s:   rendering segment, reverse %d", Id_text(sink.path_id).text, reverse ? 1 : 0);
    s.reading.current_op = op;
    // Stores the tag for the final direction, so the next segment's continuation test compares
    // against it.
    s.reading.current_jam_tag = reverse ? swap_nibbles(sink.jam_classes) : sink.jam_classes;
    const size_t n = seg.size();
    if (n > 1) {
        // A non-empty buffer here means the line continues. The segment's first point (after any
        // reversal) is then dropped, and the buffer's last point stands for it. For example, with
        // the buffer ending at (10,10), segment (12,10) (30,10) adds only (30,10).
        for (size_t j = buffer.empty() ? 0 : 1; j < n; ++j) buffer.push_back(reverse ? seg[n - 1 - j] : seg[j]);
    } else if (n == 1) {
        buffer.push_back(seg[0]);
    }
    sink.has_valid_geometry = true;
}

// Resets the per-segment state, thins the points, and draws only when the segment's box meets the
// viewport. Segment must offer kind(), point_count(), points() and kind_count.
template <class Segment>
void read_segment(Ng_render_path_sink& sink, const Segment& seg) {
    Render_state& s = *sink.state;
    const uint32_t op = seg.kind();
    const uint32_t count = seg.point_count();
    s.points.clear();
    // INT32_MAX minima and INT32_MIN maxima make the first widened point become the whole box.
    sink.segment_box[0] = sink.segment_box[1] = INT32_MAX;
    sink.segment_box[2] = sink.segment_box[3] = INT32_MIN;
    sink.have_previous = false;
    if (s.trace)
        platform::log_printf("path %s:   segment %08x: op %d, count %d", Id_text(sink.path_id).text, seg.kind_count,
                             static_cast<int>(op), static_cast<int>(count));
    // Whether or not the point is in view.
    if (op == 0) s.point_part_paths.insert(sink.path_id);
    thin_points(sink, seg.points(), count);
    if (s.trace)
        platform::log_printf("path %s:   segment bbox %d %d %d %d", Id_text(sink.path_id).text, sink.segment_box[0],
                             sink.segment_box[1], sink.segment_box[2], sink.segment_box[3]);
    if (path_in_viewport(s, sink.segment_box))
        draw_segment(sink, op);
    else if (s.trace)
        platform::log_printf("path %s:   skipped segment", Id_text(sink.path_id).text);
}

// Looks up the jam record at base plus the segment's network id. A direction whose link value has
// all low 24 bits set gets class 0. Otherwise the link's top byte is passed as reference_speed.
// For example, forward 3 and backward 5 pack to 0x53.
void classify_jams(Ng_render_path_sink& sink, const Block_network_segment& seg, uint64_t base) {
    Render_state& s = *sink.state;
    // With highlighting off or no table, jam_classes stays at the 0 that read_path_set set.
    if (!s.reading.jam_highlighting || !s.jam_table) return;
    const Jam_table::Value* v = s.jam_table->find(base + seg.network_id);
    if (!v) return;
    uint32_t forward = 0, backward = 0;
    if ((seg.link_a_forward & 0xFFFFFF) != 0xFFFFFF)
        forward = jam_class(s, v->data() + Jam_table::forward_record, seg.link_a_forward >> 24);
    if ((seg.link_b_backward & 0xFFFFFF) != 0xFFFFFF)
        backward = jam_class(s, v->data() + Jam_table::backward_record, seg.link_b_backward >> 24);
    sink.jam_classes = (forward & 0x0F) | (backward & 0x0F) << 4;
}

}  // namespace

// Sets an edge's bit when a*x + b*y < c for that quad edge; a code of 0 means the point satisfies
// all four edges. The sum is formed in __int128, so it is not limited to 64 bits.
unsigned viewport_outcode(const Render_state& state, int32_t x, int32_t y) {
    // Each edge has a distinct bit, so path_in_viewport's AND tracks every edge separately.
    static constexpr unsigned bit_of_edge[4] = {4, 2, 1, 8};
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
        const Render_state::Quad_edge& e = state.viewport_quad_edges[i];
        const __int128 side = static_cast<__int128>(e.a) * x + static_cast<__int128>(e.b) * y;
        if (side < static_cast<__int128>(e.c)) code |= bit_of_edge[i];
    }
    return code;
}

// First rejects boxes that miss the axis-aligned map_rect, then tests the four corners against the
// viewport quad. Any corner with code 0 accepts at once. Otherwise the box is rejected only when
// all corners share an outside bit; for example, codes 4 and 8 share none, so the box is kept.
bool path_in_viewport(const Render_state& state, const int32_t r[4]) {
    const int32_t* v = state.map_rect;
    // Both rectangles are min x, min y, max x, max y; touching edges count as overlap.
    if (r[3] < v[1] || r[1] > v[3] || r[2] < v[0] || r[0] > v[2]) return false;
    const int32_t corners[4][2] = {{r[0], r[1]}, {r[0], r[3]}, {r[2], r[1]}, {r[2], r[3]}};
    unsigned common = 0xF;
    for (const auto& c : corners) {
        const unsigned code = viewport_outcode(state, c[0], c[1]);
        if (code == 0) return true;
        common &= code;
    }
    return common == 0;
}

// record[0] picks the case. Codes 1, 32, 8 and 16 give slots 0 to 3. Codes 2 and 4 with record[3]
// in 1 to 4 give slots 4 to 7, and otherwise a blended speed. Any other code gives 0.
uint32_t jam_class(const Render_state& state, const uint8_t record[4], uint32_t reference_speed) {
    const auto& slots = state.jam_slots;
    switch (record[0]) {
    case 1: return uint32_t(slots[0]);
    case 32: return uint32_t(slots[1]);
    case 8: return uint32_t(slots[2]);
    case 16: return uint32_t(slots[3]);
    case 2:
    case 4: {
        const uint32_t level = record[3];
        if (level >= 1 && level <= 4) return uint32_t(slots[3 + level]);
        const int32_t weight = record[2];
        // Weights record[1] by weight/256 against reference_speed. For example, 40 with weight 192
        // and reference 80 gives (7680 + 5120) >> 8 = 50.
        const int32_t blended = (int32_t(record[1]) * weight + (256 - weight) * int32_t(reference_speed)) >> 8;
        int32_t result = 0;
        // The result is the slot of the last entry, in table iteration order, whose threshold is
        // at least the blend; it is 0 if none is.
        for (const auto& [threshold, slot] : state.reading.jam_class_table)
            if (threshold >= blended) result = slot;
        return uint32_t(result);
    }
    default: return 0;
    }
}

// Comparing current_layer with begun_layer makes calls for further paths of the same layer no-ops.
// On a change, it applies the layer's style with its display order, or -1 when the low word is
// past layer_order. It then decides whether names are gathered and resets the counters, buffered
// names, buffer block and name text.
void begin_layer(Ng_render_path_sink& sink) {
    if (sink.current_layer == sink.begun_layer) return;
    Render_state& s = *sink.state;
    const uint32_t index = obj_id_low(sink.current_layer);
    const int32_t order = index < s.layer_order.size() ? s.layer_order[index] : -1;
    apply_ldp_settings(*sink.rm, s, sink.current_layer, order, std::string_view(), false);
    const Ld_packet* packet = s.style.packet;
    // Names are gathered only when the display mode and the layer packet both enable legends and
    // the text style is taller than 1.
    const bool legends = s.dm_packet && s.dm_packet->enable_legends.peek() && packet && packet->enable_legends.peek() &&
                         s.style.text_style && s.style.text_style->height > 1;
    sink.no_attributes = !legends;
    sink.skipped_paths = sink.drawn_paths = sink.paths_without_geometry = 0;
    sink.buffer_attributes.clear();
    sink.release_buffer_block();
    s.reading.name_text.clear();
    sink.begun_layer = sink.current_layer;
}

// Acts only while the layer that began is still current. It flushes the buffered line, then
// finishes the current sink collection, which may draw it and further complete collections in
// ascending order.
void complete_layer(Ng_render_path_sink& sink) {
    if (sink.begun_layer == 0 || sink.current_layer != sink.begun_layer) return;
    platform::log_printf("render_path_sink::layer_complete()");
    flush_points(sink);
    if (sink.state->current_sink_coll) finish_sink_coll(*sink.rm, *sink.state);
}

// A non-empty buffer goes to the flush callback, if set. The current path's names, id and block
// are then adopted as the buffer's, even when nothing was buffered.
void flush_points(Ng_render_path_sink& sink) {
    Render_state& s = *sink.state;
    if (!s.point_buffer.empty()) {
        if (s.trace) platform::log_printf("flush_points(): point buffer has %d points", static_cast<int>(s.point_buffer.size()));
        if (sink.flush) sink.flush(sink);
    }
    // The names and the block of the line read next: adopted also when
    // nothing was buffered, so that the first line of a layer keeps its own.
    sink.buffer_attributes = sink.current_attributes;
    sink.buffer_path_id = sink.path_id;
    sink.take_current_as_buffer_block();
    s.point_buffer.clear();
    s.reading.current_jam_tag = 0;
}

// Reads the record chain from first up to end, which is exclusive, out of one page block held as
// the sink's current block, and releases the block at the end.
void read_path_set(Ng_render_path_sink& sink, Page_id page, const Block_path_base* first, const Block_path_base* end) {
    Render_state& s = *sink.state;
    // The block must be held before its network_id_base is read.
    sink.hold_current_block(page);
    const uint64_t base = sink.current_block.block->network_id_base;
    const uint32_t slot = detail::obj_id_field("db_slot_index", page_id_db_slot(page), obj_id_db_slot_mask);
    const uint32_t page_index = detail::obj_id_field("page_index", page_id_page_index(page), obj_id_page_index_mask);
    for (const Block_path_base* node = first; node != end; node = node->next) {
        // The high word is 1 << 28, plus the slot shifted 20, plus the page index; for example,
        // slot 2 and page 5 give 0x10200005. The low word puts the header's low 13 bits above the
        // layer index.
        const uint64_t id = obj_id_from_words(1u << 28 | slot << 20 | page_index,
                                              (node->header & 0x1FFF) << 16 | node->layer_index());
        // Names and jam classes are reset for each path, so nothing carries over from the previous
        // one.
        sink.current_attributes.clear();
        sink.jam_classes = 0;
        int32_t* box = s.reading.path_box;
        const bool point_node = node->kind() == path_kind_point;
        // A point record has one coordinate, so its box is that single point.
        if (point_node) {
            const auto* p = static_cast<const Block_path_point*>(node);
            box[0] = box[2] = p->x;
            box[1] = box[3] = p->y;
        } else {
            const auto* p = static_cast<const Block_path*>(node);
            box[0] = p->box.min_x;
            box[1] = p->box.min_y;
            box[2] = p->box.max_x;
            box[3] = p->box.max_y;
        }
        s.reading.path_box_valid = true;
        // Skipped paths are only counted; they never begin the layer.
        if (!path_in_viewport(s, box)) {
            if (s.trace) platform::log_printf("path %s:   skipped", Id_text(id).text);
            ++sink.skipped_paths;
            continue;
        }
        // draw_segment sets this flag, so it stays false when every segment misses the viewport.
        sink.has_valid_geometry = false;
        sink.path_id = id;
        if (s.trace) platform::log_printf("path %s:   rendering", Id_text(id).text);
        // This must come before gathering names, since it sets no_attributes and clears the
        // buffered names.
        begin_layer(sink);
        if (!sink.no_attributes)
            node->names.for_each<Block_path_hier_link>(
                [&](const Block_path_hier_link* link) { sink.current_attributes.push_back(link); });
        if (point_node) {
            const auto* p = static_cast<const Block_path_point*>(node);
            if (s.trace) platform::log_printf("path %s:   geom_point (%d %d)", Id_text(id).text, p->x, p->y);
            // A point is drawn as a point (op 0), never as the next vertex of
            // whatever line the buffer holds: a segment of one point.
            s.points.clear();
            s.points.push_back({p->x, p->y});
            draw_segment(sink, 0);
        } else {
            if (s.trace) platform::log_printf("path %s:   geom_generic", Id_text(id).text);
            const auto* p = static_cast<const Block_path*>(node);
            // Jams are classified per segment just before reading, so draw_segment's tag uses that
            // segment's own classes.
            if (node->kind() == path_kind_network) {
                p->parts.for_each<Block_network_segment>([&](const Block_network_segment* seg) {
                    classify_jams(sink, *seg, base);
                    read_segment(sink, *seg);
                });
            } else {
                p->parts.for_each<Block_path_segment>([&](const Block_path_segment* seg) { read_segment(sink, *seg); });
            }
        }
        if (s.trace)
            platform::log_printf("path %s:   done, has_valid_geometry %d", Id_text(id).text, sink.has_valid_geometry ? 1 : 0);
        if (sink.has_valid_geometry)
            ++sink.drawn_paths;
        else
            ++sink.paths_without_geometry;
    }
    sink.release_current_block();
}

// Payload records hold a page id, a count, then count entries of 12 bytes whose first four hold a
// layer number. rects is indexed by record number. It gathers visible (layer, page) path sets,
// sorts them by display order, layer and page, and reads each, completing layers as they change.
void read_sorted_paths(Global_dataset* dataset, const std::vector<uint32_t>& offsets, const std::vector<uint8_t>& payload,
                       const std::vector<Map_rect>& rects, std::vector<Sp_sort_entry>& entries, Render_state& state,
                       const std::set<obj_id>& visible_layers, Ng_render_path_sink& sink,
                       const std::atomic<int32_t>* interrupt_flag) {
    // Path-set entries: key = layer order << 32 | layer number, value =
    // page << 32 | record index. Visible layers are dataset-wide ids (high
    // word 0x50000000), so the layer number orders them.
    size_t total = 0;
    // A first pass sums the counts so the entries can be reserved once; the assertion stops any
    // push past that total.
    for (uint32_t offset : offsets) total += read_u32(payload.data() + offset + 4);
    entries.clear();
    entries.reserve(total);
    for (size_t r = 0; r < offsets.size(); ++r) {
        const uint8_t* record = payload.data() + offsets[r];
        const Page_id page = read_u32(record);
        const uint32_t count = read_u32(record + 4);
        const uint32_t slot = page_id_db_slot(page);
        for (uint32_t e = 0; e < count; ++e) {
            const int32_t number = static_cast<int32_t>(read_u32(record + 8 + 12 * size_t(e)));
            // A number of -1 means no layer. A layer with a nonzero db slot is turned into a
            // dataset-wide id when a dataset is given.
            obj_id layer = number == -1 ? invalid_obj_id : make_layer_obj_id(uint32_t(number), slot << 20);
            if (layer != invalid_obj_id && obj_db_slot(layer) != 0 && dataset) layer = dataset->to_global_id(layer);
            if (!visible_layers.count(layer) || obj_id_high(layer) != global_layer_high) continue;
            if (entries.size() >= total) navcore_assertion_failed("path_set != path_sets.end()", __FILE__, __LINE__);
            const uint32_t number_low = obj_id_low(layer);
            const uint32_t order =
                number_low < state.layer_order.size() ? static_cast<uint32_t>(state.layer_order[number_low]) : 0xFFFFFFFFu;
            // For example, order 7, layer 12, page 0x30 and record 2 give the key 0x70000000C and
            // the value 0x3000000002.
            entries.push_back({uint64_t(order) << 32 | number_low, uint64_t(page) << 32 | r});
        }
    }
    platform::log_printf("read_sorted_paths(): %d path sets; %d pages", static_cast<int>(entries.size()),
                         static_cast<int>(offsets.size()));
    // Record indexes are not compared, so entries with the same layer and page end up adjacent in
    // no set order.
    std::sort(entries.begin(), entries.end(), [](const Sp_sort_entry& a, const Sp_sort_entry& b) {
        if (a.key != b.key) return a.key < b.key;
        return (a.value >> 32) < (b.value >> 32);
    });

    uint64_t current = 0;
    int skipped = 0;
    const Sp_sort_entry* previous = nullptr;
    for (const Sp_sort_entry& entry : entries) {
        const Page_id page = static_cast<Page_id>(entry.value >> 32);
        const uint32_t number = static_cast<uint32_t>(entry.key);
        const uint64_t layer = obj_id_from_words(global_layer_high, number);
        // Adjacent entries with the same page and layer are one path set, read once. previous also
        // moves past skipped entries, so their repeats are skipped as well.
        if (previous && (previous->value >> 32) == page && static_cast<uint32_t>(previous->key) == number) continue;
        // Interruption is checked between path sets. After the break, the final completion below
        // still runs for the current layer.
        if (interrupt_flag && interrupt_flag->load() != 0) {
            platform::log_printf("read_sorted_paths(): interrupt");
            break;
        }
        const Map_rect& box = rects[static_cast<uint32_t>(entry.value)];
        // A rect that is a single point is never viewport-tested; its path set is always read.
        // Other rects are normalised to min and max first.
        if (!(box.min_x == box.max_x && box.min_y == box.max_y)) {
            const int32_t r[4] = {std::min(box.min_x, box.max_x), std::min(box.min_y, box.max_y),
                                  std::max(box.min_x, box.max_x), std::max(box.min_y, box.max_y)};
            if (!path_in_viewport(state, r)) {
                ++skipped;
                previous = &entry;
                continue;
            }
        }
        // complete_layer runs before current_layer changes, since it acts only while current_layer
        // equals the begun layer. A layer whose paths all missed the viewport never began, so it
        // is not completed.
        if (layer != current && current != 0) complete_layer(sink);
        if (layer != current || current == 0) {
            platform::log_printf("render_path_sink::layer(%s)", Id_text(layer).text);
            current = layer;
            sink.current_layer = layer;
        }
        // Without a cache no blocks are read, but layers still switch.
        if (sink.cache) {
            // The block is got once, as the sink's current block, which the
            // path set's reading then keeps: a second reference of our own
            // would cost two more turns of the cache's shared mutex.
            sink.hold_current_block(page);
            const Map_block& block = *sink.current_block.block;
            // The low 12 bits of the layer number are matched against each record's layer_index.
            const uint32_t wanted = number & 0xFFF;
            const Block_path_base* first = block.paths;
            while (first && first->layer_index() != wanted) first = first->next;
            const Block_path_base* end = first;
            while (end && end->layer_index() == wanted) end = end->next;
            if (first)
                read_path_set(sink, page, first, end);
            else
                sink.release_current_block();
        }
        previous = &entry;
    }
    platform::log_printf("read_sorted_paths(): %d path sets skipped", skipped);
    // Closes the last layer that was started, if any.
    if (current != 0) complete_layer(sink);
}

}  // namespace navcore
