/*
 * Builds two map databases from seeded random specs, opens and registers both in one
 * Dataset_fixture, and keeps each build result and its slot under the same index. The constructor
 * draws both specs from one generator in turn, so the second database depends on every draw made
 * for the first. spec scatters points, lines and areas over a grid of blocks around origin and
 * sets far_east while it builds the second database. path_ids then rebuilds the reader's id of
 * every written path from the slot and the path's written place.
 */
#pragma once
// A seeded random map of two databases: points, lines and areas (some with
// holes) on a grid of blocks, about half of them filed under hierarchy
// objects through first, second or equal links, tags on some links, and
// one far path 1,500 km east of the others in the second database.
#include <cmath>
#include <random>
#include <vector>

#include "dataset/dataset_fixture.h"
#include "mapbuild/complete_db.h"
#include "navcore/store2/obj_id.h"

namespace navtest {

struct Nn_map {
    Dataset_fixture f;
    std::vector<mapbuild::Built_database> built;
    // Dataset slot of each database, in the same order as built; path_ids pairs the two by index.
    std::vector<uint32_t> slots;
    navcore::Map_point origin = navcore::geo_to_map_point(37.6 * M_PI / 180, 55.75 * M_PI / 180);
    int32_t cell = 4000;  // map units per block side (about 140 m here)
    // Stays 0 until spec builds the second database, which sets it to the x of the far path.
    int32_t far_east = 0;

    // Every path of both databases as the reader names it.
    std::vector<navcore::obj_id> path_ids() const {
        // Ids follow the written order (database, block, list, path), not distance; tests sort
        // them themselves.
        std::vector<navcore::obj_id> ids;
        for (size_t i = 0; i < built.size(); ++i)
            for (const auto& block : built[i].written.paths)
                for (const auto& list : block)
                    for (const auto& path : list)
                        ids.push_back(navcore::make_record_obj_id(
                            navcore::o_path, navcore::make_page_id(slots[i], path.place.page_index),
                            path.place.page_offset, path.place.item_index));
        return ids;
    }

    // With the defaults each database holds 2500 grid paths, and the second adds the far path, so
    // path_ids yields 2 * 2500 + 1 = 5001 ids.
    explicit Nn_map(int paths_per_db = 2500, uint32_t seed = 29) {
        std::mt19937 rng(seed);
        // Both specs take draws from the same rng, so changing paths_per_db or the first
        // database's spec also changes the second database.
        for (int db = 0; db < 2; ++db) built.push_back(mapbuild::build_database(spec(db, paths_per_db, rng)));
        for (size_t i = 0; i < built.size(); ++i) {
            // Each image is opened as its own file, nn0.ndb then nn1.ndb, and registered under the
            // slot that open returns.
            slots.push_back(f.open("nn" + std::to_string(i) + ".ndb", built[i].image));
            f.dataset->register_db(slots.back());
        }
    }

private:
    // 12 * 12 = 144 blocks, each cell map units on a side.
    static constexpr int grid = 12;  // blocks per side

    mapbuild::Database_spec spec(int db, int paths, std::mt19937& rng) {
        using namespace mapbuild;
        Database_spec spec;
        spec.metadata_json = db == 0 ? R"({"props":{"map-id":"nn-a"}})" : R"({"props":{"map-id":"nn-b"}})";
        Vocabulary& v = spec.vocabulary;
        v.languages.push_back({0, "en_US"});
        // The second database numbers the same layers and tags differently.
        std::vector<std::string> layer_names = {"road", "building", "poi"};
        if (db == 1) std::swap(layer_names[0], layer_names[2]);
        // Layers are found by name through layer_index, so the swap moves "road" to index 0 in the
        // first database and to 2 in the second. The middle value is 2 only for the first
        // database's layer 0.
        for (uint32_t i = 0; i < layer_names.size(); ++i) v.layers.push_back({i, i == 0 && db == 0 ? 2u : 1u, layer_names[i]});
        std::vector<std::string> tag_names = {"shop", "cafe"};
        if (db == 1) std::swap(tag_names[0], tag_names[1]);
        for (uint32_t i = 0; i < tag_names.size(); ++i)
            v.tags.push_back({i, 0, tag_names[i], {}, {}, {layer_index(layer_names, "poi")}});

        const int objects = 300;
        // All 300 objects share origin as their point and a 10-unit box, and each has a name that
        // starts with "object".
        spec.content.hier_objs.resize(objects);
        for (int i = 0; i < objects; ++i) {
            Hier_obj_spec& o = spec.content.hier_objs[i];
            o.reference_point = origin;
            o.box = {origin.x, origin.y, origin.x + 10, origin.y + 10};
            o.names.push_back({0, 0, 0, no_number, "object " + std::to_string(db) + "/" + std::to_string(i)});
        }
        // Returns base plus an offset in [0, span); span must be positive. For areas, cell - w is
        // always at least 4000 - 1549.
        auto coordinate = [&](int32_t base, int span) { return base + int32_t(rng() % uint32_t(span)); };
        std::vector<std::vector<std::vector<Path_spec>>> cells(grid * grid,
                                                               std::vector<std::vector<Path_spec>>(3));
        std::vector<Map_rect> boxes(grid * grid, Map_rect::empty_box());
        for (int n = 0; n < paths; ++n) {
            // Block c sits in column c % grid and row c / grid, shifted half the grid back. For
            // example, c = 0 starts at origin - 24000 on both axes and c = 143 starts at origin +
            // 20000, so the grid spans origin ± 24000.
            int c = int(rng() % (grid * grid));
            int32_t x0 = origin.x + (c % grid - grid / 2) * cell, y0 = origin.y + (c / grid - grid / 2) * cell;
            Path_spec p;
            uint32_t shape = rng() % 3;
            if (shape == 0) {
                p.kind = 3;
                p.parts.push_back({0, {{coordinate(x0, cell), coordinate(y0, cell)}}});
            } else if (shape == 1) {
                Part_spec line{2, {}};
                int count = 2 + int(rng() % 4);
                for (int k = 0; k < count; ++k) line.points.push_back({coordinate(x0, cell), coordinate(y0, cell)});
                p.parts.push_back(line);
            } else {
                // Width and height fall in [50, 1549], and the corner is drawn within cell - w, so
                // the rectangle stays inside its block.
                int32_t w = 50 + int32_t(rng() % 1500), h = 50 + int32_t(rng() % 1500);
                int32_t ax = coordinate(x0, cell - w), ay = coordinate(y0, cell - h);
                p.parts.push_back({3, {{ax, ay}, {ax + w, ay}, {ax + w, ay + h}, {ax, ay + h}}});
                // One area in four gets a second part of kind 1: a triangle from a quarter to half
                // of the rectangle.
                if (rng() % 4 == 0)
                    p.parts.push_back({1, {{ax + w / 4, ay + h / 4}, {ax + w / 2, ay + h / 4}, {ax + w / 2, ay + h / 2}}});
            }
            uint32_t link = rng() % 8;
            // a, b and the tag draw are taken whether or not the link value uses them. Link 1 adds
            // a first link, 2 adds first and second links (b may equal a), 3 adds kind 3, and 4
            // adds only a second link. Link 5 gives a tags-only entry when a tag was drawn. 0, 6
            // and 7 add nothing.
            int a = int(rng() % objects), b = int(rng() % objects);
            std::vector<uint32_t> tags;
            if (rng() % 3 == 0) tags.push_back(rng() % 2);
            if (link == 1 || link == 2) p.entries.push_back(Hier_link_entry{1, 0, a, tags});
            if (link == 2) p.entries.push_back(Hier_link_entry{2, 0, b, {}});
            if (link == 3) p.entries.push_back(Hier_link_entry{3, 0, a, tags});
            if (link == 4) p.entries.push_back(Hier_link_entry{2, 0, b, tags});
            if (link == 5 && !tags.empty()) p.entries.push_back(Hier_link_entry{0, 0, -1, tags});  // tags only
            // Points go to "poi", lines to "road" and areas to "building", each by name, so the
            // index differs between the two databases.
            uint32_t layer = shape == 0 ? layer_index(layer_names, "poi")
                                        : shape == 1 ? layer_index(layer_names, "road") : layer_index(layer_names, "building");
            for (const Part_spec& part : p.parts)
                for (const Map_point& pt : part.points) boxes[c].widen(pt.x, pt.y);
            cells[c][layer].push_back(std::move(p));
        }
        // Only blocks with at least one path are written. Their lists go in ascending layer order
        // and skip empty layers, and each rect is the box widened over that block's points.
        for (int c = 0; c < grid * grid; ++c) {
            Block_spec block;
            block.rect = boxes[c];
            for (uint32_t layer = 0; layer < 3; ++layer)
                if (!cells[c][layer].empty()) block.lists.push_back({layer, std::move(cells[c][layer])});
            if (!block.lists.empty()) spec.content.blocks.push_back(std::move(block));
        }
        if (db == 1) {
            // About 1,500 km east at this latitude.
            far_east = origin.x + int32_t(1500000.0 / navcore::map_point_distance(origin.x, origin.y, origin.x + 1, origin.y));
            Block_spec block;
            // The far path gets its own block after the grid blocks: one 100-unit diagonal line on
            // "road" with no link entries.
            block.rect = {far_east, origin.y, far_east + 100, origin.y + 100};
            Path_spec p;
            p.parts.push_back({2, {{far_east, origin.y}, {far_east + 100, origin.y + 100}}});
            block.lists.push_back({layer_index(layer_names, "road"), {p}});
            spec.content.blocks.push_back(std::move(block));
        }
        return spec;
    }

    // Returns the position of name in names, or 0 when the name is absent.
    static uint32_t layer_index(const std::vector<std::string>& names, const std::string& name) {
        for (uint32_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return i;
        return 0;
    }
};

}  // namespace navtest
