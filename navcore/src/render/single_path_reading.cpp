// Single paths read by id, decoded by the map store's path record reader
// with the render path sink as its consumer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "navcore/env.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/point_flush.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_path_query.h"
#include "navcore/render/single_path_sink.h"
#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/obj_page_source.h"
#include "navcore/store2/path_record_reader.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Formats an id as two 8-digit hex words joined by a colon for log lines. That is 17 characters
// plus NUL, within 24.
struct Id_text {
    explicit Id_text(uint64_t id) { std::snprintf(text, sizeof text, "%08x:%08x", obj_id_high(id), obj_id_low(id)); }
    char text[24];
};

// Snapping distance: (0,0) to (3,-4) gives 7.
int64_t manhattan(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return std::llabs(ax - bx) + std::llabs(ay - by); }
// Exchanges the low and high 4 bits and drops the higher bits: 0x53 gives 0x35. This swaps the
// forward and backward jam classes when a part is reversed.
uint32_t swap_nibbles(uint32_t v) { return ((v & 0x0F) << 4) | ((v >> 4) & 0x0F); }

// The callbacks of the single-path readers.
class Path_callbacks final : public Path_record_consumer {
public:
    // Carries per-path state between the reader's callbacks. in_part_ gates point handling, and
    // skipped_by_box_ lets read_one stay quiet about paths that begin rejected.
    explicit Path_callbacks(Render_path_sink& sink) : sink_(sink), s_(*sink.state) {}

    bool strict_points() const override { return true; }

    // "path"
    bool begin(const Path_record_header& h) override {
        // Names and jam classes belong to one path. On a page change, pending points are flushed
        // first, because cached legends are keyed by page and offset.
        sink_.legends.legend_names.clear();
        sink_.jam_classes = 0;
        const Page_id page = make_page_id(obj_db_slot(h.id), obj_page_index(h.id));
        if (page != sink_.last_page) {
            flush_points(sink_);
            // The cached names go with their page.
            sink_.forget_names();
        }
        sink_.last_page = page;
        page_ = page;
        // The coarse box is normalized so min ≤ max before the viewport test. A rejected path is
        // counted as skipped, and begin returns false.
        const Map_rect& b = h.coarse_box;
        int32_t* box = sink_.coarse_box;
        box[0] = std::min(b.min_x, b.max_x);
        box[1] = std::min(b.min_y, b.max_y);
        box[2] = std::max(b.min_x, b.max_x);
        box[3] = std::max(b.min_y, b.max_y);
        if (!path_in_viewport(s_, box)) {
            platform::log_printf("(skipped) path(): %s, type %d, seg_count %d, attr_count %d", Id_text(h.id).text,
                                 static_cast<int>(h.kind), static_cast<int>(h.part_count), static_cast<int>(h.entry_count));
            ++sink_.skipped_paths;
            skipped_by_box_ = true;
            return false;
        }
        int32_t* pb = s_.reading.path_box;
        // Sentinels let the first real values replace them. path_box_valid stays false until a
        // bbox entry arrives.
        pb[0] = pb[1] = INT32_MAX;
        pb[2] = pb[3] = INT32_MIN;
        s_.reading.path_box_valid = false;
        sink_.skip = false;
        sink_.has_valid_geometry = false;
        sink_.path_id = h.id;
        platform::log_printf("path(): %s, type %d, seg_count %d, attr_count %d", Id_text(h.id).text,
                             static_cast<int>(h.kind), static_cast<int>(h.part_count), static_cast<int>(h.entry_count));
        return true;
    }

    // "path_edge"
    void network_attributes(const Path_network_attributes& net) override {
        // Jam classes are looked up only when jam styles and a jam table exist. A missing entry
        // leaves them 0.
        sink_.jam_classes = 0;
        if (!s_.jam_styles_present || !s_.jam_table) return;
        const Jam_table::Value* v = s_.jam_table->find(net.network_id);
        if (!v) return;
        uint32_t forward = 0, backward = 0;
        // A link of -1 means no link in that direction, whose class then stays 0.
        if (net.link_a != -1) forward = jam_class(s_, v->data() + Jam_table::forward_record, net.forward_value);
        if (net.link_b != -1) backward = jam_class(s_, v->data() + Jam_table::backward_record, net.backward_value);
        // Forward goes in the low nibble and backward in the high one: forward 3 and backward 5
        // give 0x53.
        sink_.jam_classes = (forward & 0x0F) | (backward & 0x0F) << 4;
    }

    // "path_attr"
    Entry_action entry_action_at(const Path_entry_ref& ref, uint32_t kind) override {
        // Records the entry's page and offset as the current legend key, so a name parsed next can
        // be cached against it.
        sink_.legends.current_key[0] = ref.page;
        sink_.legends.current_key[1] = ref.offset;
        if (s_.trace) platform::log_printf("path_attr(): %s, tag %d", Id_text(ref.id).text, static_cast<int>(kind));
        // Bounding boxes are always parsed. Names are parsed unless legends are bypassed or the
        // path is already skipped. Every other kind is skipped.
        if (kind == path_entry_bbox) return Entry_action::parse;
        if (kind == path_entry_name) return sink_.legends.bypass || sink_.skip ? Entry_action::skip : Entry_action::parse;
        return Entry_action::skip;
    }

    bool shared_entry_cached(const Path_entry_ref& ref) override {
        return sink_.legends.find_cached_legend(ref.page, ref.offset, s_.trace);
    }

    // "path_bbox"
    void bbox_entry(const Path_entry_ref&, const Map_rect& box) override {
        // The exact box replaces the coarse one. Falling outside the view sets skip, which makes
        // begin_part ignore the parts and entry_action_at skip the names.
        int32_t* pb = s_.reading.path_box;
        pb[0] = box.min_x;
        pb[1] = box.min_y;
        pb[2] = box.max_x;
        pb[3] = box.max_y;
        s_.reading.path_box_valid = true;
        if (!path_in_viewport(s_, pb)) sink_.skip = true;
    }

    // "path_name"
    void name_entry(const Path_entry_ref& ref, const Path_name_entry& name) override {
        // The slot is shifted into the upper bits and or-ed with a fixed tag to form each id's
        // high word.
        const uint32_t slot = obj_db_slot(ref.id) << 20;
        Legend_name_source source;
        source.kind = static_cast<int32_t>(name.kind);
        source.flags = static_cast<int32_t>(name.b);
        // 0xFFFFFFFF means the name has no language.
        source.language = name.language == 0xFFFFFFFFu ? invalid_obj_id : obj_id_from_words(0x60000000u | slot, name.language);
        // Name classes are stored one-based with 0 meaning none, so a stored 5 becomes index 4.
        source.name_class = name.name_class == 0 ? invalid_obj_id : obj_id_from_words(0x80000000u | slot, name.name_class - 1);
        String text = name.text;
        sink_.legends.add_legend_name(source, text, s_.trace);
    }

    // "path_seg"
    void begin_part(obj_id segment_id, uint32_t kind, uint32_t point_count, uint32_t points_to_reserve) override {
        // Parts of a skipped path are ignored, and in_part_ keeps point and end_part from acting
        // on them.
        in_part_ = !sink_.skip;
        if (!in_part_) return;
        sink_.op = kind;
        // Whether or not the point is in view.
        if (kind == 0) s_.point_part_paths.insert(sink_.path_id);
        s_.points.clear();
        // The count comes from the file: room only for what the bytes left
        // can hold.
        s_.points.reserve(points_to_reserve);
        // The segment box starts empty, and have_previous is cleared, so the first point is always
        // kept.
        int32_t* b = sink_.segment_box;
        b[0] = b[1] = INT32_MAX;
        b[2] = b[3] = INT32_MIN;
        sink_.have_previous = false;
        if (s_.trace)
            platform::log_printf("path_seg(): %s, op %d, count %d", Id_text(segment_id).text, static_cast<int>(kind),
                                 static_cast<int>(point_count));
    }

    // "path_seg_point"
    void point(int32_t x, int32_t y, uint32_t) override {
        // The box grows with every point, including points that snapping drops.
        if (!in_part_) return;
        int32_t* b = sink_.segment_box;
        b[0] = std::min(b[0], x);
        b[1] = std::min(b[1], y);
        b[2] = std::max(b[2], x);
        b[3] = std::max(b[3], y);
        const int64_t tolerance = s_.style.gs_distance;
        // A point within gs_distance of the last kept point replaces the back of the list, but the
        // anchor stays put, and the first two points are always appended. With tolerance 4 and
        // kept points (0,0),(10,0), the point (12,1) is at distance 3 and replaces (10,0). Then
        // (13,2) is at distance 5 from the anchor (10,0) and is appended.
        if (sink_.have_previous && manhattan(sink_.last_x, sink_.last_y, x, y) <= tolerance && s_.points.size() >= 2) {
            s_.points.back() = {x, y};
        } else {
            s_.points.push_back({x, y});
            sink_.last_x = x;
            sink_.last_y = y;
            sink_.have_previous = true;
        }
    }

    // "path_seg_complete"
    void end_part() override {
        // A part whose box is outside the view is dropped and does not mark the path as having
        // geometry.
        if (!in_part_) return;
        in_part_ = false;
        if (!path_in_viewport(s_, sink_.segment_box)) return;
        auto& buffer = s_.point_buffer;
        const auto& seg = s_.points;
        const int64_t tolerance = s_.style.gs_distance;
        // first_joins means the buffer ends near the part's start; last_joins means it ends near
        // the part's end, so the part must be appended reversed.
        const bool first_joins = !buffer.empty() && !seg.empty() &&
                                 manhattan(buffer.back().x, buffer.back().y, seg.front().x, seg.front().y) <= tolerance;
        const bool last_joins = !buffer.empty() && !seg.empty() &&
                                manhattan(buffer.back().x, buffer.back().y, seg.back().x, seg.back().y) <= tolerance;
        bool reverse = last_joins && !first_joins;
        const uint32_t tag = reverse ? swap_nibbles(sink_.jam_classes) : sink_.jam_classes;
        // A run continues only with the same op, the same names and the same oriented jam tag, and
        // only if the part touches the buffer. Otherwise the buffer is flushed and a new run takes
        // these names.
        const bool continues = s_.reading.current_op == sink_.op && sink_.legends.legend_names == sink_.buffer_legends &&
                               tag == s_.reading.current_jam_tag && (first_joins || last_joins);
        if (!continues) {
            if (s_.trace) platform::log_printf("path_seg_complete(): flushing points");
            // The direction of a new run comes from bit 0 of the flags of the first name in
            // buffer_legends, read before the flush replaces them.
            reverse = !sink_.buffer_legends.empty() && (sink_.buffer_legends.front()->source.flags & 1) != 0;
            flush_points(sink_);
            sink_.buffer_legends = sink_.legends.legend_names;
        }
        s_.reading.current_op = sink_.op;
        s_.reading.current_jam_tag = reverse ? swap_nibbles(sink_.jam_classes) : sink_.jam_classes;
        const size_t n = seg.size();
        if (n > 1) {
            // When the buffer already holds points, the first oriented point is left out, because
            // it duplicates the joint. Reversed [P0,P1,P2] with P2 at the joint appends P1 and
            // then P0.
            for (size_t j = buffer.empty() ? 0 : 1; j < n; ++j) buffer.push_back(reverse ? seg[n - 1 - j] : seg[j]);
        } else if (n == 1) {
            buffer.push_back(seg[0]);
        }
        sink_.has_valid_geometry = true;
    }

    // Each path that reaches its end lands in exactly one of the three counters.
    void end() override {
        if (sink_.skip)
            ++sink_.skipped_paths;
        else if (sink_.has_valid_geometry)
            ++sink_.drawn_paths;
        else
            ++sink_.paths_without_geometry;
    }

    bool skipped_by_box() const { return skipped_by_box_; }

private:
    Render_path_sink& sink_;
    Render_state& s_;
    Page_id page_ = invalid_page_id;
    bool in_part_ = false;
    // Set only when begin rejects a path by its coarse box.
    bool skipped_by_box_ = false;
};

// Reads the one path named by state.reading.path_id. Ids that are not of type 1 are logged and
// return without flushing. Without a pager nothing is read, but pending points are still flushed.
void read_one(Path_reader& reader, const char* who) {
    Render_path_sink& sink = reader.sink;
    Render_state& s = *sink.state;
    const uint64_t id = s.reading.path_id;
    if (obj_type(id) != 1) {
        platform::log_printf("render_path(): invalid path id: %s", Id_text(id).text);
        return;
    }
    if (reader.pager) {
        const Page_id page = make_page_id(obj_db_slot(id), obj_page_index(id));
        auto source = std::make_unique<Obj_page_source>(*reader.pager, page, obj_page_offset(id), 0, Record_window::map_block);
        Path_record_reader record_reader(*source, false);
        Path_callbacks callbacks(sink);
        bool ok = record_reader.loaded() && record_reader.read_record(callbacks, obj_item_index(id));
        // Paths rejected by their coarse box are not logged as read failures.
        if (!ok && !callbacks.skipped_by_box())
            platform::log_printf("%s(): path %s could not be read", who, Id_text(id).text);
        // The last page read stays pinned until a path of another page.
        if (!reader.kept_page || reader.kept_page->current_page_id() != source->current_page_id())
            reader.kept_page = std::move(source);
    }
    platform::log_printf("%s(): flushing points", who);
    // end_part flushes only when a run breaks, so the last run is emitted here.
    flush_points(sink);
}

}  // namespace

// By default, flush calls flush_single_path_points.
Render_path_sink::Render_path_sink(Render_manager& r, Render_state& s, Variant v)
    : dataset(Env_ref::get().dataset.get()), rm(&r), state(&s), variant(v), chain(s), flush(flush_single_path_points) {
    buffer_legends.reserve(32);
}

Render_path_sink::~Render_path_sink() = default;

// Drops both the names of the buffered run and the cached names, for use on a page change.
void Render_path_sink::forget_names() {
    buffer_legends.clear();
    legends.clear();
}

// The timer label is read_path for route highlights and render_path for the other variants.
Path_reader::Path_reader(Render_manager& rm, Render_state& state, Render_path_sink::Variant variant)
    : timer(variant == Render_path_sink::route_highlight ? "read_path" : "render_path"),
      sink(rm, state, variant),
      pager(Env_ref::get().pager.get()) {}

Path_reader::~Path_reader() = default;

void render_path(Path_reader& reader) { read_one(reader, "render_path"); }
void read_path(Path_reader& reader) { read_one(reader, "read_path"); }

// The flush callback runs only for a non-empty buffer. The buffer and jam tag are always cleared,
// so the next run compares against tag 0.
void flush_points(Render_path_sink& sink) {
    Render_state& s = *sink.state;
    if (!s.point_buffer.empty()) {
        if (s.trace) {
            platform::log_printf("flush_points(): point buffer has %d points", static_cast<int>(s.point_buffer.size()));
            platform::log_printf("flush_points():   name: %s",
                                 sink.buffer_legends.empty() ? "<empty>" : sink.buffer_legends.front()->text.c_str());
            platform::log_printf("flush_points():   next_name: %s", sink.legends.legend_names.empty()
                                                                          ? "<empty>"
                                                                          : sink.legends.legend_names.front()->text.c_str());
        }
        if (sink.flush) sink.flush(sink);
    }
    s.point_buffer.clear();
    s.reading.current_jam_tag = 0;
}

// The name is chosen, formatted and stored in the reading state. Then the buffered points are
// appended by op. Except for the route-highlight variant, the path stages are run, and the result
// goes to the sinks.
void flush_single_path_points(Render_path_sink& sink) {
    Render_state& s = *sink.state;
    // The name.
    s.reading.name_text.clear();
    s.reading.name_reversed = false;
    if (!sink.legends.bypass && !sink.buffer_legends.empty()) {
        const Legend_entry* chosen = nullptr;
        // Names of kind 0 are tried first, then kind 1 if none were found.
        for (int32_t kind = 0; kind < 2 && !chosen; ++kind) {
            const Legend_entry *preferred = nullptr, *fallback = nullptr, *last = nullptr;
            for (const Legend_entry* e : sink.buffer_legends) {
                if (e->source.kind != kind) continue;
                const obj_id language = sink.dataset ? translate_lang_id(sink.dataset->tables()->languages, e->source.language)
                                                     : e->source.language;
                if (!preferred && language == s.language_id) preferred = e;
                if (language == s.fallback_language_id) fallback = e;
                last = e;
            }
            // Within a kind, the first name in the preferred language wins, then the last in the
            // fallback language, then the last name of that kind. With [de, en, fr], preferred it
            // and fallback fr, fr is chosen.
            chosen = preferred ? preferred : fallback ? fallback : last;
        }
        if (chosen && sink.dataset) {
            auto tables = sink.dataset->tables();
            format_name(*tables, chosen->text.c_str(), translate_lang_id(tables->languages, chosen->source.language),
                        translate_nameclass_id(tables->nameclasses, chosen->source.name_class), s.style.legend_name_format,
                        s.reading.name_text, invalid_obj_id);
            s.reading.name_reversed = (chosen->source.flags & 1) != 0;
        }
    }
    // A path whose box lies beyond one edge of the viewport emits nothing.
    bool emit = true;
    // When the path had a bbox entry, its four corners are given viewport outcodes.
    if (s.reading.path_box_valid) {
        const int32_t* b = s.reading.path_box;
        const unsigned c0 = viewport_outcode(s, b[0], b[1]), c1 = viewport_outcode(s, b[0], b[3]),
                       c2 = viewport_outcode(s, b[2], b[1]), c3 = viewport_outcode(s, b[2], b[3]);
        // Suppressed only when all four corners are outside and share one outside bit, that is,
        // when the whole box lies beyond one edge.
        emit = !(c0 && c1 && c2 && c3 && (c0 & c1 & c2 & c3));
    }
    if (emit) {
        const size_t n = s.point_buffer.size();
        // Op 0 appends points, ops 1 and 3 append polygons, op 2 appends a polyline, and other ops
        // append nothing.
        switch (s.reading.current_op) {
        case 0: append_points(s, 0, n); break;
        case 1:
        case 3: append_polygon(s, 0, n); break;
        case 2: append_polyline(s, 0, n, false); break;
        default: break;
        }
        s.style.points_pending = true;
    }
    // Route highlights keep the accumulated paths. render_route_highlight runs the chain in
    // batches.
    if (sink.variant == Render_path_sink::route_highlight) return;
    if (s.style.points_pending) {
        s.reading.path_id = sink.path_id;
        sink.chain.run_path_stages();
        // The second highlight pass routes to the direction sinks, and the other variants route to
        // the regular sinks.
        if (sink.variant == Render_path_sink::highlight_second)
            route_to_direction_sinks(s);
        else
            route_to_sinks(s, true);
    }
    s.paths.remove_all();
    s.style.points_pending = false;
}

}  // namespace navcore
