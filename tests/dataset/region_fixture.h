/*
 * Builds three small databases for region lookups, opens them and registers each with one dataset
 * in the order regions, elsewhere, plain, so slots[0], slots[1] and slots[2] follow that order.
 * The regions database places five hierarchy objects at the origin, chains Region, District and
 * Village each to the one before, and gives every one of its five layers outlines of shrinking
 * half-width in a single block. The elsewhere database adds a second country ring with a
 * capitalised layer name, plus a road. The plain database holds only a building square.
 */
#pragma once
// Nested administrative rings around one point: village in district in
// region in country, all on one map-block page (so the cached country and
// region lists share it with the others), an unlinked region outline, a
// region border and an object without names; a second database holds
// another country around the same point and a road; a third holds no
// administrative layer.
#include "dataset/dataset_fixture.h"
#include "mapbuild/complete_db.h"

namespace navtest {

struct Region_map {
    Dataset_fixture f;
    std::vector<uint32_t> slots;
    navcore::Map_point origin = navcore::geo_to_map_point(0.6, 0.95);

    // A square of half-width h around c, with corners running from bottom-left through
    // bottom-right and top-right to top-left. For example, c = (0, 0) and h = 2 give (-2, -2), (2,
    // -2), (2, 2), (-2, 2).
    static std::vector<navcore::Map_point> ring(navcore::Map_point c, int32_t h) {
        return {{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}};
    }

    Region_map() {
        slots.push_back(open("regions.ndb", regions()));
        slots.push_back(open("elsewhere.ndb", elsewhere()));
        slots.push_back(open("plain.ndb", plain()));
        for (uint32_t slot : slots) f.dataset->register_db(slot);
    }

    // Builds the spec, opens its image under the given file name and returns the slot.
    // Registration happens afterwards in the constructor.
    uint32_t open(const std::string& name, const mapbuild::Database_spec& spec) {
        return f.open(name, mapbuild::build_database(spec).image);
    }

    mapbuild::Database_spec regions() const {
        using namespace mapbuild;
        Database_spec spec;
        spec.metadata_json = R"({"props":{"map-id":"regions"}})";
        spec.vocabulary.languages = {{0, "ru_RU"}, {1, "en_US"}};
        const char* layers[] = {"admin:country", "admin:region", "admin:district", "admin:village",
                                "admin:region border"};
        for (uint32_t i = 0; i < 5; ++i) spec.vocabulary.layers.push_back({i, 1, layers[i]});
        spec.vocabulary.tags.push_back({0, 0, "settlement", {}, {}, {3}});
        const char* names[] = {"Country", "Region", "District", "Village", ""};
        for (int i = 0; i < 5; ++i) {
            Hier_obj_spec o;
            o.reference_point = origin;
            o.box = {origin.x - 10, origin.y - 10, origin.x + 10, origin.y + 10};
            // Objects 1 to 3 each get the previous object as parent. Country (0) and the unnamed
            // object (4) get no parent.
            if (i > 0 && i < 4) o.parents.push_back({i - 1, 0});
            // The fifth name is empty, so that object gets no name at all.
            if (*names[i]) o.names.push_back({0, 0, 0, no_number, names[i]});
            // Only Village carries tag 0, "settlement".
            if (i == 3) o.tags.push_back(0);
            spec.content.hier_objs.push_back(o);
        }
        // A ring of kind 3 with half-width h. An object of -1 leaves the outline unlinked.
        auto outline = [&](int32_t h, int object) {
            Path_spec p;
            p.parts.push_back({3, ring(origin, h)});
            if (object >= 0) p.entries.push_back(Hier_link_entry{1, 0, object, {}});
            return p;
        };
        Block_spec block;
        block.rect = {origin.x - 400000, origin.y - 400000, origin.x + 400000, origin.y + 400000};
        // The country ring is 400000 units, the same as the block rectangle, so every outline fits
        // in this one block.
        block.lists.push_back({0, {outline(400000, 0)}});
        // The region has a 200000 ring linked to object 1 and a 150000 ring with no link.
        block.lists.push_back({1, {outline(200000, 1), outline(150000, -1)}});
        block.lists.push_back({2, {outline(50000, 2)}});
        // Village is 5000, and the nameless object 4 has a 6000 ring.
        block.lists.push_back({3, {outline(5000, 3), outline(6000, 4)}});
        // The region border layer repeats the 200000 ring linked to the region object.
        block.lists.push_back({4, {outline(200000, 1)}});
        spec.content.blocks.push_back(block);
        return spec;
    }

    mapbuild::Database_spec elsewhere() const {
        using namespace mapbuild;
        Database_spec spec;
        spec.metadata_json = R"({"props":{"map-id":"elsewhere"}})";
        spec.vocabulary.languages = {{0, "ru_RU"}};
        spec.vocabulary.layers = {{0, 2, "road"}, {1, 1, "ADMIN:COUNTRY"}};
        Hier_obj_spec o;
        o.reference_point = origin;
        o.box = {origin.x - 10, origin.y - 10, origin.x + 10, origin.y + 10};
        o.names.push_back({0, 0, 0, no_number, "Elsewhere"});
        spec.content.hier_objs.push_back(o);
        Block_spec block;
        block.rect = {origin.x - 300000, origin.y - 300000, origin.x + 300000, origin.y + 300000};
        Path_spec country;
        country.parts.push_back({3, ring(origin, 300000)});
        country.entries.push_back(Hier_link_entry{3, 0, 0, {}});
        Path_spec road;
        // A straight road 2000 units long, running east–west through the origin.
        road.parts.push_back({2, {{origin.x - 1000, origin.y}, {origin.x + 1000, origin.y}}});
        block.lists.push_back({0, {road}});
        block.lists.push_back({1, {country}});
        spec.content.blocks.push_back(block);
        return spec;
    }

    mapbuild::Database_spec plain() const {
        using namespace mapbuild;
        Database_spec spec;
        spec.metadata_json = R"({"props":{"map-id":"plain"}})";
        spec.vocabulary.layers = {{0, 1, "building"}};
        Block_spec block;
        // One building square of half-width 50, centred 50 units north-east of the origin, which
        // exactly fills the block rectangle.
        block.rect = {origin.x, origin.y, origin.x + 100, origin.y + 100};
        Path_spec p;
        p.parts.push_back({3, ring({origin.x + 50, origin.y + 50}, 50)});
        block.lists.push_back({0, {p}});
        spec.content.blocks.push_back(block);
        return spec;
    }
};

}  // namespace navtest
