/*
 * Fills a Map_path from one stored path record. Map_path::read sets up a page source and a record
 * reader for the id's record and hands them a builder, whose callbacks the reader calls: begin
 * first, then entries, parts and points, and end last. Each entry sets a bit in valid_fields, so
 * callers can tell which parts the record carried. The segment type also measures a segment's
 * length and tests by winding number whether a point lies inside a ring.
 */
#include "navcore/store2/map_path.h"

#include "navcore/assert.h"
#include "navcore/store2/obj_id_translator.h"
#include "navcore/store2/obj_page_source.h"
#include "navcore/store2/path_record_reader.h"

namespace navcore {
namespace {

class Map_path_builder final : public Path_record_consumer {
public:
    Map_path_builder(Map_path& path, const Obj_id_translator& translator, uint32_t db_slot)
        : path_(path), translator_(translator), db_slot_(db_slot) {}

    // Resets the per-record fields so a reused Map_path keeps no parts, names or box from an
    // earlier record; returning true lets the read go on.
    bool begin(const Path_record_header& header) override {
        path_.kind = header.kind;
        path_.parts.clear();
        path_.parts.reserve(header.parts_to_reserve);
        path_.box = Map_rect::empty_box();
        path_.names.clear();
        path_.names.reserve(header.entries_to_reserve);
        path_.router_counters = {0, 0};
        path_.part_count = header.part_count;
        return true;
    }

    void network_attributes(const Path_network_attributes& net) override {
        using N = Path_network_attributes;
        path_.network_attributes = {N::field(net.bits, 21, 13), N::field(net.bits, 12, 5), N::field(net.bits, 17, 4),
                                    N::field(net.bits, 8, 4),   N::field(net.bits, 0, 4),  N::field(net.bits, 4, 4)};
        path_.link_a = net.link_a;
        path_.link_b = net.link_b;
        path_.router_marks = {-1, -1};
        path_.forward_value = net.forward_value;
        path_.backward_value = net.backward_value;
        path_.network_id = net.network_id;
    }

    void bbox_entry(const Path_entry_ref&, const Map_rect& box) override {
        path_.box = box;
        path_.valid_fields |= Map_path::field_bbox;
    }

    void name_entry(const Path_entry_ref&, const Path_name_entry& entry) override {
        Map_name name;
        name.kind = entry.kind;
        name.value = entry.b;
        name.language = global(o_language, entry.language);
        // Name class 0 means none; any other class is stored one higher than its number, so a
        // stored 3 becomes nameclass 2 of this slot.
        name.name_class = entry.name_class == 0 ? invalid_obj_id : global(o_nameclass, entry.name_class - 1);
        name.text = entry.text;
        path_.names.push_back(std::move(name));
        path_.valid_fields |= Map_path::field_names;
    }

    void hier_link_entry(const Path_entry_ref&, const Path_hier_link_entry& link) override {
        // Bit 0 of flags makes this the first link and bit 1 the second, and both may be set; the
        // bits from 2 up give the level, so flags 13 (binary 1101) sets only the first link, at
        // level 3.
        if (link.flags & 1) {
            path_.first_hier_link = link.hier_obj;
            path_.first_hier_level = link.flags >> 2;
        }
        if (link.flags & 2) {
            path_.second_hier_link = link.hier_obj;
            path_.second_hier_level = link.flags >> 2;
        }
        for (uint32_t tag : link.tags) path_.tags.insert(global(o_tag, tag));
        path_.valid_fields |= Map_path::field_hier_links;
    }

    void value_pair_entry(const Path_entry_ref&, int32_t a, int32_t b) override {
        path_.value_pair[0] = a;
        path_.value_pair[1] = b;
        path_.valid_fields |= Map_path::field_value_pair;
    }

    void begin_part(obj_id segment_id, uint32_t kind, uint32_t point_count, uint32_t points_to_reserve) override {
        Map_path_segment& part = path_.parts.emplace_back();
        part.kind = kind;
        part.points.reserve(points_to_reserve);
        path_.last_part_index = uint16_t(obj_item_index(segment_id));
        path_.last_part_point_count = point_count;
        path_.valid_fields |= Map_path::field_geometry;
    }

    void point(int32_t x, int32_t y, uint32_t index) override {
        path_.parts.back().points.push_back({x, y});
        // The box grows from the points only when no bbox entry came first; end() then marks the
        // box valid either way.
        if (!(path_.valid_fields & Map_path::field_bbox)) path_.box.widen(x, y);
        if (path_.last_part_index == 0 && index == 0) path_.first_point = {x, y};
        // Only paths of more than one part get a last point. It is set at each point whose index
        // is the latest segment's point count minus one, so after the final segment it holds that
        // segment's end.
        if (path_.part_count > 1 && index + 1 == path_.last_part_point_count) {
            path_.last_point = {x, y};
            path_.valid_fields |= Map_path::field_last_point;
        }
    }

    void end() override { path_.valid_fields |= Map_path::field_bbox; }

private:
    obj_id global(Obj_type type, uint32_t number) const {
        return translator_.to_global(make_integral_obj_id(type, db_slot_, number));
    }

    Map_path& path_;
    const Obj_id_translator& translator_;
    uint32_t db_slot_;
};

}  // namespace

bool Map_path::read(const Map_obj_context& context, obj_id id, Map_path& path) {
    path.id = id;
    Obj_page_source source(*context.pager, id, Record_window::map_block);
    Path_record_reader reader(source);
    Map_path_builder builder(path, *context.translator, obj_db_slot(id));
    return reader.read_record(builder, obj_item_index(id));
}

size_t Map_path::size_estimate() const {
    // A rough memory size: a fixed 216, 4 per name, and each segment's point bytes plus 20, so one
    // name and one segment of 10 points gives 216 + 4 + 10 * sizeof(Map_point) + 20.
    size_t size = 216 + 4 * names.size();
    for (const Map_path_segment& part : parts) size += part.points.size() * sizeof(Map_point) + 20;
    return size;
}

double Map_path_segment::length() const {
    // Needs at least two points; the length is the sum of map_point_distance over each consecutive
    // pair.
    NAVCORE_ASSERT(point_count() > 1);
    double metres = 0;
    for (size_t i = 1; i < points.size(); ++i)
        metres += map_point_distance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    return metres;
}

bool Map_path_segment::ring_contains(Map_point p) const {
    if (kind != segment_kind_outer_ring && kind != segment_kind_inner_ring) return false;
    size_t n = points.size();
    if (n < 3 || points.front() == points.back()) return false;
    int winding = 0;
    // The edge from the last point back to the first comes from the modulo, so the ring is closed
    // here rather than by a repeated point.
    for (size_t i = 0; i < n; ++i) {
        const Map_point& a = points[i];
        const Map_point& b = points[(i + 1) % n];
        // > 0: p lies left of the edge a -> b. Differences take 33 bits, so
        // their products need more than 64.
        __int128 cross = __int128(int64_t(b.x) - a.x) * (int64_t(p.y) - a.y) -
                         __int128(int64_t(p.x) - a.x) * (int64_t(b.y) - a.y);
        // Half-open y ranges count a vertex at p's height only once. An upward edge with p on its
        // left adds 1, and a downward edge with p on its right subtracts 1. For the square
        // (0,0),(10,0),(10,10),(0,10) and p (5,5), edge (10,0)->(10,10) has cross 50 and adds 1.
        // Edge (0,10)->(0,0) also has cross 50 and leaves winding at 1, so p is inside.
        if (a.y <= p.y && p.y < b.y) {
            if (cross > 0) ++winding;
        } else if (b.y <= p.y && p.y < a.y) {
            if (cross < 0) --winding;
        }
    }
    return winding != 0;
}

}  // namespace navcore
