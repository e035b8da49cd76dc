/*
 * Opens a map database image from memory through the pager and checks a decoded path against the
 * writer's model of it. Opened_map copies the image bytes into a shared string, hands them to an
 * in-memory file factory, opens the file in the pager and builds Map_objects on that pager. Its
 * helpers turn the writer's page places and numbers into engine ids, each carrying the slot the
 * pager returned. expect_path rebuilds every field a reader should produce from the writer's
 * decoded Path_spec entries and parts, including which valid_fields bits must be set, and compares
 * them with the Map_path read back.
 */
#pragma once
// A map database built by the map writer and opened through the pager from
// memory, and the expected engine objects derived from the writer's model.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "mapbuild/db_image.h"
#include "mapbuild/map_writer.h"
#include "mapbuild/memory_file.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/path_record_reader.h"
#include "navcore/store2/store_pager.h"

namespace navtest {

struct Opened_map {
    // Declared first, so it is built before the pager whose file factory shares it; members are
    // destroyed in reverse order.
    std::shared_ptr<std::string> bytes;
    std::unique_ptr<navcore::Store2_pager> pager;
    uint32_t slot = 0;
    // Constructed from *pager and declared last, so it is destroyed before the pager.
    std::unique_ptr<navcore::Map_objects> objects;

    explicit Opened_map(const mapbuild::Db_image& image)
        : bytes(std::make_shared<std::string>(image.bytes())),
          pager(std::make_unique<navcore::Store2_pager>(
              navcore::Store2_pager::Options{mapbuild::memory_file_factory(bytes), nullptr})) {
        // Every page id and numbered id below is built from this slot, so the id helpers are
        // usable only after this open.
        slot = pager->open("map.ndb", false);
        objects = std::make_unique<navcore::Map_objects>(*pager);
    }

    navcore::Page_id page(uint32_t index) const { return navcore::make_page_id(slot, index); }
    // A path id is made of its page, the record's byte offset and the item index; a hierarchy id
    // has no item index.
    navcore::obj_id path_id(const mapbuild::Written_place& p) const {
        return navcore::make_path_obj_id(page(p.page_index), p.page_offset, p.item_index);
    }
    navcore::obj_id hier_id(const mapbuild::Written_place& p) const {
        return navcore::make_hier_obj_id(page(p.page_index), p.page_offset);
    }
    // Ids for numbered objects such as languages, name classes and tags, all in this map's slot.
    navcore::obj_id number(navcore::Obj_type type, uint32_t value) const {
        return navcore::make_integral_obj_id(type, slot, value);
    }
};

// The path as the writer says a reader must see it.
inline void expect_path(const Opened_map& map, const mapbuild::Written_map& written, const navcore::Map_path& path,
                        const mapbuild::Written_path& expected, const std::string& where) {
    using namespace navcore;
    SCOPED_TRACE(where);
    ASSERT_TRUE(expected.decoded) << "the map was written without its decoded paths";
    const mapbuild::Path_spec& spec = *expected.decoded;
    EXPECT_EQ(path.id, map.path_id(expected.place));
    EXPECT_EQ(path.kind, spec.kind);
    // Every path is expected to have a box and geometry; the other bits are added only when an
    // entry of that kind occurs.
    uint32_t fields = Map_path::field_bbox;
    Map_rect box = Map_rect::empty_box();
    bool explicit_box = false;
    std::vector<Map_name> names;
    std::set<obj_id> tags;
    obj_id first_link = 0, second_link = 0;
    uint32_t first_level = 0, second_level = 0;
    int32_t pair[2] = {0, 0};
    // Entries are taken in order, so a later box entry or value pair overwrites an earlier one,
    // while names and tags add up.
    for (const mapbuild::Path_entry& entry : spec.entries) {
        if (auto* b = std::get_if<mapbuild::Bbox_entry>(&entry)) {
            box = b->box;
            explicit_box = true;
        } else if (auto* n = std::get_if<mapbuild::Name_spec>(&entry)) {
            fields |= Map_path::field_names;
            // A path name is expected with 0 in its second field and the writer's value in the
            // third; hierarchy names use the opposite layout.
            names.push_back({n->kind, 0, n->value, map.number(o_language, n->language),
                             map.number(o_nameclass, n->name_class), String(n->text.c_str())});
        } else if (auto* l = std::get_if<mapbuild::Hier_link_entry>(&entry)) {
            fields |= Map_path::field_hier_links;
            // A negative hier_obj is a link with no target, expected as id 0.
            obj_id target = l->hier_obj < 0 ? 0 : map.hier_id(written.hier_objs[size_t(l->hier_obj)]);
            // roles is a bit set: bit 1 fills the first link, bit 2 the second, and a link with
            // both fills both with the same target and level.
            if (l->roles & 1) first_link = target, first_level = l->level;
            if (l->roles & 2) second_link = target, second_level = l->level;
            // Tags from all link entries merge into one set, so a repeated tag counts once.
            for (uint32_t t : l->tags) tags.insert(map.number(o_tag, t));
        } else if (auto* v = std::get_if<mapbuild::Value_pair_entry>(&entry)) {
            fields |= Map_path::field_value_pair;
            pair[0] = v->a;
            pair[1] = v->b;
        }
    }
    fields |= Map_path::field_geometry;
    ASSERT_EQ(path.parts.size(), spec.parts.size());
    for (size_t j = 0; j < spec.parts.size(); ++j) {
        EXPECT_EQ(path.parts[j].kind, spec.parts[j].kind) << "part " << j;
        EXPECT_EQ(path.parts[j].points, spec.parts[j].points) << "part " << j;
        // Without a box entry, the expected box is the empty box widened by every point of every
        // part.
        if (!explicit_box)
            for (const Map_point& p : spec.parts[j].points) box.widen(p.x, p.y);
    }
    // last_point is expected only on paths with more than one part; for a single part its bit must
    // stay clear.
    if (spec.parts.size() > 1) {
        fields |= Map_path::field_last_point;
        EXPECT_EQ(path.last_point, spec.parts.back().points.back());
    }
    // first_point is compared whenever the first part has points, and it has no valid_fields bit
    // of its own.
    if (!spec.parts[0].points.empty()) {
        EXPECT_EQ(path.first_point, spec.parts[0].points[0]);
    }
    EXPECT_EQ(path.valid_fields, fields);
    EXPECT_EQ(path.box, box);
    EXPECT_EQ(path.names, names);
    EXPECT_EQ(path.tags, tags);
    EXPECT_EQ(path.first_hier_link, first_link);
    EXPECT_EQ(path.second_hier_link, second_link);
    EXPECT_EQ(path.first_hier_level, first_level);
    EXPECT_EQ(path.second_hier_level, second_level);
    EXPECT_EQ(path.value_pair[0], pair[0]);
    EXPECT_EQ(path.value_pair[1], pair[1]);
    if (spec.kind == path_kind_network) {
        const mapbuild::Network_spec& n = spec.network;
        EXPECT_EQ(path.link_a, n.link_a);
        EXPECT_EQ(path.link_b, n.link_b);
        EXPECT_EQ(path.forward_value, n.forward_value);
        EXPECT_EQ(path.backward_value, n.backward_value);
        EXPECT_EQ(path.network_id, n.network_id);
        // Takes width bits starting at shift. With bits = (1 << 21) | 3, f(21, 13) is 1 and f(0,
        // 4) is 3, so attrs becomes {1, 0, 0, 0, 3, 0}.
        auto f = [&](int shift, int width) { return uint32_t(n.bits >> shift & ((1u << width) - 1)); };
        // The expected order is not bit order: bits 21–33 come first, then 12–16, 17–20, 8–11, 0–3
        // and 4–7.
        std::array<uint32_t, 6> attrs = {f(21, 13), f(12, 5), f(17, 4), f(8, 4), f(0, 4), f(4, 4)};
        EXPECT_EQ(path.network_attributes, attrs);
    }
    // The coarse box holds everything drawn.
    EXPECT_TRUE(expected.coarse_box.contains(path.box) || path.box.empty());
}

}  // namespace navtest
