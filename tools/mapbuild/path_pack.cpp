/*
 * Serialises Path_spec values into a string of base-128 varints and reads them back. The builder
 * calls pack_list_head and then pack_path once for each path it counted. unpack_lists walks the
 * string to its end, rebuilding the lists, and unpacked_block gives the writer either the block
 * itself or a scratch copy. Signed values use zig-zag, point coordinates are deltas within a part,
 * and each Path_entry is tagged with its variant index. Reader throws std::logic_error on
 * truncated or impossible bytes instead of reading past the end.
 */
#include "mapbuild/path_pack.h"

#include <stdexcept>

namespace mapbuild {
namespace {

// Seven bits per byte, low first; a 64-bit value takes up to ten bytes.
void put(std::string& out, uint64_t v) {
    for (; v >= 0x80; v >>= 7) out.push_back(char(uint8_t(v) | 0x80));
    out.push_back(char(v));
}

// 64-bit zig-zag: -3 becomes 5, 3 becomes 6.
void put_signed(std::string& out, int64_t v) { put(out, (uint64_t(v) << 1) ^ uint64_t(v >> 63)); }

// Numbers that are often 0xFFFFFFFF (none) take one byte as 0.
void put_number(std::string& out, uint32_t v) { put(out, uint32_t(v + 1)); }

// The length comes first, then the bytes as they are, with no re-encoding.
void put_text(std::string& out, const std::string& text) {
    put(out, text.size());
    out.append(text);
}

class Reader {
public:
    explicit Reader(const std::string& bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    bool done() const { return at_ == end_; }

    uint64_t get() {
        uint64_t v = 0;
        // Shifts 0 through 63 allow ten bytes; running out of data or an eleventh continuation
        // byte falls through to the throw.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ == end_) break;
            const uint8_t b = uint8_t(*at_++);
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        throw std::logic_error("unpack_lists: bytes of no packed path");
    }
    uint32_t get32() { return uint32_t(get()); }
    int64_t get_signed() {
        const uint64_t v = get();
        // Undoes zig-zag: 5 gives -3, 6 gives 3.
        return int64_t(v >> 1) ^ -int64_t(v & 1);
    }
    // Undoes put_number: a stored 0 wraps to 0xFFFFFFFF.
    uint32_t get_number() { return uint32_t(get()) - 1; }
    std::string get_text() {
        const uint64_t n = get();
        // The length is checked against the bytes left before any string is built.
        if (n > uint64_t(end_ - at_)) throw std::logic_error("unpack_lists: bytes of no packed path");
        std::string text(at_, size_t(n));
        at_ += n;
        return text;
    }
    // A count of things that take at least a byte each.
    size_t get_count() {
        // Since each counted item takes at least a byte, a count above the bytes left cannot be
        // real; it throws before a resize or reserve of that size.
        const uint64_t n = get();
        if (n > uint64_t(end_ - at_)) throw std::logic_error("unpack_lists: bytes of no packed path");
        return size_t(n);
    }

private:
    const char* at_;
    const char* end_;
};

// These values must equal the variant indices of Path_entry's alternatives, because pack_entry
// writes entry.index() and unpack_entry rebuilds the type from this switch; reordering either side
// breaks the round trip.
enum Entry_form : uint8_t { bbox_form, name_form, link_form, value_pair_form, raw_form };

void pack_name(const Name_spec& n, std::string& out) {
    put(out, n.kind);
    put(out, n.value);
    put_number(out, n.language);
    put_number(out, n.name_class);
    put_text(out, n.text);
}

Name_spec unpack_name(Reader& in) {
    Name_spec n;
    n.kind = in.get32();
    n.value = in.get32();
    n.language = in.get_number();
    n.name_class = in.get_number();
    n.text = in.get_text();
    return n;
}

void pack_entry(const Path_entry& entry, std::string& out) {
    out.push_back(char(entry.index()));
    if (const auto* box = std::get_if<Bbox_entry>(&entry)) {
        // Order min_x, min_y, max_x, max_y, the order unpack_entry reads them in.
        for (int32_t v : {box->box.min_x, box->box.min_y, box->box.max_x, box->box.max_y}) put_signed(out, v);
    } else if (const auto* name = std::get_if<Name_spec>(&entry)) {
        pack_name(*name, out);
    } else if (const auto* link = std::get_if<Hier_link_entry>(&entry)) {
        put(out, link->roles);
        put(out, link->level);
        put_signed(out, link->hier_obj);
        put(out, link->tags.size());
        // Tag numbers go through put_number, so a 0xFFFFFFFF tag costs one byte.
        for (uint32_t t : link->tags) put_number(out, t);
    } else if (const auto* pair = std::get_if<Value_pair_entry>(&entry)) {
        put_signed(out, pair->a);
        put_signed(out, pair->b);
    } else {
        const Raw_entry& raw = std::get<Raw_entry>(entry);
        put(out, raw.kind);
        put(out, raw.payload.size());
        // Count plus bytes, which unpack_entry reads back with get_text.
        out.append(raw.payload.begin(), raw.payload.end());
    }
}

Path_entry unpack_entry(Reader& in) {
    switch (in.get()) {
    case bbox_form: {
        Bbox_entry box;
        box.box.min_x = int32_t(in.get_signed());
        box.box.min_y = int32_t(in.get_signed());
        box.box.max_x = int32_t(in.get_signed());
        box.box.max_y = int32_t(in.get_signed());
        return box;
    }
    case name_form:
        return unpack_name(in);
    case link_form: {
        Hier_link_entry link;
        link.roles = in.get32();
        link.level = in.get32();
        link.hier_obj = int(in.get_signed());
        link.tags.resize(in.get_count());
        for (uint32_t& t : link.tags) t = in.get_number();
        return link;
    }
    case value_pair_form: {
        Value_pair_entry pair;
        pair.a = int32_t(in.get_signed());
        pair.b = int32_t(in.get_signed());
        return pair;
    }
    case raw_form: {
        Raw_entry raw;
        raw.kind = in.get32();
        // The payload is read as text, then copied into the payload's own container.
        const std::string payload = in.get_text();
        raw.payload.assign(payload.begin(), payload.end());
        return raw;
    }
    default:
        throw std::logic_error("unpack_lists: bytes of no packed path");
    }
}

// The first byte: kind, whether the network fields are set, and the body
// length flag.
constexpr uint64_t network_flag = 1, no_body_length_flag = 2;

Path_spec unpack_path(Reader& in) {
    Path_spec path;
    const uint64_t head = in.get();
    // The head is kind << 2 with the two flags; kind 5 with network fields and no body length
    // packs as 5 << 2 | 1 | 2 = 23.
    path.kind = uint32_t(head >> 2);
    path.give_body_length = !(head & no_body_length_flag);
    // Without the flag, path.network keeps its defaults, which is exactly the case in which
    // pack_path left the fields out.
    if (head & network_flag) {
        Network_spec& n = path.network;
        n.bits = in.get();
        n.link_a = int32_t(in.get_signed());
        n.link_b = int32_t(in.get_signed());
        n.forward_value = in.get32();
        n.backward_value = in.get32();
        n.network_id = in.get();
    }
    const size_t entries = in.get_count();
    path.entries.reserve(entries);
    for (size_t i = 0; i < entries; ++i) path.entries.push_back(unpack_entry(in));
    path.parts.resize(in.get_count());
    for (Part_spec& part : path.parts) {
        part.kind = in.get32();
        part.points.resize(in.get_count());
        // Deltas restart from (0, 0) for each part and are summed in 64 bits before narrowing.
        int64_t x = 0, y = 0;
        for (Map_point& p : part.points) {
            x += in.get_signed();
            y += in.get_signed();
            p.x = int32_t(x);
            p.y = int32_t(y);
        }
    }
    return path;
}

}  // namespace

void pack_path(const Path_spec& path, std::string& out) {
    const Network_spec& n = path.network;
    // A default Network_spec is the comparison: the network fields are written only if any of them
    // differs from it.
    const Network_spec plain;
    const bool network = n.bits != plain.bits || n.link_a != plain.link_a || n.link_b != plain.link_b ||
                         n.forward_value != plain.forward_value || n.backward_value != plain.backward_value ||
                         n.network_id != plain.network_id;
    put(out, uint64_t(path.kind) << 2 | (network ? network_flag : 0) | (path.give_body_length ? 0 : no_body_length_flag));
    if (network) {
        put(out, n.bits);
        put_signed(out, n.link_a);
        put_signed(out, n.link_b);
        put(out, n.forward_value);
        put(out, n.backward_value);
        put(out, n.network_id);
    }
    put(out, path.entries.size());
    for (const Path_entry& entry : path.entries) pack_entry(entry, out);
    put(out, path.parts.size());
    for (const Part_spec& part : path.parts) {
        put(out, part.kind);
        put(out, part.points.size());
        // The first point is a delta from (0, 0); points (100,50), (103,48) write deltas 100, 50,
        // 3, -2, which zig-zag to 200, 100, 6, 3.
        int64_t x = 0, y = 0;
        for (const Map_point& p : part.points) {
            // p.x converts to int64 here, so the difference of two int32 values cannot overflow.
            put_signed(out, p.x - x);
            put_signed(out, p.y - y);
            x = p.x;
            y = p.y;
        }
    }
}

// The head must be followed by exactly path_count packed paths, since unpack_lists reads that many
// before the next head.
void pack_list_head(uint32_t layer, uint32_t path_count, std::string& out) {
    put(out, layer);
    put(out, path_count);
}

std::vector<Layer_list_spec> unpack_lists(const std::string& packed) {
    std::vector<Layer_list_spec> lists;
    Reader in(packed);
    // An empty string gives no lists.
    while (!in.done()) {
        Layer_list_spec& list = lists.emplace_back();
        list.layer = in.get32();
        const size_t paths = in.get_count();
        list.paths.reserve(paths);
        for (size_t i = 0; i < paths; ++i) list.paths.push_back(unpack_path(in));
    }
    return lists;
}

const Block_spec& unpacked_block(const Block_spec& block, Block_spec& scratch) {
    // Empty packed_lists marks a block that holds plain lists.
    if (block.packed_lists.empty()) return block;
    // Only rect, precision and network_id_base are copied alongside the unpacked lists. The result
    // refers to scratch, so it lasts only until scratch changes or is reused by the next call.
    scratch.rect = block.rect;
    scratch.precision = block.precision;
    scratch.network_id_base = block.network_id_base;
    scratch.lists = unpack_lists(block.packed_lists);
    return scratch;
}

}  // namespace mapbuild
