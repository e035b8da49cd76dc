// ndb-check FILE: opens a map database as the program does (read-only,
// registered with the dataset), runs the queries the program runs on it and
// reports what they found. Exits 1 on any error, 2 on wrong usage.
//
// Queries: the window query over the whole map (every map-block page and
// every path on it), then every hierarchy object the paths link to, with
// its names, parents up to the root and items (house numbers), then the
// nearest objects at the reference points of a sample of those objects
// (each must find its own object, nearest first), then the enclosing
// regions at the reference point of every administrative area (each must
// find its own outline), then name searches for a sample of named objects
// (each must find itself by its full name) and address searches by street
// and house number (each must find its own house), then a category search
// near the map's centre for every category of points of interest on the
// map (each must hand out every point of its layer, nearest first), and
// the routing graph (graph_check.h).
//
// ndb-check FILE --addresses OSM_FILE [--min-hit PERCENT]: the address
// evaluation instead (address_evaluation.h); exits 1 when the right house
// comes first for fewer than PERCENT of the addresses, 2 when the OSM file
// cannot be read.
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unordered_set>

#include "graph_check.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/decoded_map_block.h"
#include "navcore/store2/enclosing_regions.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_manager.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/keyword_index.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/nn_obj_cursor.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/store_pager.h"
#include "ndb_check/address_evaluation.h"
#include "platform/log.h"

namespace {

using namespace navcore;

struct Report {
    int errors = 0;
    void error(const char* what, const std::string& detail) {
        ++errors;
        printf("ERROR: %s: %s\n", what, detail.c_str());
    }
};

struct Window_result {
    uint32_t pages = 0;
    std::map<std::string, uint32_t> paths_per_layer;
    uint32_t named_paths = 0;
    std::set<obj_id> hier_objs;
    Map_rect box = Map_rect::empty_box();
    std::unordered_set<Page_id> block_pages;
};

Window_result window_query(Global_dataset& dataset, uint32_t db, Report& report) {
    Window_result r;
    std::set<obj_id> layers;
    for (obj_id layer : dataset.find_layers([](std::string_view, const Layer_record&) { return true; }))
        layers.insert(layer);
    Spatial_query sink(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    Path_query query(dataset, false, sink, {db}, layers);
    Map_block_cache blocks(dataset.pager(), dataset);
    std::unordered_set<Page_id> seen;
    auto process = [&](const uint8_t*, uint32_t, Page_id page, const Map_rect& rect, uint64_t, int32_t&) {
        if (!seen.insert(page).second) return true;
        r.box.widen(rect);
        ++r.pages;
        try {
            const Map_block& block = blocks.get_block_ptr(page);
            for (const Block_path_base* p = block.paths; p; p = p->next) {
                obj_id layer = make_layer_obj_id(p->layer_index(), 0);
                r.paths_per_layer[dataset.layer_name(layer).c_str()] += 1;
                bool named = false;
                p->names.for_each<Block_path_hier_link>([&](const Block_path_hier_link* link) {
                    if (link->text) named = true;
                    if (link->hier_obj) r.hier_objs.insert(link->hier_obj);
                });
                r.named_paths += named;
            }
            blocks.release_block_ptr(page);
        } catch (const std::exception& e) {
            report.error("map block", std::to_string(page) + ": " + e.what());
        }
        return true;
    };
    while (!query.done()) query.step(process);
    r.block_pages = seen;
    return r;
}

struct Hier_result {
    uint32_t objects = 0;
    uint32_t items = 0;
    uint32_t roots = 0;
    uint32_t deepest = 0;
    uint32_t unnamed = 0;
};

Hier_result hierarchy(Global_dataset& dataset, const std::set<obj_id>& linked, Report& report) {
    Hier_result r;
    Map_objects objects(dataset.pager(), dataset);
    std::set<obj_id> visited;
    for (obj_id id : linked) {
        try {
            uint32_t depth = 0;
            std::set<obj_id> chain;
            for (obj_id current = id; current && chain.insert(current).second; ++depth) {
                const Map_hier_obj& o = objects.get_hier_obj(current);
                if (visited.insert(current).second) {
                    ++r.objects;
                    r.items += uint32_t(o.items.size());
                    if (o.names.empty()) ++r.unnamed;
                    if (o.parents.empty()) ++r.roots;
                }
                current = o.parents.empty() ? 0 : o.parents[0];
            }
            r.deepest = std::max(r.deepest, depth);
        } catch (const std::exception& e) {
            report.error("hierarchy object", std::to_string(id) + ": " + e.what());
        }
    }
    return r;
}

// The time spent in queries alone, without the checks of their answers:
// start() and stop() around each query.
class Query_clock {
public:
    void start() { started_ = std::chrono::steady_clock::now(); }
    void stop() { spent_ += std::chrono::steady_clock::now() - started_; }
    double seconds() const { return std::chrono::duration<double>(spent_).count(); }

private:
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::duration spent_{};
};

struct Near_result {
    uint32_t queries = 0;
    uint32_t results = 0;
    double seconds = 0;
};

// The first results within 200 m of the reference points of up to 500
// objects spread over the map.
Near_result nearest(Global_dataset& dataset, const std::set<obj_id>& linked, Report& report) {
    Near_result r;
    Map_objects objects(dataset.pager(), dataset);
    const std::set<obj_id> layers = dataset.find_layers([](std::string_view, const Layer_record&) { return true; });
    const size_t step = std::max<size_t>(1, linked.size() / 500);
    size_t i = 0;
    Query_clock clock;
    for (obj_id id : linked) {
        if (i++ % step) continue;
        try {
            const Map_hier_obj& o = objects.get_hier_obj(id);
            if (o.paths.empty()) continue;
            clock.start();
            NN_obj_cursor cursor(dataset, map_point_to_geo(o.reference_point.x, o.reference_point.y), layers, {},
                                 200);
            bool found = false;
            double last = 0;
            for (int n = 0; n < 10 && cursor.step(); ++n) {
                const NN_item item = cursor.current_item();
                // The order is by distance in map units, the distance in
                // metres on the sphere: they may differ by a unit or so.
                if (item.distance + 0.1 + last * 1e-3 < last) report.error("nearest", "results out of order at " + std::to_string(id));
                last = item.distance;
                found = found || cursor.current_id() == id;
                ++r.results;
            }
            clock.stop();
            ++r.queries;
            // An object's reference point lies on or in one of its paths;
            // other objects may tie at distance 0, so look a little further.
            for (int n = 0; !found && n < 200 && cursor.step(); ++n)
                found = cursor.current_id() == id && cursor.current_item().distance < 1;
            if (!found) report.error("nearest", "object " + std::to_string(id) + " not found at its own point");
        } catch (const std::exception& e) {
            report.error("nearest", std::to_string(id) + ": " + e.what());
        }
    }
    r.seconds = clock.seconds();
    return r;
}

struct Region_result {
    uint32_t queries = 0;
    uint32_t regions = 0;
    double seconds = 0;
};

Region_result enclosing(Global_dataset& dataset, const std::set<obj_id>& linked, Report& report) {
    Region_result r;
    Map_objects& objects = dataset.objects();
    Query_clock clock;
    for (obj_id id : linked) {
        try {
            const Map_hier_obj& o = objects.get_hier_obj(id);
            if (o.paths.empty()) continue;
            const Map_path& outline = objects.get_path(o.paths[0]);
            const obj_id layer = dataset.to_global_id(
                make_integral_obj_id(o_layer, obj_db_slot(outline.id), obj_item_index(outline.id)));
            bool area = false;
            for (const Map_path_segment& part : outline.parts) area = area || part.kind == 3;
            if (!area || !layer || std::string(dataset.layer_name(layer).c_str()).rfind("admin:", 0) != 0) continue;
            clock.start();
            std::vector<Region_entry> regions =
                find_enclosing_regions(dataset, map_point_to_geo(o.reference_point.x, o.reference_point.y), 0);
            clock.stop();
            ++r.queries;
            r.regions += uint32_t(regions.size());
            bool found = false;
            for (const Region_entry& e : regions) found = found || e.path == outline.id;
            if (!found) report.error("enclosing regions", "area " + std::to_string(id) + " not found at its own point");
        } catch (const std::exception& e) {
            report.error("enclosing regions", std::to_string(id) + ": " + e.what());
        }
    }
    r.seconds = clock.seconds();
    return r;
}

struct Search_result {
    uint32_t name_queries = 0;
    uint32_t address_queries = 0;
    uint32_t skipped = 0;  // texts the name search cannot take as one query
    double name_seconds = 0;
    double address_seconds = 0;
};

// Steps a name query's cursor to its end; `match` sees each record with the
// objects of its name and says whether the sought one was found.
template <typename Match>
bool search_finds(Global_dataset& dataset, Hier_manager& manager, const std::string& text, Match match) {
    Shared_ptr<Hier_query_result> result = manager.name_query(text, 60000);
    Shared_ptr<Name_cursor> cursor = result ? result->item_cursor() : Shared_ptr<Name_cursor>();
    if (!cursor) return false;
    bool found = false;
    while (!found && cursor->step()) {
        const Hier_search_record record = cursor->current_item();
        const Map_hier_name* name = dataset.hier_names().find(cursor->current_id());
        if (name) found = match(record, objects_of_name(record, *name, invalid_obj_id));
    }
    return found;
}

bool one_query_text(std::string_view text) {
    if (text.empty() || text.size() > Keyword_index::max_query_text) return false;
    size_t words = 0;
    bool in_word = false;
    for (unsigned char c : text) {
        const bool separator = c < 0x80 && is_name_separator(c);
        words += !separator && !in_word;
        in_word = !separator;
    }
    return words > 0 && words <= Keyword_index::max_query_keywords;
}

// Up to 300 named objects spread over the map by their full names, and the
// middle house of up to 300 objects that have houses by street name and
// number.
Search_result name_and_address_search(Global_dataset& dataset, const std::set<obj_id>& linked, Report& report) {
    Search_result r;
    Hier_manager_impl manager(&dataset);
    Map_objects& objects = dataset.objects();
    const size_t step = std::max<size_t>(1, linked.size() / 300);
    size_t i = 0;
    Query_clock name_clock, address_clock;
    for (obj_id id : linked) {
        const bool by_name = i++ % step == 0;
        try {
            const Map_hier_obj& o = objects.get_hier_obj(id);
            if (o.names.empty() || (!by_name && (o.items.empty() || r.address_queries >= 300))) continue;
            const String full = dataset.formatted_name(o.names[0], name_full);
            const std::string name(full.data(), full.size());
            if (!one_query_text(name)) {
                ++r.skipped;
                continue;
            }
            if (by_name) {
                name_clock.start();
                const bool found = search_finds(dataset, manager, name, [&](const Hier_search_record&, const auto& found) {
                    return found.count(id) > 0;
                });
                name_clock.stop();
                ++r.name_queries;
                if (!found) report.error("name search", "object " + std::to_string(id) + " not found by \"" + name + "\"");
            }

            if (o.items.empty() || r.address_queries >= 300) continue;
            const Map_hier_obj_item& house = o.items[o.items.size() / 2];
            const std::string number(house.name.data(), house.name.size());
            const std::string text = name + " " + number;
            if (number.empty() || number.find_first_of(" -/,;:()#") != std::string::npos || !one_query_text(text)) {
                ++r.skipped;
                continue;
            }
            address_clock.start();
            const bool house_found =
                search_finds(dataset, manager, text, [&](const Hier_search_record& record, const auto&) {
                    auto [first, last] = record.house_numbers.equal_range(id);
                    for (auto it = first; it != last; ++it)
                        if (it->second < o.items.size() && o.items[it->second].name == house.name) return true;
                    return false;
                });
            address_clock.stop();
            ++r.address_queries;
            if (!house_found) report.error("address search", "house of " + std::to_string(id) + " not found by \"" + text + "\"");
        } catch (const std::exception& e) {
            report.error("name search", std::to_string(id) + ": " + e.what());
        }
    }
    r.name_seconds = name_clock.seconds();
    r.address_seconds = address_clock.seconds();
    return r;
}

struct Category_result {
    uint32_t queries = 0;
    uint32_t results = 0;
    double seconds = 0;
    std::map<std::string, uint32_t> found;  // by category
};

// Every tag whose layers are points of interest ("poi:*") and hold paths is
// a category of the map: searched near the centre without a distance
// limit, as the category lists search, it must hand out one result per
// point of its layers (a named point is its object, reported once),
// nearest first.
Category_result category_search(Global_dataset& dataset, const Window_result& w, Report& report) {
    Category_result r;
    if (w.box.empty()) return r;
    const Map_point centre{int32_t((int64_t(w.box.min_x) + w.box.max_x) / 2),
                           int32_t((int64_t(w.box.min_y) + w.box.max_y) / 2)};
    Query_clock clock;
    for (obj_id tag : dataset.all_tag_ids()) {
        try {
            const std::set<obj_id> layers = dataset.allowed_layers({tag});
            uint32_t expected = 0;
            bool poi = !layers.empty();
            for (obj_id layer : layers) {
                const std::string name = dataset.layer_name(layer).c_str();
                poi = poi && name.rfind("poi:", 0) == 0;
                auto it = w.paths_per_layer.find(name);
                if (it != w.paths_per_layer.end()) expected += it->second;
            }
            if (!poi || expected == 0) continue;
            const std::string name = dataset.tag_name(tag).c_str();
            clock.start();
            // What the manager's category search runs, on this dataset.
            NN_obj_cursor cursor(dataset, map_point_to_geo(centre.x, centre.y), layers, {tag}, DBL_MAX);
            uint32_t count = 0;
            double last = 0;
            bool ordered = true;
            while (cursor.step()) {
                const double d = cursor.current_item().distance;
                ordered = ordered && d + 0.1 + last * 1e-3 >= last;
                last = d;
                ++count;
            }
            clock.stop();
            ++r.queries;
            r.results += count;
            r.found[name] = count;
            if (!ordered) report.error("category search", name + ": results out of order");
            if (count != expected)
                report.error("category search", name + ": " + std::to_string(count) + " results for " +
                                                     std::to_string(expected) + " points");
        } catch (const std::exception& e) {
            report.error("category search", std::to_string(tag) + ": " + e.what());
        }
    }
    r.seconds = clock.seconds();
    return r;
}

}  // namespace

namespace {

// The address evaluation: the map opened by the engine host as the program
// opens it, every address of the OSM file asked of the address search.
int check_addresses(const std::string& path, const std::string& osm_file, double min_hit) {
    std::vector<ndbcheck::Osm_address_at> addresses;
    try {
        addresses = ndbcheck::read_osm_addresses(osm_file);
    } catch (const std::exception& e) {
        fprintf(stderr, "ndb-check: %s\n", e.what());
        return 2;
    }
    try {
        navcore::open_map_database(path);
    } catch (const std::exception& e) {
        printf("ERROR: open: %s\nndb-check: 1 error(s)\n", e.what());
        return 1;
    }
    printf("map: %s\naddresses of: %s\n", path.c_str(), osm_file.c_str());
    const ndbcheck::Address_evaluation e = ndbcheck::evaluate_addresses(addresses);
    ndbcheck::print_address_evaluation(e, stdout);
    if (min_hit >= 0 && e.first_right_percent() < min_hit) {
        printf("ndb-check: right house first for %.1f %% of the addresses, below %.1f %%\n", e.first_right_percent(),
               min_hit);
        return 1;
    }
    printf("ndb-check: no errors\n");
    return 0;
}

int usage() {
    fprintf(stderr, "usage: ndb-check FILE [--addresses OSM_FILE [--min-hit PERCENT]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file, osm_file;
    double min_hit = -1;
    bool addresses = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--addresses" && i + 1 < argc) {
            osm_file = argv[++i];
            addresses = true;
        } else if (arg == "--min-hit" && i + 1 < argc) {
            char* end = nullptr;
            min_hit = strtod(argv[++i], &end);
            if (end == argv[i] || *end || !(min_hit >= 0 && min_hit <= 100)) return usage();
        } else if (arg.empty() || arg[0] == '-' || !file.empty()) {
            return usage();
        } else {
            file = arg;
        }
    }
    if (file.empty() || (min_hit >= 0 && !addresses)) return usage();
    std::error_code ec;
    std::string path = std::filesystem::absolute(file, ec).string();
    if (ec) path = file;
    platform::Log_options quiet;
    quiet.enabled = false;
    platform::configure_log(quiet);
    if (addresses) return check_addresses(path, osm_file, min_hit);

    Report report;
    try {
        Shared_ptr<Store2_pager> pager(new Store2_pager);
        Shared_ptr<Global_dataset> dataset(new Global_dataset(pager));
        uint32_t db = pager->open(path, false);
        dataset->register_db(db);
        Shared_ptr<Json::Value> meta = pager->metadata(db);
        printf("map: %s\n", path.c_str());
        if (meta && (*meta)["props"].isMember("map-id")) printf("map-id: %s\n", (*meta)["props"]["map-id"].asCString());
        if (meta && meta->isMember("copyright")) printf("data: %s\n", (*meta)["copyright"].asCString());

        Window_result w = window_query(*dataset, db, report);
        uint32_t paths = 0;
        for (const auto& [layer, count] : w.paths_per_layer) paths += count;
        printf("window query: %u pages, %u paths (%u named)\n", w.pages, paths, w.named_paths);
        for (const auto& [layer, count] : w.paths_per_layer) printf("  %-28s %u\n", layer.c_str(), count);
        if (paths == 0) report.error("window query", "no paths");

        Hier_result h = hierarchy(*dataset, w.hier_objs, report);
        printf("hierarchy: %u objects (%u without a name), %u roots, %u levels, %u items\n", h.objects, h.unnamed,
               h.roots, h.deepest, h.items);

        Near_result n = nearest(*dataset, w.hier_objs, report);
        printf("nearest: %u queries, %u results, %.0f queries per second\n", n.queries, n.results,
               n.seconds > 0 ? n.queries / n.seconds : 0.0);

        Region_result e = enclosing(*dataset, w.hier_objs, report);
        printf("enclosing regions: %u queries, %u regions, %.0f queries per second\n", e.queries, e.regions,
               e.seconds > 0 ? e.queries / e.seconds : 0.0);

        Search_result s = name_and_address_search(*dataset, w.hier_objs, report);
        printf("name search: %u queries, %.0f queries per second\n", s.name_queries,
               s.name_seconds > 0 ? s.name_queries / s.name_seconds : 0.0);
        printf("address search: %u queries, %.0f queries per second (%u names not searchable as one query)\n",
               s.address_queries, s.address_seconds > 0 ? s.address_queries / s.address_seconds : 0.0, s.skipped);

        Category_result c = category_search(*dataset, w, report);
        printf("category search: %u categories, %u results, %.0f queries per second\n", c.queries, c.results,
               c.seconds > 0 ? c.queries / c.seconds : 0.0);
        for (const auto& [category, count] : c.found) printf("  %-28s %u\n", category.c_str(), count);

        Graph_check_result g = check_graph(dataset, db, w.block_pages,
                                           [&](const char* what, const std::string& detail) { report.error(what, detail); });
        if (g.present)
            printf("graph: %u vertices, %u edges, %.1f km of car roads, %u road paths without car edges, %.1f%% of the "
                   "vertices strongly connected, %u forks\n",
                   g.vertices, g.edges, g.car_network_km, g.paths_without_car_edges, 100 * g.largest_component_share,
                   g.fork_vertices);
        else
            printf("graph: none\n");

        dataset->unregister_db(db);
        pager->close(db);
    } catch (const std::exception& e) {
        report.error("open", e.what());
    }
    printf(report.errors ? "ndb-check: %d error(s)\n" : "ndb-check: no errors\n", report.errors);
    return report.errors ? 1 : 0;
}
