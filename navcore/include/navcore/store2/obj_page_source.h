#pragma once
// Obj_page_source: the page source through which map objects are read from
// the pager. It pins the record's page, presents a window of its data area,
// and then follows the page chain (the in-file reference at offset 12 of
// each page header), unpinning the page it leaves. The windows depend on
// the kind of page:
//   map blocks   the paths area from the start offset to the finish offset
//                of the first page; on each further page the part of its
//                paths area ahead of its first list
//   hierarchy    the data area from byte 20, on every page
// A damaged chain (a link to another database, past the end of the file, or
// round in a loop) or a damaged list table ends the data, so the read that
// needed it fails like a truncated record.
#include <cstdint>

#include "navcore/store2/obj_id.h"
#include "navcore/store2/page_source.h"

namespace navcore {

class Store2_pager;

// Which records a chain holds, and so which page tag each of its pages
// must carry: map blocks (tag 3), hierarchy records and linked keyword
// payloads (tag 4), the packed metadata (tag 6; its first page may be a
// zero page of tag 0, which reads as empty).
enum class Record_window { map_block, hierarchy, packed_metadata };

class Obj_page_source final : public Page_source {
public:
    // finish_offset 0 means the end of the first page's data area. A start
    // or finish beyond the data area fails "start_offset_ <= ...".
    Obj_page_source(Store2_pager& pager, Page_id page, uint32_t start_offset, uint32_t finish_offset,
                    Record_window window);
    // From the id's page and page_offset, to the end of the data area.
    Obj_page_source(Store2_pager& pager, obj_id id, Record_window window)
        : Obj_page_source(pager, obj_id_to_item_ref(id).page, obj_page_offset(id), 0, window) {}
    ~Obj_page_source() override;
    Obj_page_source(const Obj_page_source&) = delete;
    Obj_page_source& operator=(const Obj_page_source&) = delete;

    bool next_chunk(const uint8_t*& data, uint32_t& size) override;
    uint32_t chunk_offset() const override { return chunk_offset_; }
    const uint8_t* current_page() const override { return data_; }
    Page_id current_page_id() const override { return page_; }

    // The current page's data area (the paths area of a map block) and where
    // in it the current chunk starts.
    const uint8_t* current_area() const { return area_; }
    uint32_t current_area_size() const { return area_size_; }
    uint32_t chunk_area_offset() const { return chunk_area_offset_; }
    // The first page's bytes that count (its logical size, within the slot).
    uint32_t first_page_size() const { return first_page_size_; }

    Store2_pager& pager() const { return pager_; }

private:
    bool pin(Page_id page, bool first);
    void unpin();
    // Sets area_ and area_size_ for the pinned page; false when damaged.
    bool load_area();

    Store2_pager& pager_;
    Record_window window_;
    Page_id page_;
    uint32_t start_offset_;
    uint32_t finish_offset_;
    uint8_t* data_ = nullptr;
    uint32_t page_size_ = 0;  // of the current page
    uint32_t first_page_size_ = 0;
    const uint8_t* area_ = nullptr;
    uint32_t area_size_ = 0;
    bool first_ = true;
    bool ended_ = false;
    uint32_t chunk_offset_ = 0;
    uint32_t chunk_size_ = 0;
    uint32_t chunk_area_offset_ = 0;
    uint32_t pages_left_ = 0;  // more pages than the file holds: a loop
};

}  // namespace navcore
