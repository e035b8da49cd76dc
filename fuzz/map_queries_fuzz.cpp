// A damaged copy of a small valid map, opened and registered as the
// program opens a map, then every query the program runs on a map: the
// window query, nearest objects, name and address search, enclosing
// regions, and the names, addresses and paths of what they found. A damaged
// map may fail with an exception anywhere, never crash, read outside a
// buffer, loop or allocate without bound.
//
// Input: a flags byte, then, when bit 0 is set, a 24-bit little-endian
// length the file is truncated to; then patches of
//   place (u8), offset (u16 LE), length (u8), that many bytes.
// A place below 0x80 is a page (modulo the slots: 0 is the header) and the
// offset is in that page (modulo its size); from 0x80 on it is a record the
// writer placed (a hierarchy object or a path), and the offset lies within
// 256 bytes around it, so that most damage lands in records rather than in
// free space.
// Bit 1 gives every patched page a fresh checksum, as a file built wrong
// (rather than damaged in transit) would have; without it the pager's
// checksum check meets the damage first.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "mapbuild/complete_db.h"
#include "mapbuild/memory_file.h"
#include "mapbuild/scene.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/decoded_map_block.h"
#include "navcore/store2/enclosing_regions.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_address.h"
#include "navcore/store2/hier_manager.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/hier_query_result.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/nn_obj_cursor.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace {

using namespace navcore;

// Every table and index of a map: two languages, name classes, tags,
// streets with house numbers, a building, a point, a settlement and a
// region.
const char* const scene = R"({
  "origin": [37.6, 55.75],
  "databases": [{
    "map-id": "fuzz",
    "block-size": 500,
    "languages": ["ru_RU", "en_US"],
    "layers": [{"name": "road", "type": 2}, {"name": "admin:city"}, {"name": "building"},
               {"name": "poi"}, {"name": "admin:region"}],
    "name-classes": [{"name": "street", "texts": {"ru_RU": ["улица", "ул.", "", "", ""], "en_US": ["", "", "Street", "St.", ""]}}],
    "tags": [{"name": "city", "flags": 1, "display": {"ru_RU": "город", "en_US": "city"}, "texts": ["town"], "layers": ["admin:city"]},
             {"name": "street", "flags": 2, "display": {"ru_RU": "улица", "en_US": "street"}, "layers": ["road"]},
             {"name": "region", "display": {"ru_RU": "область", "en_US": "region"}, "layers": ["admin:region"]}],
    "features": [
      {"layer": "admin:region", "area": [[-1500, -1500], [1500, -1500], [1500, 1500], [-1500, 1500]],
       "names": {"ru_RU": "Центральная", "en_US": "Central"}, "tags": ["region"]},
      {"layer": "admin:city", "area": [[-800, -800], [800, -800], [800, 800], [-800, 800]],
       "names": {"ru_RU": "Городок", "en_US": "Gorodok"}, "tags": ["city"]},
      {"layer": "road", "line": [[-700, 0], [0, 10], [700, 0]], "names": {"ru_RU": "Ленина", "en_US": "Lenina"},
       "name-class": "street", "tags": ["street"], "houses": ["10", "12", "12a"]},
      {"layer": "road", "line": [[0, -700], [10, 0], [0, 700]], "names": {"ru_RU": "Мира", "en_US": "Mira"},
       "name-class": "street", "houses": ["1", "3"]},
      {"layer": "building", "area": [[50, 50], [90, 50], [90, 80], [50, 80]], "names": {"ru_RU": "Ратуша", "en_US": "Town hall"}},
      {"layer": "poi", "point": [70, 40], "names": {"ru_RU": "Аптека", "en_US": "Pharmacy"}}
    ]
  }]
})";

constexpr size_t max_patches = 64;

// What the queries found, so that start-up can make sure the undamaged map
// reaches every query.
struct Found {
    size_t objects = 0;
    size_t nearest = 0;
    size_t regions = 0;
    size_t names = 0;
    size_t houses = 0;
    size_t near_names = 0;
};
Found found;
constexpr size_t max_objects = 40;
constexpr int max_steps = 200;

// Scenes link no path to its object; the program's maps do, and the
// window query and the enclosing regions go through those links.
void link_paths_to_objects(mapbuild::Map_content& content) {
    for (size_t i = 0; i < content.hier_objs.size(); ++i)
        for (const mapbuild::Path_ref& ref : content.hier_objs[i].paths) {
            mapbuild::Path_spec& path = content.blocks.at(ref.block).lists.at(ref.list).paths.at(ref.path);
            bool linked = false;
            for (mapbuild::Path_entry& entry : path.entries)
                if (auto* link = std::get_if<mapbuild::Hier_link_entry>(&entry)) {
                    link->hier_obj = int(i);
                    linked = true;
                }
            if (!linked) path.entries.push_back(mapbuild::Hier_link_entry{1, 0, int(i), {}});
        }
}

struct Valid_map {
    std::string image;
    // Where the writer put the hierarchy objects: read even when the damage
    // cut the paths' links to them.
    std::vector<mapbuild::Written_place> hier_objs;
    std::vector<mapbuild::Written_place> records;  // hierarchy objects and paths
};

const Valid_map& valid_map() {
    static const Valid_map map = [] {
        mapbuild::Database_spec spec = mapbuild::read_scene(scene).at(0);
        link_paths_to_objects(spec.content);
        mapbuild::Built_database built = mapbuild::build_database(spec);
        std::vector<mapbuild::Written_place> records = built.written.hier_objs;
        for (const auto& block : built.written.paths)
            for (const auto& list : block)
                for (const mapbuild::Written_path& path : list) records.push_back(path.place);
        return Valid_map{built.image.bytes(), built.written.hier_objs, records};
    }();
    return map;
}

Db_header_fmt header_of(const std::string& image) {
    return Db_header_fmt::decode(reinterpret_cast<const uint8_t*>(image.data()));
}

// The damaged copy the input describes.
std::string damaged_image(const uint8_t* data, size_t size) {
    std::string image = valid_map().image;
    const Db_header_fmt header = header_of(image);
    const uint32_t page_size = header.page_size;
    const uint32_t slots = uint32_t((image.size() - header.header_size) / page_size) + 1;
    // Slot 0 is the header, slot n page n.
    auto slot_offset = [&](uint32_t slot) {
        return slot == 0 ? 0 : size_t(page_file_offset(header.header_size, page_size, slot));
    };
    auto slot_size = [&](uint32_t slot) { return slot == 0 ? header.header_size : page_size; };
    if (size == 0) return image;
    const uint8_t flags = data[0];
    size_t at = 1;
    size_t keep = image.size();
    if (flags & 1) {
        if (size < at + 3) return image;
        keep = std::min<size_t>(keep, data[at] | data[at + 1] << 8 | data[at + 2] << 16);
        at += 3;
    }
    std::set<uint32_t> patched;
    for (size_t n = 0; n < max_patches && at + 4 <= size; ++n) {
        const uint32_t place = data[at], word = uint32_t(data[at + 1] | data[at + 2] << 8);
        uint32_t page = place % slots, offset = 0;
        if (place < 0x80) {
            offset = word % slot_size(page);
        } else {
            const std::vector<mapbuild::Written_place>& records = valid_map().records;
            const mapbuild::Written_place& record = records[(place - 0x80) % records.size()];
            page = record.page_index;
            offset = uint32_t(std::clamp<int64_t>(int64_t(record.page_offset) + (word & 0xFF) - 64, 0, page_size - 1));
        }
        const size_t length = std::min<size_t>({data[at + 3], size - at - 4, slot_size(page) - offset});
        at += 4;
        std::memcpy(&image[slot_offset(page) + offset], data + at, length);
        at += length;
        if (page > 0) patched.insert(page);
    }
    if (flags & 2) {
        for (uint32_t page : patched) {
            auto* bytes = reinterpret_cast<uint8_t*>(&image[slot_offset(page)]);
            Store2_page view(bytes);
            if (view.tag() == 0 || view.logical_size() > page_size) continue;
            store_u32le(bytes, page_checksum(bytes, view.logical_size()));
        }
    }
    image.resize(keep);
    return image;
}

// A damaged map may fail any query with an error (engine checks that its
// content fails throw too).
template <typename Step>
void guarded(Step step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

std::set<obj_id> window_query(Global_dataset& dataset, uint32_t db) {
    std::set<obj_id> linked;
    const std::set<obj_id> layers =
        dataset.find_layers([](std::string_view, const Layer_record&) { return true; });
    Spatial_query sink(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    Path_query query(dataset, false, sink, {db}, layers);
    Map_block_cache blocks(dataset.pager(), dataset);
    std::set<Page_id> seen;
    auto process = [&](const uint8_t*, uint32_t, Page_id page, const Map_rect&, uint64_t, int32_t&) {
        if (!seen.insert(page).second) return true;
        guarded([&] {
            const Map_block& block = blocks.get_block_ptr(page);
            for (const Block_path_base* p = block.paths; p; p = p->next) {
                volatile auto layer = dataset.layer_name(make_layer_obj_id(p->layer_index(), 0)).size();
                (void)layer;
                p->names.for_each<Block_path_hier_link>([&](const Block_path_hier_link* link) {
                    if (link->hier_obj && linked.size() < max_objects) linked.insert(link->hier_obj);
                });
            }
            blocks.release_block_ptr(page);
        });
        return true;
    };
    for (int steps = 0; !query.done(); ++steps) {
        if (steps > 100000) std::abort();  // a window query that does not end
        query.step(process);
    }
    return linked;
}

// Names, parents, items, address and paths of each object; the reference
// points of those with paths come back for the point queries.
std::vector<Map_point> read_objects(Global_dataset& dataset, const std::set<obj_id>& linked,
                                    std::vector<std::string>& texts) {
    std::vector<Map_point> points;
    Map_objects& objects = dataset.objects();
    for (obj_id id : linked) {
        guarded([&] {
            const Map_hier_obj& o = objects.get_hier_obj(id);
            ++found.objects;
            if (!o.paths.empty()) points.push_back(o.reference_point);
            for (const Map_name& name : o.names) {
                const String full = dataset.formatted_name(name, name_full);
                if (texts.size() < 8) texts.emplace_back(full.data(), full.size());
            }
            if (!o.names.empty() && !o.items.empty() && texts.size() < 12) {
                const String full = dataset.formatted_name(o.names[0], name_full);
                const Map_hier_obj_item& house = o.items[o.items.size() / 2];
                texts.push_back(std::string(full.data(), full.size()) + " " +
                                std::string(house.name.data(), house.name.size()));
            }
            std::set<obj_id> chain;
            for (obj_id current = id; current && chain.insert(current).second && chain.size() < 32;) {
                const Map_hier_obj& parent = objects.get_hier_obj(current);
                current = parent.parents.empty() ? 0 : parent.parents[0];
            }
            int32_t count = 0;
            hier_address_json(dataset, id, count);
            std::vector<String> ancestors;
            collect_hier_ancestor_names(dataset, id, ancestors, address_language(dataset));
            size_t n = 0;
            for (obj_id path : o.paths) {
                if (n++ >= 8) break;
                guarded([&] { objects.get_path(path); });
            }
            for (const Map_hier_obj_item& item : o.items)
                guarded([&] { item.bbox(objects); });
        });
    }
    return points;
}

void nearest(Global_dataset& dataset, const std::vector<Map_point>& points) {
    const std::set<obj_id> layers =
        dataset.find_layers([](std::string_view, const Layer_record&) { return true; });
    for (const Map_point& at : points) {
        guarded([&] {
            NN_obj_cursor cursor(dataset, map_point_to_geo(at.x, at.y), layers, {}, 200);
            for (int n = 0; n < 20 && cursor.step(); ++n) {
                const NN_item item = cursor.current_item();
                (void)item;
                ++found.nearest;
                const obj_id id = cursor.current_id();
                guarded([&] {
                    if (obj_type(id) == o_hier_obj) dataset.objects().get_hier_obj(id);
                });
            }
        });
    }
}

void enclosing(Global_dataset& dataset, const std::vector<Map_point>& points) {
    for (const Map_point& at : points) {
        guarded([&] {
            for (const Region_entry& e : find_enclosing_regions(dataset, map_point_to_geo(at.x, at.y), 4)) {
                ++found.regions;
                guarded([&] { dataset.objects().get_path(e.path); });
            }
        });
    }
}

// The address search's steps after the street: its houses by number, and
// the named and tagged objects around a point.
void houses_and_near(Global_dataset& dataset, const std::set<obj_id>& objects, Map_point at) {
    Hier_manager_impl manager(&dataset);
    for (obj_id id : objects) {
        guarded([&] {
            Shared_ptr<Hier_query_result> result = manager.parent_name_query(id, "12");
            Shared_ptr<Name_cursor> cursor = result ? result->item_cursor() : Shared_ptr<Name_cursor>();
            for (int n = 0; cursor && n < max_steps && cursor->step(); ++n) {
                const Hier_search_record record = cursor->current_item();
                (void)record;
                ++found.houses;
            }
        });
    }
    const std::set<obj_id> layers =
        dataset.find_layers([](std::string_view, const Layer_record&) { return true; });
    const Geo_point position = map_point_to_geo(at.x, at.y);
    // The manager's near searches run on the host's dataset; these are
    // theirs on this one.
    guarded([&] {
        NN_obj_cursor cursor(dataset, position, String("Ленина"), 2000);
        for (int n = 0; n < max_steps && cursor.step(); ++n) ++found.near_names;
    });
    guarded([&] {
        NN_obj_cursor cursor(dataset, position, layers, {}, 2000);
        for (int n = 0; n < max_steps && cursor.step(); ++n) ++found.near_names;
    });
}

void search(Global_dataset& dataset, const std::vector<std::string>& texts) {
    Hier_manager_impl manager(&dataset);
    for (const std::string& text : texts) {
        guarded([&] {
            Shared_ptr<Hier_query_result> result = manager.name_query(text, 2000);
            Shared_ptr<Name_cursor> cursor = result ? result->item_cursor() : Shared_ptr<Name_cursor>();
            if (!cursor) return;
            for (int n = 0; n < max_steps && cursor->step(); ++n) {
                const Hier_search_record record = cursor->current_item();
                const Map_hier_name* name = dataset.hier_names().find(cursor->current_id());
                if (!name) continue;
                ++found.names;
                for (obj_id id : objects_of_name(record, *name, invalid_obj_id)) {
                    guarded([&] {
                        const Map_hier_obj& o = dataset.objects().get_hier_obj(id);
                        auto [first, last] = record.house_numbers.equal_range(id);
                        for (auto it = first; it != last; ++it)
                            if (it->second < o.items.size()) {
                                volatile size_t house = o.items[it->second].name.size();
                                (void)house;
                            }
                        int32_t count = 0;
                        hier_address_json(dataset, id, count);
                    });
                }
            }
        });
    }
}

// The program keeps one pager and dataset for its run and opens and closes
// maps on them; so does the fuzz target, which also makes sure that
// closing a damaged map leaves nothing behind for the next one.
struct Host {
    std::shared_ptr<std::string> file = std::make_shared<std::string>();
    Shared_ptr<Store2_pager> pager{new Store2_pager(Store2_pager::Options{
        [this](const std::string& path, Engine_file::Mode mode) {
            return mapbuild::memory_file_factory(file)(path, mode);
        },
        nullptr})};
    Shared_ptr<Global_dataset> dataset{new Global_dataset(pager)};
};

void open_and_query(std::string image) {
    static Host host;
    *host.file = std::move(image);
    Shared_ptr<Store2_pager>& pager = host.pager;
    Shared_ptr<Global_dataset>& dataset = host.dataset;
    uint32_t db = 0;
    bool opened = false;
    guarded([&] {
        db = pager->open("fuzz.ndb", false);
        opened = true;
    });
    if (!opened) return;
    bool registered = false;
    guarded([&] {
        dataset->register_db(db);
        registered = true;
    });
    if (!registered) {
        pager->close(db);
        return;
    }
    std::set<obj_id> linked;
    guarded([&] { linked = window_query(*dataset, db); });
    for (const mapbuild::Written_place& place : valid_map().hier_objs)
        linked.insert(make_hier_obj_id(make_page_id(db, place.page_index), place.page_offset));

    std::vector<std::string> texts = {"Ленина", "улица Ленина 12", "Mira 3", "Городок"};
    std::vector<Map_point> points = read_objects(*dataset, linked, texts);
    points.push_back(geo_to_map_point(37.6 * M_PI / 180, 55.75 * M_PI / 180));
    nearest(*dataset, points);
    enclosing(*dataset, points);
    search(*dataset, texts);
    houses_and_near(*dataset, linked, points.back());
    dataset->unregister_db(db);
    pager->close(db);
    if (pager->pin_count() != 0) std::abort();  // a query left a page pinned
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::Log_options options;
    options.enabled = false;
    platform::configure_log(options);
    open_and_query(valid_map().image);
    if (!found.objects || !found.nearest || !found.regions || !found.names || !found.houses || !found.near_names) {
        fprintf(stderr, "map_queries_fuzz: the undamaged map does not reach every query (%zu %zu %zu %zu %zu %zu)\n",
                found.objects, found.nearest, found.regions, found.names, found.houses, found.near_names);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    open_and_query(damaged_image(data, size));
    return 0;
}
