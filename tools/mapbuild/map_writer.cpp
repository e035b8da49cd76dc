#include "mapbuild/map_writer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "mapbuild/packed_writer.h"
#include "mapbuild/path_pack.h"
#include "navcore/store2/bocu1.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/path_record_reader.h"

namespace mapbuild {
namespace {

using navcore::Map_block_fmt;
using Bytes = std::vector<uint8_t>;

// Page kind given to every hierarchy page written at the end of write_map.
constexpr uint32_t hier_tag = 4;

// Every input error surfaces as std::invalid_argument with a "write_map: " prefix;
// std::logic_error is kept for the writer's own internal checks.
void require(bool ok, const std::string& what) {
    if (!ok) throw std::invalid_argument("write_map: " + what);
}

// Narrows a difference computed in 64 bits from 32-bit coordinates; for example max_x = 2^31-1
// with min_x = -2^31 gives 2^32-1, which throws.
int32_t checked_i32(int64_t v, const char* what) {
    require(v >= INT32_MIN && v <= INT32_MAX, std::string(what) + " does not fit 32 bits");
    return int32_t(v);
}

// Path name entries and item names are stored as BOCU-1 bytes, while hierarchy object names go
// through put_string.
Bytes bocu1(const std::string& text) {
    Bytes out;
    navcore::navcore_Bocu1FromUnicode(text.data(), text.data() + text.size(), out);
    return out;
}

// The block's rect, precision and network id base, which decide its grid scale, centre and coarse
// boxes.
navcore::Map_block_geometry geometry_of(const Block_spec& block) {
    return {block.rect, block.precision, block.network_id_base};
}

// Round half away from zero.
int64_t round_div(int64_t a, int64_t b) { return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b); }

// A resolver gives the (page index, offset) of a hierarchy object.
using Hier_resolver = std::function<std::pair<uint32_t, uint32_t>(int)>;
using Path_resolver = std::function<Written_place(const Path_ref&)>;

// ---- path records ----

Bytes encode_entry_bytes(uint32_t kind, const Bytes& payload) {
    // The size limit keeps size << 4 within 32 bits. The header's bit 0 is always set, the kind
    // takes bits 1-3 (7 meaning a further varint holds it), and the size starts at bit 4: kind 2
    // with 5 payload bytes gives 1 | 2<<1 | 5<<4 = 85.
    require(payload.size() < (1u << 28), "entry payload too long");
    Packed_writer w;
    w.put_varint(1 | std::min(kind, 7u) << 1 | uint32_t(payload.size()) << 4);
    if (kind >= 7) w.put_varint(kind);
    w.put_bytes(payload.data(), payload.size());
    return w.bytes();
}

// Only name and hierarchy link entries are marked shareable, so only they may be replaced by a
// reference to an identical entry already on the page.
struct Entry_bytes {
    Bytes bytes;
    bool shareable = false;
};

// Turns one path entry into its full header-plus-payload bytes; box entries depend on the block,
// so they are never shared.
Entry_bytes encode_entry(const Path_entry& entry, const Block_spec& block, const Hier_resolver& hier) {
    Packed_writer p;
    if (auto* e = std::get_if<Bbox_entry>(&entry)) {
        // The box is stored as its min corner relative to the block's min corner, followed by its
        // width and height.
        int32_t dx = checked_i32(int64_t(e->box.min_x) - block.rect.min_x, "box entry");
        int32_t dy = checked_i32(int64_t(e->box.min_y) - block.rect.min_y, "box entry");
        p.put_svarint(dx);
        p.put_svarint(dy);
        p.put_svarint(checked_i32(int64_t(e->box.max_x) - e->box.min_x, "box entry"));
        p.put_svarint(checked_i32(int64_t(e->box.max_y) - e->box.min_y, "box entry"));
        return {encode_entry_bytes(navcore::path_entry_bbox, p.bytes()), false};
    }
    if (auto* e = std::get_if<Name_spec>(&entry)) {
        p.put_varint(e->kind);
        p.put_varint(e->value);
        p.put_varint(e->language);
        // The name class is stored plus one so that no_number becomes 0; the language is written
        // as given.
        p.put_varint(e->name_class == no_number ? 0 : e->name_class + 1);
        Bytes text = bocu1(e->text);
        p.put_bytes(text.data(), text.size());
        return {encode_entry_bytes(navcore::path_entry_name, p.bytes()), true};
    }
    if (auto* e = std::get_if<Hier_link_entry>(&entry)) {
        // Roles take the two low bits and the level the bits above them.
        p.put_varint(e->roles | e->level << 2);
        // A negative object index writes a (0, 0) pointer instead of resolving.
        auto [page, offset] = e->hier_obj < 0 ? std::pair<uint32_t, uint32_t>{0, 0} : hier(e->hier_obj);
        p.put_item_ptr(page, offset);
        p.put_varint(uint32_t(e->tags.size()));
        for (uint32_t tag : e->tags) p.put_varint(tag);
        return {encode_entry_bytes(navcore::path_entry_hier_link, p.bytes()), true};
    }
    if (auto* e = std::get_if<Value_pair_entry>(&entry)) {
        p.put_svarint(e->a);
        p.put_svarint(e->b);
        return {encode_entry_bytes(navcore::path_entry_value_pair, p.bytes()), false};
    }
    // Raw_entry is the only alternative left, so its kind and payload go out unchanged.
    const auto& raw = std::get<Raw_entry>(entry);
    return {encode_entry_bytes(raw.kind, raw.payload), false};
}

// Shareable entries already on the page: their bytes and paths-area offset.
using Entry_pool = std::map<Bytes, uint32_t>;

// inline_shareable lists the shareable entries written in full with their paths-area offsets, for
// the caller to add to the pool only once the record is placed; references counts entries written
// as pool references.
struct Encoded_record {
    Bytes bytes;
    std::vector<std::pair<Bytes, uint32_t>> inline_shareable;  // offsets in the paths area
    uint32_t references = 0;
};

// The decoded path and its coarse box are the same wherever it goes.
struct Prepared_path {
    // Points to the caller's spec, which must outlive the prepared path.
    const Path_spec* spec = nullptr;
    // A copy whose points are snapped to the block grid and whose rings lack a repeated closing
    // point.
    Path_spec decoded;
    // Four 6-bit grid steps, each measuring how far one edge of the coarse box lies inside the
    // block.
    uint32_t q = 0;
    Map_rect coarse_box;
    // Encoded once here; encode_record reuses them for every attempt at placing the record.
    std::vector<Entry_bytes> entries;
};

Prepared_path prepare_path(const Path_spec& spec, const Block_spec& block, const Hier_resolver& hier) {
    // Checks the limits the record header can express: 3 bits hold... the kind fits 1..3, and
    // parts and entries must fit 16-bit counts.
    require(spec.kind >= 1 && spec.kind <= 3, "path kind " + std::to_string(spec.kind));
    require(!spec.parts.empty() && spec.parts.size() <= 0xFFFF, "a path needs 1 to 65,535 parts");
    require(spec.entries.size() <= 0xFFFF, "too many entries");
    Prepared_path prepared;
    prepared.spec = &spec;
    prepared.decoded = spec;
    Map_rect extent = Map_rect::empty_box();
    for (Part_spec& part : prepared.decoded.parts) {
        require(part.kind <= 3, "segment kind");
        bool ring = part.kind == navcore::segment_kind_outer_ring || part.kind == navcore::segment_kind_inner_ring;
        // A ring stored as A,B,C,A becomes A,B,C; a ring of a single point keeps it.
        if (ring && part.points.size() > 1 && part.points.front() == part.points.back()) part.points.pop_back();
        for (Map_point& pt : part.points) {
            // Snapping happens before the extent is measured, so the coarse box covers the rounded
            // points that are actually stored.
            pt = round_to_block(block.rect, block.precision, pt);
            extent.widen(pt.x, pt.y);
        }
    }
    for (const Path_entry& entry : spec.entries) {
        // Box entries widen the extent too, so the coarse box covers them as well as the geometry.
        if (auto* box = std::get_if<Bbox_entry>(&entry)) extent.widen(box->box);
        prepared.entries.push_back(encode_entry(entry, block, hier));
    }
    // Rounded outward: the box must hold the whole geometry.
    const Map_rect& r = block.rect;
    uint32_t steps[4] = {0, 0, 0, 0};
    if (!extent.empty()) {
        require(r.contains(extent), "path geometry outside its block");
        // Each step is a 64th of the block's span plus one; a span of 1000 gives steps of 16, so
        // an extent starting 100 units in gives floor(100/16) = 6 steps, an edge just outside the
        // geometry.
        int64_t step_x = (int64_t(r.max_x) - r.min_x) / 64 + 1;
        int64_t step_y = (int64_t(r.max_y) - r.min_y) / 64 + 1;
        steps[0] = uint32_t(std::min<int64_t>(63, (int64_t(extent.min_x) - r.min_x) / step_x));
        steps[1] = uint32_t(std::min<int64_t>(63, (int64_t(extent.min_y) - r.min_y) / step_y));
        steps[2] = uint32_t(std::min<int64_t>(63, (int64_t(r.max_x) - extent.max_x) / step_x));
        steps[3] = uint32_t(std::min<int64_t>(63, (int64_t(r.max_y) - extent.max_y) / step_y));
    }
    // Packs the min x, min y, max x and max y steps at bits 0, 6, 12 and 18, filling the 24 bits
    // put_u24 writes; an empty extent keeps all four at 0, the whole block.
    prepared.q = steps[0] | steps[1] << 6 | steps[2] << 12 | steps[3] << 18;
    prepared.coarse_box = geometry_of(block).coarse_box(prepared.q);
    // Checks that the reader-side decoding of q agrees with the steps chosen above.
    if (!extent.empty() && !prepared.coarse_box.contains(extent))
        throw std::logic_error("write_map: coarse box does not hold the geometry");
    return prepared;
}

// The record as it lies at paths-area offset `base`, referring to entries
// in `pool` when given. `pad` adds one byte (a longer entry-count form) so
// that a record that would fill its page to the last byte crosses instead.
Encoded_record encode_record(const Prepared_path& path, const Block_spec& block, uint32_t base,
                             const Entry_pool* pool, bool pad) {
    // Builds the record as a head (kind, counts, q, body length) and a body (network fields,
    // entries, parts); the body length is only known once the body is built, so it is appended to
    // the head last.
    const Path_spec& spec = *path.spec;
    Encoded_record out;
    uint32_t entry_count = uint32_t(spec.entries.size());
    // A count field of 7 means the count follows as a separate varint; padding forces that form
    // even for small counts, which costs exactly one byte.
    bool long_count = entry_count >= 7 || pad;
    Packed_writer head;
    // Kind in bits 0-1, count field in bits 2-4, parts minus one from bit 5: a plain path with 2
    // entries and 1 part gives 1 | 2<<2 = 9.
    head.put_varint(spec.kind | (long_count ? 7 : entry_count) << 2 | uint32_t(spec.parts.size() - 1) << 5);
    if (long_count) {
        uint32_t v = entry_count;
        // The varint is written by hand so that the padded form below can lengthen it.
        for (; v >= 0x80; v >>= 7) {
            uint8_t b = uint8_t(v | 0x80);
            head.put_bytes(&b, 1);
        }
        uint8_t last = uint8_t(v);
        // A count of 7 or more already uses the long form, so the pad byte comes from lengthening
        // the varint instead: 7 becomes 0x87 0x00 rather than 0x07.
        if (pad && entry_count >= 7) {
            // The same number in one more byte: readers take varints of any
            // length up to ten bytes.
            last |= 0x80;
            head.put_bytes(&last, 1);
            last = 0;
        }
        head.put_bytes(&last, 1);
    }
    head.put_u24(path.q);
    // The offset where the body will start: the head so far plus the two bytes of body length
    // still to be appended.
    uint32_t body_base = base + uint32_t(head.size()) + 2;

    Packed_writer body;
    if (spec.kind == navcore::path_kind_network) {
        const Network_spec& n = spec.network;
        require(n.bits < (uint64_t(1) << 34), "network attribute bits");
        body.put_varint64(n.bits);
        // Links are stored plus one so that -1 becomes 0.
        body.put_varint(uint32_t(n.link_a + 1));
        body.put_varint(uint32_t(n.link_b + 1));
        body.put_varint(n.forward_value);
        body.put_varint(n.backward_value);
        // The network id is stored relative to the block's network id base.
        body.put_varint64(n.network_id - block.network_id_base);
    }
    for (const Entry_bytes& entry : path.entries) {
        // A reference is the pooled entry's offset shifted left by one, so its bit 0 is clear,
        // while a full entry's header always has bit 0 set.
        auto found = entry.shareable && pool ? pool->find(entry.bytes) : Entry_pool::const_iterator{};
        if (entry.shareable && pool && found != pool->end()) {
            body.put_varint(found->second << 1);
            ++out.references;
            continue;
        }
        // The offset is taken before the bytes are appended, so it is where this entry begins.
        if (entry.shareable) out.inline_shareable.push_back({entry.bytes, body_base + uint32_t(body.size())});
        body.put_bytes(entry.bytes.data(), entry.bytes.size());
    }
    for (const Part_spec& part : path.decoded.parts) {
        require(part.points.size() < (1u << 30), "too many points");
        // Each part starts with its point count shifted left by two and its segment kind in the
        // low bits.
        body.put_varint(uint32_t(part.points.size()) << 2 | part.kind);
        navcore::Map_block_geometry g = geometry_of(block);
        int32_t scale = g.scale();
        Map_point c = g.centre();
        int64_t prev_x = 0, prev_y = 0;
        for (const Map_point& pt : part.points) {
            // Points are stored as steps in grid units from the previous point, the first measured
            // from the block centre; the points are already on the grid, so the division is exact,
            // and a scale of 0 stores every point as 0.
            int64_t kx = scale == 0 ? 0 : (int64_t(pt.x) - c.x) / scale;
            int64_t ky = scale == 0 ? 0 : (int64_t(pt.y) - c.y) / scale;
            body.put_svarint(checked_i32(kx - prev_x, "point step"));
            body.put_svarint(checked_i32(ky - prev_y, "point step"));
            prev_x = kx;
            prev_y = ky;
        }
    }
    // 0xFFFF means no body length given, either because the spec asks for none or because the body
    // is 0xFFFF bytes or longer.
    uint32_t body_length = spec.give_body_length && body.size() < 0xFFFF ? uint32_t(body.size()) : 0xFFFF;
    head.put_u16(body_length);
    out.bytes = head.bytes();
    out.bytes.insert(out.bytes.end(), body.bytes().begin(), body.bytes().end());
    return out;
}

// ---- block layout ----

struct Page_build {
    // Offsets in it are counted from the end of the list table, where write_block_pages copies it.
    Bytes area;                   // the paths area as far as it is used
    std::vector<uint32_t> lists;  // list table words
};

// Lays out one block's layer lists over a chain of pages, keeping a pool of shareable entries for
// the current page only.
class Block_layout {
public:
    Block_layout(const Block_spec& block, uint32_t page_size, uint32_t first_page, const Write_options& options,
                 const Hier_resolver& hier)
        : block_(block), page_size_(page_size), first_page_(first_page), options_(options), hier_(hier) {}

    void run(std::vector<std::vector<Written_path>>& out, Written_map& totals);
    const std::vector<Page_build>& pages() const { return pages_; }

private:
    // Bytes left for the paths area once the header and a list table of `lists` words are taken; 0
    // when the table alone overflows the page.
    uint32_t capacity(size_t lists) const {
        size_t used = Map_block_fmt::list_table_offset + 4 * lists;
        return used > page_size_ ? 0 : uint32_t(page_size_ - used);
    }
    // The pool is cleared because references are offsets within a single page's paths area.
    void new_page() {
        pages_.emplace_back();
        pool_.clear();
    }
    // The list word holds the layer and the list's start offset in the paths area, which must fit
    // 20 bits.
    void open_list(uint32_t layer) {
        require(pages_.back().area.size() <= Map_block_fmt::max_list_start, "list start beyond 20 bits");
        pages_.back().lists.push_back(Map_block_fmt::list_word(layer, uint32_t(pages_.back().area.size())));
    }

    const Block_spec& block_;
    uint32_t page_size_;
    uint32_t first_page_;
    const Write_options& options_;
    const Hier_resolver& hier_;
    std::vector<Page_build> pages_;
    Entry_pool pool_;
};

// Places each path of each list in turn; a path is tried on the current page, then padded, then
// split across pages, and a new page is started whenever the current one has no room left.
void Block_layout::run(std::vector<std::vector<Written_path>>& out, Written_map& totals) {
    require(block_.precision <= Map_block_fmt::max_precision, "precision");
    new_page();
    for (const Layer_list_spec& list : block_.lists) {
        require(list.layer <= Map_block_fmt::max_layer_index, "layer index beyond 12 bits");
        // `out` gains one entry per layer list, in the order of the block's lists.
        if (out.empty()) out.reserve(block_.lists.size());
        auto& written = out.emplace_back();
        written.reserve(list.paths.size());
        bool open = false;
        for (const Path_spec& spec : list.paths) {
            Prepared_path path = prepare_path(spec, block_, hier_);
            bool pad = false;
            for (;;) {
                Page_build& page = pages_.back();
                // Counts the list word this path would have to open if its list is not yet open on
                // this page.
                size_t lists = page.lists.size() + (open ? 0 : 1);
                uint32_t cap = capacity(lists);
                uint32_t used = uint32_t(page.area.size());
                if (used >= cap) {
                    // A fresh page has no lists and no bytes, so this throws only when even one
                    // list word leaves no room; otherwise the loop would start new pages forever.
                    require(!page.lists.empty() || used > 0 || cap > 0, "page too small for a list");
                    new_page();
                    open = false;
                    continue;
                }
                Encoded_record rec =
                    encode_record(path, block_, used, options_.share_entries ? &pool_ : nullptr, pad);
                size_t size = rec.bytes.size();
                Written_path w;
                if (options_.keep_decoded) w.decoded = std::make_shared<const Path_spec>(path.decoded);
                w.coarse_box = path.coarse_box;
                // The place is the page's index, the record's offset in the paths area, and the
                // list's layer.
                w.place = {first_page_ + uint32_t(pages_.size() - 1), used, list.layer};
                require(used <= 0xFFFF, "record offset beyond 16 bits");
                // The extra byte keeps room for the zero that ends an open list.
                if (used + size + 1 <= cap) {
                    if (!open) open_list(list.layer);
                    open = true;
                    page.area.insert(page.area.end(), rec.bytes.begin(), rec.bytes.end());
                    for (auto& [bytes, offset] : rec.inline_shareable) pool_.emplace(bytes, offset);
                    w.shared_entries = rec.references;
                    totals.shared_references += rec.references;
                    written.push_back(std::move(w));
                    break;
                }
                // For example cap 1000, used 900 and a 100-byte record: it would fit exactly but
                // leave no byte for the list's end, so it is encoded one byte longer and crosses
                // instead.
                if (used + size == cap) {
                    // It would fill the page to the last byte, leaving no
                    // room to end the list: one byte more makes it cross.
                    pad = true;
                    continue;
                }
                // Crosses into the next page: references would have to be
                // to that page's entries, so everything goes inline.
                rec = encode_record(path, block_, used, nullptr, pad);
                if (!open) open_list(list.layer);
                // The list is not closed with a zero here; a following path of the same list opens
                // a new list word on the page where the tail ends, starting after the tail.
                open = false;
                page.area.insert(page.area.end(), rec.bytes.begin(), rec.bytes.begin() + (cap - used));
                size_t done = cap - used;
                while (done < rec.bytes.size()) {
                    new_page();
                    // Continuation pages are filled with no list words counted; a later list on
                    // the tail's page then sees the smaller capacity and may move to a new page.
                    size_t take = std::min<size_t>(rec.bytes.size() - done, capacity(0));
                    pages_.back().area.assign(rec.bytes.begin() + done, rec.bytes.begin() + done + take);
                    done += take;
                }
                w.crosses_page = true;
                ++totals.crossing_records;
                written.push_back(std::move(w));
                break;
            }
        }
        // A zero byte ends the list on its current page.
        if (open) pages_.back().area.push_back(0);
    }
}

// Writes a block's pages into the image, each starting with the same block header and linked to
// the next page of the chain, the last with a 0 link.
void write_block_pages(Db_image& image, const Block_spec& block, const std::vector<Page_build>& pages,
                       uint32_t first_page) {
    for (size_t i = 0; i < pages.size(); ++i) {
        uint32_t index = first_page + uint32_t(i);
        while (image.page_count() < index) image.append_page();
        uint8_t* data = image.page(index);
        image.set_page_kind(index, navcore::Store2_page::tag_map_block);
        const Page_build& pb = pages[i];
        // Every page of the chain repeats the block's header.
        navcore::store_u32le(data + Map_block_fmt::next_page_offset,
                             i + 1 < pages.size() ? navcore::make_page_ref(navcore::default_ext_db_index, index + 1) : 0);
        // The page's list count in the low 16 bits and the block's precision from bit 16.
        navcore::store_u32le(data + Map_block_fmt::list_count_offset, uint32_t(pb.lists.size()) | block.precision << 16);
        navcore::store_u32le(data + Map_block_fmt::x_min_offset, uint32_t(block.rect.min_x));
        navcore::store_u32le(data + Map_block_fmt::y_min_offset, uint32_t(block.rect.min_y));
        navcore::store_u32le(data + Map_block_fmt::x_max_offset, uint32_t(block.rect.max_x));
        navcore::store_u32le(data + Map_block_fmt::network_id_base_offset, uint32_t(block.network_id_base));
        navcore::store_u32le(data + Map_block_fmt::network_id_base_offset + 4, uint32_t(block.network_id_base >> 32));
        navcore::store_u32le(data + Map_block_fmt::y_max_offset, uint32_t(block.rect.max_y));
        for (size_t l = 0; l < pb.lists.size(); ++l)
            navcore::store_u32le(data + Map_block_fmt::list_table_offset + 4 * l, pb.lists[l]);
        // The paths area starts right after this page's list table, matching the offsets counted
        // by capacity.
        std::copy(pb.area.begin(), pb.area.end(), data + Map_block_fmt::list_table_offset + 4 * pb.lists.size());
    }
}

// ---- hierarchy records ----

Bytes encode_hier_obj(const Hier_obj_spec& obj, const Hier_resolver& hier, const Path_resolver& paths,
                      bool u16_item_indexes) {
    // An absent object is the single varint 0; a present one starts with 1, then the counts, the
    // reference point and the box relative to it.
    Packed_writer w;
    if (!obj.present) {
        w.put_varint(0);
        return w.bytes();
    }
    auto put_path = [&](const Path_ref& ref) {
        // A `none` reference writes a zero place.
        if (ref.none) return w.put_path_ref(0, 0, 0, u16_item_indexes);
        Written_place place = paths(ref);
        w.put_path_ref(place.page_index, place.page_offset, place.item_index, u16_item_indexes);
    };
    w.put_varint(1);
    w.put_varint(obj.value);
    w.put_varint(uint32_t(obj.parents.size()));
    w.put_varint(uint32_t(obj.paths.size()));
    w.put_varint(uint32_t(obj.names.size()));
    w.put_varint(uint32_t(obj.tags.size()));
    // A field that is always written as 0.
    w.put_varint(0);
    w.put_varint(uint32_t(obj.items.size()));
    const Map_point& o = obj.reference_point;
    w.put_svarint(o.x);
    w.put_svarint(o.y);
    w.put_svarint(checked_i32(int64_t(obj.box.min_x) - o.x, "hierarchy box"));
    w.put_svarint(checked_i32(int64_t(obj.box.min_y) - o.y, "hierarchy box"));
    w.put_svarint(checked_i32(int64_t(obj.box.max_x) - o.x, "hierarchy box"));
    w.put_svarint(checked_i32(int64_t(obj.box.max_y) - o.y, "hierarchy box"));
    for (const Parent_spec& parent : obj.parents) {
        auto [page, offset] = hier(parent.hier_obj);
        w.put_item_ptr(page, offset);
        w.put_varint(parent.link_value);
    }
    for (const Path_ref& ref : obj.paths) put_path(ref);
    for (const Name_spec& name : obj.names) {
        w.put_varint(name.kind);
        // A name's value is stored only for kind 1; unlike path names, the name class is written
        // here without the plus-one shift.
        if (name.kind == 1) w.put_varint(name.value);
        w.put_varint(name.language);
        w.put_varint(name.name_class);
        w.put_string(name.text);
    }
    for (uint32_t tag : obj.tags) w.put_varint(tag);
    require(obj.items.size() <= 0xFFFF, "too many items");
    for (const Item_spec& item : obj.items) {
        require(item.interpolation <= 3, "interpolation kind");
        Bytes name = bocu1(item.name);
        // The high bits hold the name's byte length for a plain item and the count for a run.
        uint32_t rest = item.interpolation == 0 ? uint32_t(name.size()) : item.count;
        require(rest < (1u << 28), "item name too long");
        // Interpolation in bits 0-1, bit 2 for a position, bit 3 for the flag, the rest from bit
        // 4: a run of kind 1 with count 5, no position, no flag gives 1 | 5<<4 = 81.
        w.put_varint(item.interpolation | (item.position_start ? 4 : 0) | (item.flag ? 8 : 0) | rest << 4);
        if (item.interpolation == 0) {
            w.put_varint(item.language == no_number ? 0 : item.language + 1);
            w.put_bytes(name.data(), name.size());
        } else {
            w.put_varint(item.first_number);
        }
        // A positioned item writes its start, plus the step for runs, and no path list.
        if (item.position_start) {
            w.put_varint(*item.position_start);
            if (item.interpolation != 0) w.put_varint(item.position_step);
            continue;
        }
        w.put_varint(uint32_t(item.paths.size()));
        for (const Path_ref& ref : item.paths) put_path(ref);
    }
    return w.bytes();
}

// Lays the records out as one stream over the data areas of a page chain.
std::vector<Written_place> place_hier_objs(const std::vector<Bytes>& records, uint32_t page_size,
                                           uint32_t first_page) {
    // A record at stream position `at` goes to page first + at / area at offset at % area, so
    // records may straddle pages: with an area of 4000, position 9000 gives the third page at
    // offset 1000.
    uint32_t area = page_size - navcore::Hier_page_fmt::data_offset;
    std::vector<Written_place> places;
    uint64_t at = 0;
    for (const Bytes& record : records) {
        uint32_t offset = uint32_t(at % area);
        require(offset <= 0xFFFF, "hierarchy record offset beyond 16 bits");
        places.push_back({first_page + uint32_t(at / area), offset, 0});
        at += record.size();
    }
    return places;
}

}  // namespace

// Snaps a point to the nearest grid point centre + k * scale, ties away from the centre; with
// scale 0 every point becomes the centre.
Map_point round_to_block(const Map_rect& rect, uint32_t precision, Map_point p) {
    navcore::Map_block_geometry g{rect, precision, 0};
    Map_point c = g.centre();
    int64_t s = g.scale();
    if (s == 0) return c;
    int64_t x = c.x + s * round_div(int64_t(p.x) - c.x, s);
    int64_t y = c.y + s * round_div(int64_t(p.y) - c.y, s);
    return {checked_i32(x, "rounded point"), checked_i32(y, "rounded point")};
}

// Pages are taken in order: first the pages of each block, then the hierarchy chain.
Written_map write_map(Db_image& image, const Map_content& content, const Write_options& options) {
    uint32_t page_size = image.page_size();
    // The first block page directly follows the image's existing pages.
    uint32_t first_block_page = image.page_count() + 1;
    // The page must hold the block header, its list table start and more than 64 bytes.
    require(page_size > Map_block_fmt::list_table_offset + 64, "page size");

    // Records have the same size whatever the places they refer to, so a
    // first pass with stand-in places of the hierarchy objects lays the
    // blocks out; it must give every path the place of the final pass.
    // Only the places of that pass are kept, block by block.
    Hier_resolver stand_in = [&](int i) {
        require(i >= 0 && size_t(i) < content.hier_objs.size(), "hierarchy object index");
        return std::pair<uint32_t, uint32_t>{uint32_t(i) + 1, 0};
    };
    std::vector<std::vector<std::vector<Written_place>>> first_places;
    first_places.reserve(content.blocks.size());
    // Advanced by each block's page count, so it ends as the first page after all block pages,
    // where the hierarchy chain starts.
    uint32_t first_hier_page = first_block_page;
    {
        Written_map scratch;
        Block_spec unpacked;
        for (const Block_spec& packed : content.blocks) {
            // `unpacked` is reused as scratch for each block in turn.
            const Block_spec& block = unpacked_block(packed, unpacked);
            Block_layout layout(block, page_size, first_hier_page, options, stand_in);
            std::vector<std::vector<Written_path>> paths;
            layout.run(paths, scratch);
            auto& places = first_places.emplace_back();
            places.reserve(paths.size());
            for (const auto& list : paths) {
                auto& list_places = places.emplace_back();
                list_places.reserve(list.size());
                for (const Written_path& w : list) list_places.push_back(w.place);
            }
            first_hier_page += uint32_t(layout.pages().size());
        }
    }

    // Gives the first pass's places; they are valid for the final records because the final pass
    // throws if any path moves.
    Path_resolver path_place = [&](const Path_ref& ref) {
        require(ref.block < first_places.size() && ref.list < first_places[ref.block].size() &&
                    ref.path < first_places[ref.block][ref.list].size(),
                "path reference");
        return first_places[ref.block][ref.list][ref.path];
    };
    std::vector<Written_place> hier_places;
    {
        // Only the records' sizes matter here.
        std::vector<Bytes> records;
        records.reserve(content.hier_objs.size());
        for (const Hier_obj_spec& obj : content.hier_objs)
            records.push_back(encode_hier_obj(obj, stand_in, path_place, options.u16_item_indexes));
        // The final records are then encoded with these places; they are assumed to have the sizes
        // measured here, since the places were computed from those sizes.
        hier_places = place_hier_objs(records, page_size, first_hier_page);
    }
    Hier_resolver hier = [&](int i) {
        require(i >= 0 && size_t(i) < hier_places.size(), "hierarchy object index");
        return std::pair<uint32_t, uint32_t>{hier_places[size_t(i)].page_index, hier_places[size_t(i)].page_offset};
    };
    Bytes stream;
    for (const Hier_obj_spec& obj : content.hier_objs) {
        Bytes record = encode_hier_obj(obj, hier, path_place, options.u16_item_indexes);
        stream.insert(stream.end(), record.begin(), record.end());
    }

    // The final pass: each block's pages are written (and, for an image
    // streamed to its file, let go) as soon as the block is laid out.
    Written_map map;
    map.paths.reserve(content.blocks.size());
    map.block_pages.reserve(content.blocks.size());
    // The final layout starts again at the first block page and must reproduce the first pass's
    // page numbering.
    uint32_t next = first_block_page;
    Block_spec unpacked;
    for (size_t b = 0; b < content.blocks.size(); ++b) {
        const Block_spec& block = unpacked_block(content.blocks[b], unpacked);
        Block_layout layout(block, page_size, next, options, hier);
        auto& paths = map.paths.emplace_back();
        layout.run(paths, map);
        // Only page index and offset are compared; the layer comes from the same list either way.
        for (size_t l = 0; l < paths.size(); ++l)
            for (size_t p = 0; p < paths[l].size(); ++p) {
                const Written_place& a = paths[l][p].place;
                const Written_place& z = first_places[b][l][p];
                if (a.page_index != z.page_index || a.page_offset != z.page_offset)
                    throw std::logic_error("write_map: path moved between passes");
            }
        auto& chain = map.block_pages.emplace_back();
        for (size_t i = 0; i < layout.pages().size(); ++i) chain.push_back(next + uint32_t(i));
        write_block_pages(image, block, layout.pages(), next);
        next += uint32_t(layout.pages().size());
        // The block's pages are handed back to the image right after being written.
        image.release_pages(chain.front(), chain.back());
    }
    // Frees the first pass's places, which are no longer needed.
    first_places = {};

    map.hier_objs = std::move(hier_places);
    uint32_t area = page_size - navcore::Hier_page_fmt::data_offset;
    // Rounds up: a 9000-byte stream over an area of 4000 bytes takes 3 pages.
    size_t hier_page_count = (stream.size() + area - 1) / area;
    for (size_t i = 0; i < hier_page_count; ++i) {
        uint32_t index = first_hier_page + uint32_t(i);
        while (image.page_count() < index) image.append_page();
        uint8_t* data = image.page(index);
        // Hierarchy pages carry extra kind bits when item indexes are written as 16 bits.
        image.set_page_kind(index, hier_tag, -1, options.u16_item_indexes ? navcore::Hier_page_fmt::u16_item_index_kind_bits : 0);
        navcore::store_u32le(data + navcore::Hier_page_fmt::next_page_offset,
                             i + 1 < hier_page_count ? navcore::make_page_ref(navcore::default_ext_db_index, index + 1) : 0);
        // Every page but the last is full; the last holds what remains of the stream.
        size_t from = i * area, n = std::min<size_t>(area, stream.size() - from);
        std::copy(stream.begin() + long(from), stream.begin() + long(from + n), data + navcore::Hier_page_fmt::data_offset);
        map.hier_pages.push_back(index);
        image.release_pages(index, index);
    }
    return map;
}

}  // namespace mapbuild
