// The render path query: page records of the visible path sets, copied
// into a payload buffer of the rendering thread.
#include "navcore/render/render_path_query.h"

#include <cstring>
#include <limits>

#include "navcore/render/render_parts.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/sp_index.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Reads four bytes as a little-endian value on any host, so bytes 01 02 00 00 give 513.
uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void write_u32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace

// Copies one page record into the payload buffer and stamps the page id over its first four bytes,
// leaving the count at bytes 4 to 7. It returns 1 whether the record is stored or passed over.
int Payload_sink::add_page_record(const uint8_t* record, uint32_t count, Page_id page, const Map_rect& box) {
    std::vector<uint8_t>& buf = *payload;
    // The count was checked against the item that holds the record; the
    // sizes are still computed without wrapping, and a buffer that would
    // outgrow 32-bit offsets takes no more.
    constexpr size_t limit = std::numeric_limits<uint32_t>::max() / 4;
    const size_t bytes = 8 + size_t(Path_leaf::entry_size) * count;
    if (bytes > limit || size_t(write_offset) + bytes > limit) {
        platform::log_printf("add_page_record(): record of %u entries does not fit the payload buffer; passed over", count);
        return 1;
    }
    // The offset is pushed before the copy, and the rectangle at the end, so offsets[i] and
    // rects[i] always describe the same record.
    offsets->push_back(write_offset);
    // When less than min_free bytes remain past the write offset, the buffer doubles, or takes the
    // minimum capacity if it is empty. The loop then doubles until this record fits.
    if (buf.size() < size_t(write_offset) + min_free) buf.resize(buf.empty() ? Sp_index::min_payload_capacity : buf.size() * 2);
    while (buf.size() < size_t(write_offset) + bytes) buf.resize(buf.size() * 2);
    std::memcpy(buf.data() + write_offset, record, bytes);
    write_u32(buf.data() + write_offset, page);
    // The next record starts on a 4-byte boundary. With an offset of 10 and a record of 21 bytes,
    // the next offset is (10 + 21 + 3) & ~3 = 32.
    write_offset = static_cast<uint32_t>((size_t(write_offset) + bytes + 3) & ~size_t(3));
    rects->push_back(box);
    return 1;
}

// Runs one step of the query. Returns 1 while the query reports more to come and 0 once it is
// done.
int fetch_path_set(Path_query& query, Payload_sink& sink, Page_id_set* seen_pages) {
    // Peeks at the lowest-priority item only to log a record that will not decode. An item shorter
    // than 8 bytes reports a count of 0.
    if (Path_query_item* item = query.min_state(); item && item->priority <= query.sink().max_priority()) {
        Path_leaf leaf;
        if (!Path_leaf::decode(item->data, item->dlen, leaf))
            platform::log_printf("fetch_path_set(): page record of %u entries does not fit its item (%u bytes); passed over",
                                 item->dlen >= 8 ? read_u32(item->data + 4) : 0u, item->dlen);
    }
    const bool more = query.step(
        [&](const uint8_t* data, uint32_t dlen, Page_id page, const Map_rect& box, auto&&...) {
            Path_leaf leaf;
            // Only records that decode are copied, using the decoded count, so the byte size is
            // computed from a count that was already checked. The callback returns true whether or
            // not the record was kept.
            if (Path_leaf::decode(data, dlen, leaf)) sink.add_page_record(data, leaf.count, page, box);
            return true;
        },
        seen_pages);
    return more ? 1 : 0;
}

// Returns the number of steps that reported more work. This is not the number of records copied.
// It is 0 when the index has no owner.
int32_t query_paths(Sp_index& index, Query_sink& query_sink, const std::set<uint32_t>& db_slots,
                    const std::set<obj_id>& visible_layers, Payload_sink& payload, bool use_seen_pages,
                    const std::atomic<int32_t>* interrupt_flag) {
    platform::log_printf("query_paths()");
    // Pages seen in an earlier query are forgotten, so this query starts fresh.
    if (use_seen_pages) index.seen_pages().clear();
    int32_t items = 0;
    if (index.owner()) {
        Path_query query(*index.owner(), false, query_sink, db_slots, visible_layers);
        // The flag is checked before each step. Any nonzero value stops the walk.
        while (!(interrupt_flag && interrupt_flag->load() != 0)) {
            if (!fetch_path_set(query, payload, use_seen_pages ? &index.seen_pages() : nullptr)) break;
            ++items;
        }
    }
    platform::log_printf("query_paths(): %d items", items);
    return items;
}

// Each thread keeps its own buffers, and their capacity is reused from one query to the next.
Render_query_buffers& render_query_buffers() {
    thread_local Render_query_buffers buffers;
    return buffers;
}

void query_render_paths_ng(Sp_index& index, Query_sink& query_sink, const std::set<uint32_t>& db_slots,
                           const std::set<obj_id>& visible_layers, Render_state& state, Ng_render_path_sink& sink,
                           const std::atomic<int32_t>* interrupt_flag) {
    Render_query_buffers& buffers = render_query_buffers();
    std::vector<uint8_t>& payload = buffers.payload;
    // The payload buffer is grown but never shrunk. The collector writes from offset 0, so old
    // bytes are overwritten, and the size logged later is the buffer's size, not the bytes
    // written.
    if (payload.size() < Sp_index::min_payload_capacity) payload.resize(Sp_index::min_payload_capacity);
    std::vector<uint32_t>& offsets = buffers.offsets;
    offsets.clear();
    if (offsets.capacity() < Sp_index::min_item_capacity) offsets.reserve(Sp_index::min_item_capacity);
    std::vector<Map_rect>& rects = buffers.rects;
    rects.clear();
    if (rects.capacity() < Sp_index::min_item_capacity) rects.reserve(Sp_index::min_item_capacity);
    {
        // Only the walk of the index needs it; the records are copies and
        // the map block cache has a lock of its own.
        Unique_lock lock(index.mutex());
        index.cache_state[0] = index.cache_state[1] = 0;
        platform::log_printf("query_render_paths_ng()");
        // The collector starts at write offset 0, with offsets and rects emptied above, so each
        // query rebuilds the lists from scratch.
        Payload_sink collector{&payload, &offsets, &rects, 0};
        query_paths(index, query_sink, db_slots, visible_layers, collector, true, interrupt_flag);
    }
    platform::log_printf("query_render_paths_ng(): payload buffer size %d bytes (%d items)", static_cast<int>(payload.size()),
                         static_cast<int>(offsets.size()));
    // Sorting and reading run after the index lock is released.
    read_sorted_paths(index.owner(), offsets, payload, rects, buffers.sort_entries, state, visible_layers, sink,
                      interrupt_flag);
}

}  // namespace navcore
