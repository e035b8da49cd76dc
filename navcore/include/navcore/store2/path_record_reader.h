#pragma once
// Path records of map blocks: a line, an area, a road of the routable
// network or a point object with its entries (bounding box, names,
// hierarchy links, value pair) and geometry parts. Path_record_reader
// decodes one record at a time and hands what it finds to a consumer in
// record order; the path objects, the block decoder and the spatial queries
// are its consumers.
//
// Record: header varint h (bits 0-1 kind, bits 2-4 entry count or 7 when
// the count follows as a varint, bits 5+ part count - 1), coarse box u24,
// body length u16 (0xFFFF: not given), network attributes (kind 2), the
// entries, the parts. An entry is an attribute entry (header bit 0 set:
// kind in bits 1-3, 7 when it follows as a varint; payload length e >> 4)
// or a reference to an attribute entry elsewhere on the same page (bit 0
// clear: its paths-area offset is e >> 1).
#include <cstdint>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/packed_reader.h"

namespace navcore {

class Obj_page_source;

enum Path_kind : uint32_t { path_kind_plain = 1, path_kind_network = 2, path_kind_point = 3 };

enum Path_entry_kind : uint32_t {
    path_entry_bbox = 1,
    path_entry_name = 2,
    path_entry_hier_link = 3,
    path_entry_value_pair = 4,
};

// Segment kinds of geometry parts: areas are outer (3) and inner (1) rings,
// stored open; 0 and 2 are passed on as they are.
enum Path_segment_kind : uint32_t { segment_kind_inner_ring = 1, segment_kind_outer_ring = 3 };

struct Path_network_attributes {
    uint64_t bits = 0;  // six fields: bits 0-3, 4-7, 8-11, 12-16, 17-20, 21-33
    int32_t link_a = -1;  // -1: none
    int32_t link_b = -1;
    uint32_t forward_value = 0;
    uint32_t backward_value = 0;
    uint64_t network_id = 0;

    static uint32_t field(uint64_t bits, int shift, int width) { return uint32_t(bits >> shift & ((1u << width) - 1)); }
};

struct Path_record_header {
    obj_id id = invalid_obj_id;
    uint32_t kind = 0;
    uint32_t part_count = 0;
    uint32_t entry_count = 0;
    Map_rect coarse_box;
    // The counts come from the file: consumers reserve these instead, which
    // the bytes left can hold.
    uint32_t parts_to_reserve = 0;
    uint32_t entries_to_reserve = 0;
};

// Which entry of the record, and where the attribute entry lies: its page
// and paths-area offset (for a shared entry, the entry referred to; for an
// entry that starts on a page and goes on in the next, offset is not
// meaningful and `page` is 0).
struct Path_entry_ref {
    obj_id id = invalid_obj_id;
    bool shared = false;
    Page_id page = invalid_page_id;
    uint32_t offset = 0;
};

struct Path_name_entry {
    uint32_t kind = 0;        // the name kind: 0 the main name, 1 alternatives
    uint32_t b = 0;           // carried for its consumers
    uint32_t language = 0;    // database's language number, 0xFFFFFFFF none
    uint32_t name_class = 0;  // database's name-class number + 1, 0 none
    String text;
};

struct Path_hier_link_entry {
    uint32_t flags = 0;  // bit 0 first link, bit 1 second link, bits 2+ level
    obj_id hier_obj = invalid_obj_id;
    std::vector<uint32_t> tags;  // database's tag numbers, 0xFFFFFFFF none
};

class Path_record_consumer {
public:
    enum class Entry_action { parse, skip, copy_raw };

    virtual ~Path_record_consumer() = default;

    // False rejects the record: the reader skips it when its length is known.
    virtual bool begin(const Path_record_header& header) = 0;
    virtual void network_attributes(const Path_network_attributes&) {}
    // Asked per attribute entry of a known kind (1 to 4).
    virtual Entry_action entry_action(uint32_t /*kind*/) { return Entry_action::parse; }
    // The same with where the entry lies (for a shared entry, the entry
    // referred to).
    virtual Entry_action entry_action_at(const Path_entry_ref&, uint32_t kind) { return entry_action(kind); }
    // Asked before a reference to a shared entry is followed: true when the
    // consumer already knows that entry (it is then not read).
    virtual bool shared_entry_cached(const Path_entry_ref&) { return false; }
    // Points computed in 64 bits: a point outside signed 32-bit map units
    // ends the record as damaged (instead of wrapping as the writer's
    // arithmetic does).
    virtual bool strict_points() const { return false; }
    virtual void bbox_entry(const Path_entry_ref&, const Map_rect&) {}
    virtual void name_entry(const Path_entry_ref&, const Path_name_entry&) {}
    virtual void hier_link_entry(const Path_entry_ref&, const Path_hier_link_entry&) {}
    virtual void value_pair_entry(const Path_entry_ref&, int32_t, int32_t) {}
    // The payload's bytes, valid during the call.
    virtual void raw_entry(const Path_entry_ref&, uint32_t /*kind*/, const uint8_t*, uint32_t) {}
    virtual void begin_part(obj_id /*segment_id*/, uint32_t /*kind*/, uint32_t /*point_count*/,
                            uint32_t /*points_to_reserve*/) {}
    virtual void point(int32_t /*x*/, int32_t /*y*/, uint32_t /*index*/) {}
    // After the last point of a part.
    virtual void end_part() {}
    virtual void end() {}
};

class Path_record_reader {
public:
    // The block's geometry comes from the source's first page. The block
    // decoder keeps network ids relative (a base of 0).
    explicit Path_record_reader(Obj_page_source& source, bool relative_network_ids = false);

    // One record, reported to the consumer. False when the list ends here
    // (header 0 or no more data) or the record is damaged (truncated, kind
    // 0, a reference to a reference or outside the page); the consumer keeps
    // what it was given.
    bool read_record(Path_record_consumer& consumer, uint32_t layer_index);

    // False when the first page could not be read as a map block.
    bool loaded() const { return loaded_; }
    const Map_block_geometry& geometry() const { return geometry_; }
    Packed_reader& packed() { return reader_; }

private:
    bool read_entry(Packed_reader& reader, Path_record_consumer& consumer, const Path_entry_ref& ref,
                    bool references_allowed);
    bool parse_payload(const uint8_t* payload, uint32_t size, uint32_t kind, Path_record_consumer& consumer,
                       const Path_entry_ref& ref);
    bool read_parts(Path_record_consumer& consumer, Page_id page, uint32_t offset, uint32_t part_count,
                    uint32_t record_end);
    // How many items of at least `min_bytes` each the rest of the record
    // can hold, capped at `count`.
    uint32_t reservable(uint32_t count, uint32_t min_bytes, uint32_t record_end);

    Obj_page_source& source_;
    Packed_reader reader_;
    Map_block_geometry geometry_;
    bool loaded_ = false;
};

}  // namespace navcore
