/*
 * Decodes one hierarchy object record into a Map_hier_obj and works out an item's bounding box
 * from its paths. Map_hier_obj::read sets the id and runs a Hier_obj_reader. That reader pulls
 * from the record's page source through a Packed_reader in a fixed order: a presence varint, seven
 * counts, a reference point and four box offsets, then parents, paths, names, tags and items. Any
 * failed read returns false at once and leaves the object partly filled. Map_hier_obj_item::bbox
 * joins the boxes of its paths and falls back to its owning object's box.
 */
#include "navcore/store2/map_hier_obj.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "navcore/assert.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/obj_id_translator.h"
#include "navcore/store2/obj_page_source.h"
#include "navcore/store2/packed_reader.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Adds in unsigned arithmetic so that offsets read from the file wrap instead of overflowing;
// INT32_MAX + 1 gives INT32_MIN.
int32_t add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// Counts come from the file: reserve no more than the bytes at hand can
// hold, at `min_bytes` each.
size_t reservable(const Packed_reader& r, uint32_t count, size_t min_bytes) {
    // With count 1000, 30 bytes left and min_bytes 6, this gives min(1000, 30/6 + 1) = 6.
    return std::min<size_t>(count, r.chunk_remaining() / min_bytes + 1);
}

// Each instance decodes a single record, and read must be called only once, because the reader's
// position moves forward as it reads.
class Hier_obj_reader {
public:
    Hier_obj_reader(const Map_obj_context& context, obj_id id, Map_hier_obj& object)
        : source_(*context.pager, id, Record_window::hierarchy),
          reader_(&source_),
          translator_(*context.translator),
          id_(id),
          object_(object) {}

    bool read();

private:
    // Turns a number that is local to this record's database into a global id, using the db slot
    // of the record being read.
    obj_id global(Obj_type type, uint32_t number) const {
        return translator_.to_global(make_integral_obj_id(type, obj_db_slot(id_), number));
    }
    bool read_name();
    bool read_item(uint32_t index);

    Obj_page_source source_;
    // Declared after source_, so source_ is already built when reader_ takes its address.
    Packed_reader reader_;
    const Obj_id_translator& translator_;
    obj_id id_;
    Map_hier_obj& object_;
};

bool Hier_obj_reader::read() {
    Packed_reader& r = reader_;
    uint32_t present;
    if (!r.read_varint(present)) return false;
    // A zero marks an empty record: read succeeds, and only the id set by Map_hier_obj::read is
    // filled.
    if (present == 0) return true;
    uint32_t value, parent_count, path_count, name_count, tag_count, spare_count, item_count;
    if (!r.read_varint(value) || !r.read_varint(parent_count) || !r.read_varint(path_count) ||
        !r.read_varint(name_count) || !r.read_varint(tag_count) || !r.read_varint(spare_count) ||
        !r.read_varint(item_count))
        return false;
    int32_t x0, y0, a, b, c, d;
    if (!r.read_svarint(x0) || !r.read_svarint(y0) || !r.read_svarint(a) || !r.read_svarint(b) ||
        !r.read_svarint(c) || !r.read_svarint(d))
        return false;
    // Both corners are offsets from the reference point and may come in either order. With x0=100,
    // a=-5 and c=20, x1 is 95 and x2 is 120, so the box spans 95..120.
    int32_t x1 = add32(x0, a), y1 = add32(y0, b), x2 = add32(x0, c), y2 = add32(y0, d);
    object_.value = value;
    object_.box = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    object_.reference_point = {x0, y0};
    object_.parents.reserve(reservable(r, parent_count, 6));
    object_.paths.reserve(reservable(r, path_count, 6));
    object_.names.reserve(reservable(r, name_count, 5));
    object_.tags.reserve(reservable(r, tag_count, 1));
    object_.items.reserve(reservable(r, item_count, 3));
    // A rough byte cost, worked out in 64 bits and clamped to 32 bits; read_name later adds each
    // name's text length. For 2 tags, 1 parent, 1 name and 3 paths it is 8+8+48+24+128 = 216.
    uint64_t estimate = 4ull * tag_count + 8ull * parent_count + 48ull * name_count + 8ull * path_count + 128;
    object_.size_estimate = uint32_t(std::min<uint64_t>(estimate, UINT32_MAX));

    for (uint32_t i = 0; i < parent_count; ++i) {
        obj_id parent;
        uint32_t link;
        if (!r.read_hier_obj_id(parent) || !r.read_varint(link)) return false;
        // Parents with a nonzero link are still read, so the reader stays aligned, but they are
        // not kept.
        if (link == 0) object_.parents.push_back(parent);
    }
    for (uint32_t i = 0; i < path_count; ++i) {
        obj_id path;
        if (!r.read_path_obj_id(path)) return false;
        object_.paths.push_back(path);
    }
    for (uint32_t i = 0; i < name_count; ++i)
        if (!read_name()) return false;
    for (uint32_t i = 0; i < tag_count; ++i) {
        uint32_t tag;
        if (!r.read_varint(tag)) return false;
        object_.tags.push_back(tag);
    }
    for (uint32_t i = 0; i < item_count; ++i)
        if (!read_item(i)) return false;
    return true;
}

bool Hier_obj_reader::read_name() {
    Packed_reader& r = reader_;
    Map_name name;
    uint32_t language, name_class, length;
    if (!r.read_varint(name.kind)) return false;
    // Only kind 1 carries an extra value.
    if (name.kind == 1 && !r.read_varint(name.kind_value)) return false;
    if (!r.read_varint(language) || !r.read_varint(name_class) || !r.read_varint(length) ||
        !r.read_bocu1_text(length, name.text))
        return false;
    name.language = global(o_language, language);
    name.name_class = global(o_nameclass, name_class);
    object_.size_estimate += uint32_t(name.text.size());
    object_.names.push_back(std::move(name));
    return true;
}

bool Hier_obj_reader::read_item(uint32_t index) {
    Packed_reader& r = reader_;
    uint32_t t;
    if (!r.read_varint(t)) return false;
    // The low two bits of t give the interpolation, and t>>2 gives the flags. When interpolation
    // is 0, t>>4 is the name's length. For t=41, interpolation is 1, flags is 10 and flag is 1.
    uint32_t interpolation = t & 3;
    uint32_t flags = t >> 2;
    Map_hier_obj_item item;
    Item_ref place = obj_id_to_item_ref(id_);
    // The id encodes the owning record's page, its offset and this index; bbox recovers the owner
    // from it through hier_obj_of_item.
    item.id = make_record_obj_id(o_hier_obj_item, place.page, place.page_offset, index);
    item.flag = uint8_t(t >> 3 & 1);
    uint32_t language = 0, first_number = 0;
    if (interpolation == 0) {
        if (!r.read_varint(language) || !r.read_bocu1_text(t >> 4, item.name)) return false;
    } else if (!r.read_varint(first_number)) {
        return false;
    }
    if (flags & hier_obj_item_flags_interpolated) {
        // Position values end the record; no item is built from it, but its
        // place in the vector is kept so that item indexes stay record
        // indexes.
        uint32_t start, step;
        // A step value follows only when interpolation is nonzero.
        if (!r.read_varint(start) || (interpolation != 0 && !r.read_varint(step))) return false;
        Map_hier_obj_item placeholder;
        placeholder.id = item.id;
        placeholder.flag = item.flag;
        object_.items.push_back(std::move(placeholder));
        return true;
    }
    uint32_t path_id_count;
    if (!r.read_varint(path_id_count)) return false;
    item.paths.reserve(reservable(r, path_id_count, 6));
    for (uint32_t i = 0; i < path_id_count; ++i) {
        obj_id path;
        if (!r.read_path_obj_id(path)) return false;
        item.paths.push_back(path);
    }
    if (interpolation != 0) {
        NAVCORE_ASSERT(path_id_count == 0);
        NAVCORE_ASSERT(flags & hier_obj_item_flags_interpolated);
    }
    // The file stores language plus one, and both 0 and 0xFFFFFFFF mean none; a stored 3 maps to
    // local language 2.
    if (language != 0 && language != 0xFFFFFFFF) item.language = global(o_language, language - 1);
    object_.items.push_back(std::move(item));
    return true;
}

// The geo box is in radians and is logged in degrees; a null id_text selects the shorter format.
void log_box(const char* format_prefix, const char* id_text, const Map_rect& box) {
    Geo_bbox geo = map_rect_to_geo_bbox(box.min_x, box.min_y, box.max_x, box.max_y);
    constexpr double deg = 180.0 / M_PI;
    if (id_text)
        platform::log_printf("%s path %s, bbox (%lf %lf %lf %lf)", format_prefix, id_text, geo.min_lon * deg,
                             geo.min_lat * deg, geo.max_lon * deg, geo.max_lat * deg);
    else
        platform::log_printf("%s (%lf %lf %lf %lf)", format_prefix, geo.min_lon * deg, geo.min_lat * deg,
                             geo.max_lon * deg, geo.max_lat * deg);
}

}  // namespace

// The id is set before decoding, so it survives a failed read.
bool Map_hier_obj::read(const Map_obj_context& context, obj_id id, Map_hier_obj& object) {
    object.id = id;
    return Hier_obj_reader(context, id, object).read();
}

Map_rect Map_hier_obj_item::bbox(Map_objects& objects) const {
    Map_rect box;
    bool found = false;
    for (obj_id path_id : paths) {
        if (path_id == invalid_obj_id) continue;
        const Map_path& path = objects.get_path(path_id);
        NAVCORE_ASSERT(path.valid_fields & Map_path::field_bbox);
        char id_text[24];
        // Sixteen hex digits and the terminator fit in the 24-byte buffer.
        std::snprintf(id_text, sizeof id_text, "%016" PRIx64, path_id);
        log_box("Map_hier_obj::bbox():", id_text, path.box);
        if (found)
            box.widen(path.box);
        else
            box = path.box;
        found = true;
    }
    // When no path id is valid, the item takes the box of the object that owns it.
    if (!found) {
        platform::log_printf("Map_hier_obj_item::bbox(): no valid path_ids; using parent bbox");
        box = objects.get_hier_obj(hier_obj_of_item(id)).box;
    }
    log_box("Map_hier_obj_item::bbox():", nullptr, box);
    return box;
}

}  // namespace navcore
