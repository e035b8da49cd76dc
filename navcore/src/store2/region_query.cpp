// Region queries over the spatial context: the box cache of the largest
// administrative outlines, path queries reading the boxes of path records,
// and the administrative extent of a database.
#include <algorithm>
#include <cinttypes>
#include <unordered_set>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/obj_page_source.h"
#include "navcore/store2/path_box_reader.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/sp_index.h"
#include "navcore/store2/store_pager.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace navcore {
namespace {

bool meets(const Map_rect& a, const Map_rect& b) {
    return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// The dataset-wide layer of a path id (its item index in its database).
obj_id path_layer(Global_dataset& dataset, obj_id path) {
    return dataset.to_global_id(make_layer_obj_id(obj_item_index(path), obj_db_slot(path) << 20));
}

// Reads the path records of the page's lists whose layers `filter` holds,
// each list until a read fails, the consumer refuses, or a record runs on
// into the next page of the chain.
void read_page(Global_dataset& dataset, const std::set<obj_id>& filter, const uint8_t* data, uint32_t dlen,
               Page_id page, Path_box_reader& consumer, int32_t& counter) {
    Path_leaf leaf;
    if (!Path_leaf::decode(data, dlen, leaf)) return;
    uint32_t slot = page_id_db_slot(page);
    Store2_pager& pager = dataset.pager();
    const uint8_t* bytes = pager.pin_page(page);
    struct Unpin {
        Store2_pager& pager;
        Page_id page;
        ~Unpin() { pager.unpin_page(page, false, uint32_t(platform::tick_count_ms())); }
    } unpin{pager, page};
    uint32_t size = std::min(Store2_page(bytes).logical_size(), pager.page_size(slot));
    Map_block_page view(bytes, size);
    if (size < Map_block_fmt::list_table_offset || !view.valid()) return;
    uint32_t lists = std::min(leaf.count, view.list_count());
    for (uint32_t i = 0; i < lists; ++i) {
        int32_t index = leaf.layer_index(i);
        obj_id layer =
            index == -1 ? invalid_obj_id : dataset.to_global_id(make_layer_obj_id(uint32_t(index), slot << 20));
        if (!filter.count(layer)) continue;
        uint32_t start, finish;
        if (!view.list_window(i, start, finish)) continue;
        Obj_page_source source(pager, page, start, finish, Record_window::map_block);
        Path_record_reader reader(source);
        Packed_reader& packed = reader.packed();
        while (packed.chunk_count() == 1 && packed.chunk_remaining() > 0 &&
               reader.read_record(consumer, view.list_layer(i)) && !consumer.refused())
            ++counter;
        if (consumer.refused()) return;
    }
}

// Runs one path query over `layers` to its end, reading the lists of the
// `filter` layers of every page it hands out.
int32_t query_paths(Global_dataset& dataset, Query_sink& query, const std::set<uint32_t>& db_slots,
                    const std::set<obj_id>& layers, const std::set<obj_id>& filter, Path_box_reader& consumer) {
    platform::log_printf("query_paths()");
    Path_query paths(dataset, true, query, db_slots, layers);
    while (!consumer.refused() &&
           paths.step([&](const uint8_t* data, uint32_t dlen, Page_id page, const Map_rect&, uint64_t,
                          int32_t& counter) {
               read_page(dataset, filter, data, dlen, page, consumer, counter);
               return true;
           })) {
    }
    platform::log_printf("query_paths(): %d items", paths.counter);
    return paths.counter;
}

}  // namespace

bool Sp_index::check_bbox_cache() {
    Unique_lock lock(mutex_);
    if (!stale_) return false;
    platform::log_printf("check_bbox_cache(): populate bbox cache");
    box_cache_.clear();
    box_cache_.reserve(1024);
    cached_layers_ = owner_->find_layers(
        [](std::string_view name, const Layer_record&) { return country_or_region_layer_p(name); });
    Spatial_query everywhere(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    Path_box_reader reader({}, [this](obj_id id, const Map_rect& box) {
        box_cache_.push_back({box.min_x, box.min_y, box.max_x, box.max_y, id});
        return true;
    });
    query_paths(*owner_, everywhere, open_db_slots(owner_->pager()), cached_layers_, cached_layers_, reader);
    platform::log_printf("check_bbox_cache(): %d items", int(box_cache_.size()));
    stale_ = false;
    return true;
}

bool Sp_index::region_query(Query_sink& query, const std::set<uint32_t>& db_slots, const std::set<obj_id>& layers,
                            Region_sink& sink, bool use_cache) {
    Unique_lock lock(mutex_);
    Map_rect rect = query.bbox();
    // A page may hold lists of cached and other layers at once; each path
    // reaches the sink once.
    std::unordered_set<obj_id, Obj_id_hash> passed;
    auto pass = [&](obj_id path) { return !passed.insert(path).second || sink.add(path); };
    if (use_cache) {
        check_bbox_cache();
        for (const Sp_box_entry& e : box_cache_) {
            if (!meets({e.x0, e.y0, e.x1, e.y1}, rect)) continue;
            if (!db_slots.count(obj_db_slot(e.path))) continue;
            if (!layers.count(path_layer(*owner_, e.path))) continue;
            if (!pass(e.path)) return false;
        }
    }
    std::set<obj_id> remaining;
    std::set_difference(layers.begin(), layers.end(), cached_layers_.begin(), cached_layers_.end(),
                        std::inserter(remaining, remaining.end()));
    if (remaining.empty()) return true;
    Path_box_reader reader([&](const Path_record_header& header) { return meets(header.coarse_box, rect); },
                           [&](obj_id id, const Map_rect& box) { return !meets(box, rect) || pass(id); });
    query_paths(*owner_, query, db_slots, remaining, layers, reader);
    return !reader.refused();
}

Geo_bbox Sp_index::admin_extent(uint32_t db_slot) {
    Unique_lock lock(mutex_);
    Geo_bbox box;
    std::set<obj_id> layers = owner_->find_layers(
        [](std::string_view name, const Layer_record&) { return admin_below_country_p(name); });
    Spatial_query everywhere(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    platform::log_printf("query_paths()");
    Path_query query(*owner_, true, everywhere, {db_slot}, layers);
    while (grow_bbox_step(query, box, nullptr)) {
    }
    return box;
}

}  // namespace navcore
