// Building maps: the Liechtenstein extract (reading with libosmium, the
// mapping, the writer) and the demo town from its plan, each end to end in
// memory, with the project's category table. Peak memory of a whole run is
// in mapgen's own summary.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mapbuild/category_table.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"
#include "mapbuild/town_plan.h"

namespace {

// The project's category table, as mapgen reads it.
const mapbuild::Category_table& categories() {
    static const mapbuild::Category_table table =
        mapbuild::read_category_table(std::string(NAV_SOURCE_DIR) + "/resources/maps/categories.json");
    return table;
}

void build(const mapbuild::Osm_extract& extract, benchmark::State& state) {
    mapbuild::Map_summary summary;
    mapbuild::Mapping_options options;
    options.categories = categories();
    mapbuild::Built_database db = mapbuild::build_database(mapbuild::map_osm_extract(extract, options, summary));
    state.counters["pages"] = db.image.page_count();
    state.counters["addresses"] = summary.addresses_attached;
    state.counters["pois"] = summary.pois;
}

void BM_build_liechtenstein(benchmark::State& state) {
    const std::string file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";
    if (!std::filesystem::exists(file)) {
        state.SkipWithError(("absent: " + file).c_str());
        return;
    }
    for (auto _ : state) build(mapbuild::read_osm_file(file, {}, categories()), state);
}
BENCHMARK(BM_build_liechtenstein)->Unit(benchmark::kMillisecond);

void BM_build_demo_town(benchmark::State& state) {
    std::ifstream in(std::string(NAV_SOURCE_DIR) + "/resources/maps/demo-town.json");
    std::stringstream text;
    text << in.rdbuf();
    for (auto _ : state) build(mapbuild::read_town_plan(text.str()), state);
}
BENCHMARK(BM_build_demo_town)->Unit(benchmark::kMillisecond);

}  // namespace
