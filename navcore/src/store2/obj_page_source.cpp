/*
 * Streams one record's bytes as a series of chunks, one chunk per page, following each page's
 * next-page link. The first call to next_chunk pins the starting page and returns the
 * start..finish slice of its area. Each later call reads the link, checks that it stays in the
 * same database and within its page count, unpins the old page and pins the next one. pin checks
 * that the page's tag suits the record window. load_area then picks the readable area: past the
 * hierarchy header, or the paths area of a map block. The page pinned last is released by unpin or
 * by the destructor.
 */
#include "navcore/store2/obj_page_source.h"

#include <algorithm>

#include "navcore/store2/map_block.h"
#include "navcore/store2/store_pager.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace navcore {

Obj_page_source::Obj_page_source(Store2_pager& pager, Page_id page, uint32_t start_offset, uint32_t finish_offset,
                                 Record_window window)
    : pager_(pager), window_(window), page_(page), start_offset_(start_offset), finish_offset_(finish_offset) {}

// Releases whatever page the last pin left held, so no pin outlives the source.
Obj_page_source::~Obj_page_source() { unpin(); }

namespace {

// The unchecked tag is accepted only on the first page of a packed-metadata chain; any later page
// must carry the packed-metadata tag itself.
bool tag_fits(Record_window window, uint32_t tag, bool first) {
    switch (window) {
        case Record_window::map_block: return tag == Store2_page::tag_map_block;
        case Record_window::hierarchy: return tag == Store2_page::tag_hierarchy;
        case Record_window::packed_metadata:
            return tag == Store2_page::tag_packed_metadata || (first && tag == Store2_page::tag_unchecked);
    }
    // Reached only for a window value outside the enumerators.
    return false;
}

}  // namespace

bool Obj_page_source::pin(Page_id page, bool first) {
    page_ = page;
    data_ = pager_.pin_page(page);
    uint32_t slot_size = pager_.page_size(page_id_db_slot(page));
    // Takes the smaller of the header's logical size and the pager's slot size, so a damaged
    // header cannot stretch the area past what the pager holds.
    page_size_ = std::min(Store2_page(data_).logical_size(), slot_size);
    // Records are read only from pages of their own kind: a link or id
    // into another kind of page is damage.
    const uint32_t tag = Store2_page(data_).tag();
    if (!tag_fits(window_, tag, first)) {
        platform::log_printf("Obj_page_source: page %08x: tag %u is not the records' kind", page_, tag);
        return false;
    }
    return load_area();
}

void Obj_page_source::unpin() {
    // Does nothing when no page is pinned, so an explicit unpin followed by the destructor's unpin
    // is harmless.
    if (!data_) return;
    data_ = nullptr;
    area_ = nullptr;
    area_size_ = 0;
    pager_.unpin_page(page_, false, uint32_t(platform::tick_count_ms()));
}

bool Obj_page_source::load_area() {
    if (window_ != Record_window::map_block) {
        // A page too small to hold the hierarchy header has no area and fails the pin.
        if (page_size_ < Hier_page_fmt::data_offset) return false;
        area_ = data_ + Hier_page_fmt::data_offset;
        area_size_ = page_size_ - Hier_page_fmt::data_offset;
        return true;
    }
    Map_block_page block(data_, page_size_);
    if (page_size_ < Map_block_fmt::list_table_offset || !block.valid()) {
        platform::log_printf("Obj_page_source: page %08x: list table does not fit the page", page_);
        return false;
    }
    area_ = block.paths();
    area_size_ = block.paths_size();
    return true;
}

bool Obj_page_source::next_chunk(const uint8_t*& data, uint32_t& size) {
    if (ended_) return false;
    // chunk_offset_ becomes the total size of all earlier chunks: after chunks of 100 and 4000
    // bytes, the third starts at offset 4100.
    chunk_offset_ += chunk_size_;
    chunk_size_ = 0;
    if (first_) {
        first_ = false;
        // The page count of the database bounds how many links are followed, so a chain that loops
        // back on itself still ends.
        pages_left_ = pager_.page_count(page_id_db_slot(page_));
        if (!pin(page_, true)) return ended_ = true, false;
        first_page_size_ = page_size_;
        // A finish offset of 0 means the end of the area: with a 500-byte area, start 20 and
        // finish 0, the chunk is 480 bytes.
        uint32_t finish = finish_offset_ == 0 ? area_size_ : finish_offset_;
        // Both raw offsets are checked against the area, so a nonzero finish past the page is
        // rejected before it is used.
        if (start_offset_ > area_size_ || finish_offset_ > area_size_) {
            platform::log_printf("Obj_page_source: page %08x: record at %u..%u outside the page's %u bytes", page_,
                                 start_offset_, finish_offset_, area_size_);
            return ended_ = true, false;
        }
        // A start past the finish gives no chunk; equal offsets give an empty chunk that still
        // counts as read.
        if (start_offset_ > finish) return ended_ = true, false;
        data = area_ + start_offset_;
        size = chunk_size_ = finish - start_offset_;
        chunk_area_offset_ = start_offset_;
        return true;
    }
    uint32_t next_offset =
        window_ != Record_window::map_block ? Hier_page_fmt::next_page_offset : Map_block_fmt::next_page_offset;
    uint32_t ref = load_u32le(data_ + next_offset);
    // A zero link is the normal end of the chain.
    if (ref == 0) return ended_ = true, false;
    uint32_t index = page_ref_page_index(ref);
    uint32_t db = page_id_db_slot(page_);
    // A link into an extension database, to page index 0, past the database's last page, or after
    // the page budget is spent ends the chain as damage.
    if (page_ref_ext_db_index(ref) != default_ext_db_index || index == 0 || index > pager_.page_count(db) ||
        pages_left_ == 0) {
        platform::log_printf("Obj_page_source: page %08x: bad next-page link %08x", page_, ref);
        return ended_ = true, false;
    }
    --pages_left_;
    unpin();
    // The new page must pass the same tag and area checks as the first, but with the unchecked tag
    // no longer allowed.
    if (!pin(make_page_id(db, index), false)) return ended_ = true, false;
    uint32_t size_here = area_size_;
    // On a map-block continuation page, continuation_size may shorten the chunk to less than the
    // whole paths area; if it fails, the chain ends.
    if (window_ == Record_window::map_block && !Map_block_page(data_, page_size_).continuation_size(size_here)) {
        platform::log_printf("Obj_page_source: page %08x: first list beyond the paths area", page_);
        return ended_ = true, false;
    }
    data = area_;
    size = chunk_size_ = size_here;
    chunk_area_offset_ = 0;
    return true;
}

}  // namespace navcore
