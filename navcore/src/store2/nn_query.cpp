/*
 * Finds path candidates around a point in two stages. NN_query walks the path pages that
 * path_query_ yields, in batches that end at the first page of higher priority. It reads each
 * page's layer lists and offers each passing path record to its sink, with distances from the
 * point to the record's box. NN_record_check drops records outside the distance square and, when
 * tags or a name are asked for, holds a record until a hierarchy link decides it. A level 1 sink
 * pulls batches from the query; a level 2 sink pulls from level 1 and reorders by exact distance.
 */
#include "navcore/store2/nn_query.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "navcore/assert.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/obj_page_source.h"
#include "navcore/store2/path_geometry.h"
#include "navcore/store2/path_record_reader.h"
#include "navcore/store2/store_pager.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Rectangles are closed here, so boxes that only touch at an edge or a corner still meet.
bool meets(const Map_rect& a, const Map_rect& b) {
    return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// Puts each pair of coordinates in min/max order, so {10, 0, 2, 5} becomes {2, 0, 10, 5}.
Map_rect ordered(const Map_rect& r) {
    return {std::min(r.min_x, r.max_x), std::min(r.min_y, r.max_y), std::max(r.min_x, r.max_x),
            std::max(r.min_y, r.max_y)};
}

}  // namespace

// Reads the path records of one layer list and offers those that pass the
// query's filters; the entries of a record are read only while it waits
// for a hierarchy link that decides it.
class NN_record_check final : public Path_record_consumer {
public:
    NN_record_check(NN_query& query, uint32_t db_slot) : q_(query), db_slot_(db_slot) {}

    bool begin(const Path_record_header& header) override {
        Map_rect box = ordered(header.coarse_box);
        // Clears any pending record first, so a rejected record leaves none behind.
        q_.pending_id_ = invalid_obj_id;
        if (q_.square_ && !meets(box, q_.distance_.square())) return false;
        // With tags or a name asked for, the record waits as pending until a hierarchy link entry
        // decides it; a record with no deciding entry is never offered.
        if (!q_.requested_.empty() || !q_.name_.empty()) {
            q_.pending_id_ = header.id;
            q_.pending_box_ = box;
            q_.decided_ = false;
            return true;
        }
        q_.offer(header.id, box);
        q_.decided_ = true;
        return true;
    }

    // Only hierarchy link entries of an undecided pending record are parsed; all other entries are
    // skipped.
    Entry_action entry_action(uint32_t kind) override {
        return kind == path_entry_hier_link && q_.pending_id_ != invalid_obj_id && !q_.decided_
                   ? Entry_action::parse
                   : Entry_action::skip;
    }

    void hier_link_entry(const Path_entry_ref&, const Path_hier_link_entry& link) override {
        if (q_.pending_id_ == invalid_obj_id || q_.decided_) return;
        // With a name set, the first hierarchy link entry offers the record, whatever its tags.
        if (!q_.name_.empty()) {
            decide();
            return;
        }
        for (uint32_t t : link.tags) {
            // Record tags are slot-local numbers. They are made into ids for this slot to match
            // the per-slot ids that translate_requested_ids produces.
            if (q_.requested_.count(make_integral_obj_id(o_tag, db_slot_, t))) {
                decide();
                return;
            }
        }
    }

private:
    void decide() {
        q_.offer(q_.pending_id_, q_.pending_box_);
        q_.decided_ = true;
    }

    NN_query& q_;
    uint32_t db_slot_;
};

NN_query::NN_query(Global_dataset& dataset, Map_point point, double distance, std::set<obj_id> layers,
                   std::set<obj_id> requested, String name)
    : dataset_(dataset),
      point_(point),
      distance_(point.x, point.y, distance),
      path_query_(dataset, false, distance_, open_db_slots(dataset.pager()), layers),
      layers_(std::move(layers)),
      requested_(std::move(requested)),
      name_(std::move(name)),
      square_(distance_.has_square()) {}

void NN_query::offer(obj_id id, const Map_rect& box) {
    sink_->add(id, rect_min_dist2(box, point_), rect_max_dist2(box, point_));
}

bool NN_query::get_items(NN_sink& sink, uint64_t& min_priority) {
    // Resets the batch state. The first page that page_call sees sets the batch priority, and
    // stepping stops once a page of higher priority arrives.
    batch_started_ = false;
    batch_pages_ = 0;
    batch_priority_ = 0;
    sink_ = &sink;
    Shared_ptr<Layer_filter> filter(new Layer_filter(layers_, this));
    filter_ = filter;
    while (path_query_.step([&](const uint8_t* data, uint32_t dlen, Page_id page, const Map_rect&,
                                uint64_t priority, int32_t& counter) {
        return page_call(data, dlen, page, priority, counter);
    })) {
    }
    // One line per batch, never one per page.
    platform::log_printf("NN_query::get_items(this %08x, sink %08x): done, %d pages, min_priority %" PRIu64,
                         unsigned(uintptr_t(this)), unsigned(uintptr_t(&sink)), batch_pages_, batch_priority_);
    // min_priority is the priority of this batch's first page; the return value tells whether
    // path_query_ has more.
    min_priority = batch_priority_;
    return !path_query_.done();
}

bool NN_query::page_call(const uint8_t* data, uint32_t dlen, Page_id page, uint64_t priority, int32_t& counter) {
    if (!batch_started_) {
        batch_started_ = true;
        batch_priority_ = priority;
    } else if (priority > batch_priority_) {
        return false;  // the next batch starts with this page
    }
    return this->page(*filter_, data, dlen, page, priority, counter);
}

bool NN_query::page(Layer_filter& filter, const uint8_t* data, uint32_t dlen, Page_id page, uint64_t priority,
                    int32_t& counter) {
    ++batch_pages_;
    Path_leaf leaf;
    // A leaf that fails to decode is skipped but is still counted in batch_pages_.
    if (!Path_leaf::decode(data, dlen, leaf)) return true;
    uint32_t slot = page_id_db_slot(page);
    Store2_pager& pager = dataset_.pager();
    const uint8_t* bytes = pager.pin_page(page);
    // The usable size is capped by the slot's page size; a page too short for the list table, or
    // one failing view.valid(), gives no lists.
    uint32_t size = std::min(Store2_page(bytes).logical_size(), pager.page_size(slot));
    Map_block_page view(bytes, size);
    bool valid = size >= Map_block_fmt::list_table_offset && view.valid();
    // Reads no more lists than both the leaf and the page hold.
    uint32_t lists = valid ? std::min(leaf.count, view.list_count()) : 0;
    try {
        for (uint32_t i = 0; i < lists; ++i) {
            int32_t index = leaf.layer_index(i);
            // Layer index -1 maps to invalid_obj_id, which still goes through filter.allows like
            // any other layer.
            obj_id layer = index == -1 ? invalid_obj_id
                                       : dataset_.to_global_id(make_layer_obj_id(uint32_t(index), slot << 20));
            if (!filter.allows(layer)) continue;
            uint32_t start, finish;
            if (!view.list_window(i, start, finish)) continue;
            filter.set_layer(layer);
            Obj_page_source source(pager, page, start, finish, Record_window::map_block);
            Path_record_reader reader(source);
            Packed_reader& packed = reader.packed();
            NN_record_check check(*this, slot);
            // A list ends at a 0 header, at the end of its window, or with
            // the record that runs into the next page of the chain.
            while (packed.chunk_count() == 1 && packed.chunk_remaining() > 0 &&
                   reader.read_record(check, view.list_layer(i)))
                ++counter;
            // A record left pending at the end of a list is dropped, not carried into the next
            // list.
            pending_id_ = invalid_obj_id;
        }
    } catch (...) {
        pager.unpin_page(page, false, uint32_t(platform::tick_count_ms()));
        throw;
    }
    pager.unpin_page(page, false, uint32_t(platform::tick_count_ms()));
    return true;
}

// Tag ids with a nonzero slot pass as they are, invalid_obj_id passes too, and other object types
// are dropped. A slot 0 tag becomes one id per open slot, with invalid_obj_id where the tag has
// none there. With open slots 1 and 2 and a tag known only in slot 1, it gives that slot's id and
// invalid_obj_id.
std::set<obj_id> translate_requested_ids(Global_dataset& dataset, const std::set<obj_id>& requested) {
    std::set<obj_id> out;
    std::set<uint32_t> slots = open_db_slots(dataset.pager());
    std::shared_ptr<const Dataset_tables> tables = dataset.tables();
    for (obj_id id : requested) {
        if (id == invalid_obj_id) {
            out.insert(id);
            continue;
        }
        if (obj_type(id) != o_tag) continue;
        if (obj_db_slot(id) != 0) {
            out.insert(id);
            continue;
        }
        const Tag_record* tag = tables->tags.find(id);
        for (uint32_t slot : slots) {
            obj_id db_id = invalid_obj_id;
            if (tag) {
                auto it = tag->db_ids.find(slot);
                if (it != tag->db_ids.end()) db_id = it->second;
            }
            out.insert(db_id);
        }
    }
    return out;
}

// Sinks.

NN_sink::NN_sink(Map_point point, NN_query& query) : point_(point), query_(&query), level_(1) {}

NN_sink::NN_sink(Map_point point, NN_sink& first, Map_objects& objects)
    : point_(point), first_(&first), objects_(&objects), level_(2) {}

void NN_sink::add(obj_id id, uint64_t priority, uint64_t bound) { candidates_.insert({id, priority, bound}); }

void NN_sink::pop_front() {
    if (output_queue_.empty()) navcore_assertion_failed("!output_queue.empty()", __FILE__, __LINE__);
    output_queue_.erase(output_queue_.begin());
}

// Moves candidates from the start of the set into the output queue while their priority is at most
// max_priority, or moves every one when all is set.
void NN_sink::release_up_to(uint64_t max_priority, bool all) {
    auto end = candidates_.begin();
    while (end != candidates_.end() && (all || end->priority <= max_priority)) ++end;
    output_queue_.insert(candidates_.begin(), end);
    candidates_.erase(candidates_.begin(), end);
}

bool NN_sink::refill() {
    if (!output_queue_.empty()) return true;
    return level_ == 1 ? refill_from_query() : refill_from_sink();
}

// Asks the query for one batch at a time and releases the candidates no farther than that batch's
// priority; when the query has no more, all of them are released.
bool NN_sink::refill_from_query() {
    while (output_queue_.empty()) {
        uint64_t m = 0;
        bool more = query_->get_items(*this, m);
        release_up_to(m, !more);
        if (!more) break;
    }
    return !output_queue_.empty();
}

bool NN_sink::refill_from_sink() {
    while (output_queue_.empty()) {
        if (!first_->refill()) {
            // Nothing is left in stage 1: whatever waits here is final.
            release_up_to(0, true);
            break;
        }
        // Takes each stage 1 candidate at the front whose priority is at most that of the first
        // one and measures it exactly against its path; refill may pull further batches in
        // between.
        uint64_t m = first_->front()->priority;
        while (const NN_candidate* f = first_->front()) {
            if (f->priority > m) break;
            const Map_path& path = objects_->get_path(f->id);
            if (path.has_nearest_point()) {
                // An enclosing path has exact distance 0, and the exact value serves as both
                // priority and bound.
                uint64_t exact = path.encloses(point_) ? 0 : path.nearest_point(point_);
                add(f->id, exact, exact);
            } else {
                // One damaged path must not end the search for everything
                // around it: it has no distance, so it is left out.
                char id_text[24];
                std::snprintf(id_text, sizeof id_text, "%016" PRIx64, f->id);
                platform::log_printf("NN_sink: path %s has no point to measure to, skipped", id_text);
            }
            first_->pop_front();
            if (!first_->refill()) break;
        }
        // Releases the exact candidates no farther than m; once stage 1 is empty, everything
        // waiting is released.
        release_up_to(m, first_->front() == nullptr);
    }
    return !output_queue_.empty();
}

}  // namespace navcore
