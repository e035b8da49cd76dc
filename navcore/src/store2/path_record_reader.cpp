/*
 * Decodes path records from a chain of object pages and streams each one to a
 * Path_record_consumer. The constructor fetches the first chunk and takes the block geometry from
 * that page. read_record then reads the header and reports it through begin. Next come the network
 * attributes (network kind only), the entries and the parts of delta-coded points, and finally
 * end. An entry is either inline or a reference to a shared entry elsewhere on the current page,
 * which is read through a second Packed_reader. If the consumer declines a record, its body is
 * skipped when its length is known; otherwise an ignoring consumer absorbs the rest.
 */
#include "navcore/store2/path_record_reader.h"

#include <algorithm>
#include <climits>

#include "navcore/store2/bocu1.h"
#include "navcore/store2/obj_page_source.h"

namespace navcore {
namespace {

// A body length of this value means the length is unknown. record_end is then 0, and reservations
// fall back to the bytes left in the current chunk.
constexpr uint32_t body_length_unknown = 0xFFFF;
// Payloads up to this size are read into a stack buffer in read_entry; larger ones are gathered on
// the heap.
constexpr uint32_t stack_payload_bytes = 512;
// A payload's length comes from the file: its bytes are gathered in steps
// of this size, so a damaged length cannot allocate more than the data.
constexpr uint32_t payload_gather_step = 4096;

// Takes every call of a record the consumer rejected without a length.
class Ignoring_consumer final : public Path_record_consumer {
public:
    // Accepts every header so that the record's fields are still read, and so the reader stays
    // positioned at the next record.
    bool begin(const Path_record_header&) override { return true; }
    // Answers skip to every entry_action call, so nothing is copied for the record being read
    // past.
    Entry_action entry_action(uint32_t) override { return Entry_action::skip; }
};

// Adds in unsigned arithmetic so overflow wraps instead of being undefined: add32(INT32_MAX, 1)
// gives INT32_MIN.
int32_t add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

}  // namespace

// If the first chunk cannot be fetched, loaded_ stays false and every read_record returns false.
Path_record_reader::Path_record_reader(Obj_page_source& source, bool relative_network_ids)
    : source_(source), reader_(&source) {
    if (!reader_.fetch_first_chunk()) return;
    geometry_ = Map_block_geometry::from_page(Map_block_page(source.current_page(), source.first_page_size()));
    // With relative ids the base is zero, so a network id is just the stored delta.
    if (relative_network_ids) geometry_.network_id_base = 0;
    loaded_ = true;
}

// Caps a count read from the file by the bytes that could still hold it, at min_bytes per item.
// With count 1000, min_bytes 2 and 300 bytes left, it gives 150. A known record_end limits this to
// the bytes before the record's end, or 0 once that end is passed.
uint32_t Path_record_reader::reservable(uint32_t count, uint32_t min_bytes, uint32_t record_end) {
    uint64_t left = reader_.chunk_remaining();
    if (record_end != 0) {
        uint32_t here = reader_.absolute_offset();
        left = record_end > here ? record_end - here : 0;
    }
    return uint32_t(std::min<uint64_t>(count, left / min_bytes));
}

bool Path_record_reader::read_record(Path_record_consumer& consumer, uint32_t layer_index) {
    if (!loaded_ || !reader_.ensure_data()) return false;
    // The record is named by the page and paths-area offset of its header.
    Page_id page = source_.current_page_id();
    // The position within the current chunk, moved into the paths-area offsets of the page.
    uint32_t offset = source_.chunk_area_offset() + (reader_.absolute_offset() - source_.chunk_offset());

    uint32_t h;
    // A zero header word is refused, as is a read failure.
    if (!reader_.read_varint(h) || h == 0) return false;
    Path_record_header header;
    // Header word layout: bits 0-1 are the kind, bits 2-4 the entry count (7 escapes to a
    // following varint), and the rest is the part count minus one. Example: h = 45 gives kind 1,
    // entry count 3 and part count 2.
    header.kind = h & 3;
    header.entry_count = h >> 2 & 7;
    header.part_count = (h >> 5) + 1;
    if (header.entry_count == 7 && !reader_.read_varint(header.entry_count)) return false;
    uint32_t q, body_length;
    if (!reader_.read_u24(q) || !reader_.read_u16(body_length)) return false;
    // Kind 0 is refused only after the fixed fields have been consumed.
    if (header.kind == 0) return false;
    // record_end is the absolute offset just past the body, which is counted from the end of the
    // length field.
    uint32_t record_end = body_length == body_length_unknown ? 0 : reader_.absolute_offset() + body_length;
    header.id = make_record_obj_id(o_path, page, offset, layer_index);
    header.coarse_box = geometry_.coarse_box(q);
    header.parts_to_reserve = reservable(header.part_count, 1, record_end);
    header.entries_to_reserve = reservable(header.entry_count, 1, record_end);

    Ignoring_consumer ignoring;
    Path_record_consumer* c = &consumer;
    // A declined record with a known length is skipped whole; without a length, its fields must
    // still be parsed to find its end.
    if (!consumer.begin(header)) {
        if (body_length != body_length_unknown) return reader_.skip(body_length);
        c = &ignoring;
    }

    if (header.kind == path_kind_network) {
        Path_network_attributes net;
        uint32_t a, b;
        uint64_t delta;
        if (!reader_.read_varint64(net.bits) || !reader_.read_varint(a) || !reader_.read_varint(b) ||
            !reader_.read_varint(net.forward_value) || !reader_.read_varint(net.backward_value) ||
            !reader_.read_varint64(delta))
            return false;
        // Links are stored plus one: a stored 0 wraps in unsigned arithmetic and becomes -1.
        net.link_a = int32_t(a - 1);
        net.link_b = int32_t(b - 1);
        net.network_id = geometry_.network_id_base + delta;
        c->network_attributes(net);
    }

    for (uint32_t i = 0; i < header.entry_count; ++i) {
        // The entry id is built from the record's page, offset and entry index. ref.page and
        // ref.offset record where this entry's own bytes start, which is why ensure_data runs
        // first.
        Path_entry_ref ref{make_record_obj_id(o_path_entry, page, offset, i)};
        if (!reader_.ensure_data()) return false;
        ref.page = source_.current_page_id();
        ref.offset = source_.chunk_area_offset() + (reader_.absolute_offset() - source_.chunk_offset());
        if (!read_entry(reader_, *c, ref, true)) return false;
    }
    // Parts follow all entries, so they are read from the position the last entry left.
    if (!read_parts(*c, page, offset, header.part_count, record_end)) return false;
    c->end();
    return true;
}

// Reads one entry. Low bit 0 marks a reference to a shared entry and low bit 1 an inline entry.
// The recursive call passes references_allowed false, so at most one level of reference is
// followed.
bool Path_record_reader::read_entry(Packed_reader& reader, Path_record_consumer& consumer, const Path_entry_ref& ref,
                                    bool references_allowed) {
    uint32_t e;
    if (!reader.read_varint(e)) return false;
    if (!(e & 1)) {
        // A shared entry: read in place on the current page, where it must
        // lie whole; a reference to a reference is damage.
        uint32_t at = e >> 1;
        if (!references_allowed || at >= source_.current_area_size()) return false;
        // The consumer can report the shared entry as already known, which skips reading it again.
        if (consumer.shared_entry_cached({ref.id, true, source_.current_page_id(), at})) return true;
        Packed_reader shared(source_.current_area() + at, source_.current_area_size() - at,
                             source_.current_page_id());
        return read_entry(shared, consumer, {ref.id, true, source_.current_page_id(), at}, false);
    }
    // Inline layout: bits 1-3 are the kind (7 escapes to a varint) and bits 4 and up are the
    // payload size. Example: e = 83 gives kind 1 and size 5.
    uint32_t kind = e >> 1 & 7;
    if (kind == 7 && !reader.read_varint(kind)) return false;
    uint32_t size = e >> 4;
    // Empty entries are dropped before the consumer is asked about them.
    if (size == 0) return true;
    // Kinds outside the known range are skipped by their size without asking the consumer.
    if (kind < path_entry_bbox || kind > path_entry_value_pair) return reader.skip(size);
    auto action = consumer.entry_action_at(ref, kind);
    if (action == Path_record_consumer::Entry_action::skip) return reader.skip(size);
    NAVCORE_ASSERT(action == Path_record_consumer::Entry_action::parse ||
                   action == Path_record_consumer::Entry_action::copy_raw);

    uint8_t stack_buffer[stack_payload_bytes];
    std::vector<uint8_t> heap_buffer;
    const uint8_t* payload = stack_buffer;
    if (size <= stack_payload_bytes) {
        if (!reader.read_bytes(stack_buffer, size)) return false;
    } else {
        // The buffer grows by at most one step before each read, so a false size fails at the
        // first short read. Example: a size of 10000 reads 4096, 4096 and then 1808.
        for (uint32_t got = 0; got < size;) {
            uint32_t n = std::min(size - got, payload_gather_step);
            heap_buffer.resize(got + n);
            if (!reader.read_bytes(heap_buffer.data() + got, n)) return false;
            got += n;
        }
        payload = heap_buffer.data();
    }
    // The payload lives in this call's buffers, so it is valid only during raw_entry.
    if (action == Path_record_consumer::Entry_action::copy_raw) {
        consumer.raw_entry(ref, kind, payload, size);
        return true;
    }
    return parse_payload(payload, size, kind, consumer, ref);
}

// Decodes one payload by kind and reports it. Every field read is bounded by size.
bool Path_record_reader::parse_payload(const uint8_t* payload, uint32_t size, uint32_t kind,
                                       Path_record_consumer& consumer, const Path_entry_ref& ref) {
    // Bounded by the payload: a damaged value cannot read past it.
    Packed_reader p(payload, size, source_.current_page_id());
    switch (kind) {
    case path_entry_bbox: {
        int32_t dx, dy, w, h;
        if (!p.read_svarint(dx) || !p.read_svarint(dy) || !p.read_svarint(w) || !p.read_svarint(h)) return false;
        // The box is stored as an offset from the block rectangle's minimum plus a signed width
        // and height. min and max order the corners even when the width or height is negative.
        int32_t x1 = add32(geometry_.rect.min_x, dx), y1 = add32(geometry_.rect.min_y, dy);
        int32_t x2 = add32(x1, w), y2 = add32(y1, h);
        consumer.bbox_entry(ref, {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
        return true;
    }
    case path_entry_name: {
        Path_name_entry name;
        if (!p.read_varint(name.kind) || !p.read_varint(name.b) || !p.read_varint(name.language) ||
            !p.read_varint(name.name_class))
            return false;
        // The text fills the rest of the payload.
        bocu1_to_utf8(payload + p.absolute_offset(), payload + size, name.text);
        consumer.name_entry(ref, name);
        return true;
    }
    case path_entry_hier_link: {
        Path_hier_link_entry link;
        uint32_t n;
        if (!p.read_varint(link.flags) || !p.read_hier_obj_id(link.hier_obj) || !p.read_varint(n)) return false;
        // Each tag takes at least one byte, so the reservation is capped by the payload bytes
        // left.
        link.tags.reserve(std::min<uint32_t>(n, uint32_t(p.chunk_remaining())));
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t tag;
            if (!p.read_varint(tag)) return false;
            link.tags.push_back(tag);
        }
        consumer.hier_link_entry(ref, link);
        return true;
    }
    case path_entry_value_pair: {
        int32_t a, b;
        if (!p.read_svarint(a) || !p.read_svarint(b)) return false;
        consumer.value_pair_entry(ref, a, b);
        return true;
    }
    // Kinds inside the accepted range without a case here are accepted without a report.
    default:
        return true;
    }
}

// Each part starts with a varint: the low two bits go to begin_part as they are, and the rest is
// the point count. Points are running sums of coordinate deltas. Strict consumers get 64-bit sums
// scaled about the block centre, and a point outside the int32 range fails the record. Others get
// wrapping 32-bit sums mapped by geometry_.point.
bool Path_record_reader::read_parts(Path_record_consumer& consumer, Page_id page, uint32_t offset,
                                    uint32_t part_count, uint32_t record_end) {
    for (uint32_t j = 0; j < part_count; ++j) {
        uint32_t g;
        if (!reader_.read_varint(g)) return false;
        uint32_t count = g >> 2;
        consumer.begin_part(make_record_obj_id(o_path_segment, page, offset, j), g & 3, count,
                            reservable(count, 2, record_end));
        int32_t sum_x = 0, sum_y = 0;
        int64_t wide_x = 0, wide_y = 0;
        const bool strict = consumer.strict_points();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t dx, dy;
            if (!reader_.read_svarint(dx) || !reader_.read_svarint(dy)) return false;
            if (strict) {
                wide_x += dx;
                wide_y += dy;
                const Map_point c = geometry_.centre();
                // Example: with centre (100,200), scale 10 and deltas (3,-1) then (2,0), the
                // points are (130,190) and (150,190).
                const int64_t x = int64_t(c.x) + int64_t(geometry_.scale()) * wide_x;
                const int64_t y = int64_t(c.y) + int64_t(geometry_.scale()) * wide_y;
                if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return false;
                consumer.point(int32_t(x), int32_t(y), i);
                continue;
            }
            sum_x = add32(sum_x, dx);
            sum_y = add32(sum_y, dy);
            Map_point pt = geometry_.point(sum_x, sum_y);
            consumer.point(pt.x, pt.y, i);
        }
        consumer.end_part();
    }
    return true;
}

}  // namespace navcore
