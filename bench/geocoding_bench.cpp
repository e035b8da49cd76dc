// The geocoding commands end to end, as a remote client calls them: the
// dispatcher's execute with JSON arguments on the demo town (built from
// its plan like OpenStreetMap data, written to a file and opened by the
// engine host). Reports the latency of one call and the reply's size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <json/value.h>

#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/town_plan.h"
#include "navcore/store2/map_host.h"
#include "platform/log.h"
#include "zozodi/api/CApiDispatcher.h"

namespace {

struct Demo_town {
    std::string path;

    Demo_town() {
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
        std::ifstream in(std::string(NAV_SOURCE_DIR) + "/resources/maps/demo-town.json");
        std::stringstream plan;
        plan << in.rdbuf();
        mapbuild::Map_summary summary;
        mapbuild::Database_spec spec = mapbuild::map_osm_extract(mapbuild::read_town_plan(plan.str()), {}, summary);
        std::string bytes = mapbuild::build_database(spec).image.bytes();
        path = "/tmp/geocoding_bench_" + std::to_string(getpid()) + ".ndb";
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        navcore::open_map_database(path);
    }
    ~Demo_town() { std::remove(path.c_str()); }
};

void open_town() { static Demo_town town; }

Json::Value point_args(double lat, double lon) {
    Json::Value args;
    args["point"]["lat"] = lat;
    args["point"]["lon"] = lon;
    return args;
}

void run(benchmark::State& state, const char* command, const Json::Value& args) {
    open_town();
    Json::Value result;
    for (auto _ : state) {
        result = Json::Value();
        if (!zozodi::CApiDispatcher::instance().call(command, args, result)) {
            state.SkipWithError(result["message"].asCString());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["objects"] = double(result.size());
}

// Inside the town (streets and houses within 200 m) and beyond its edge
// (the areas within 1000 m).
void BM_findNearby_centre(benchmark::State& state) {
    run(state, "zozodi.api.geocoding.findNearby", point_args(55.5108, 37.5270));
}
BENCHMARK(BM_findNearby_centre)->Unit(benchmark::kMicrosecond);

void BM_findNearby_first_five(benchmark::State& state) {
    Json::Value args = point_args(55.5108, 37.5270);
    args["maxResults"] = 5;
    run(state, "zozodi.api.geocoding.findNearby", args);
}
BENCHMARK(BM_findNearby_first_five)->Unit(benchmark::kMicrosecond);

void BM_findNearby_outskirts(benchmark::State& state) {
    run(state, "zozodi.api.geocoding.findNearby", point_args(55.5108, 37.5640));
}
BENCHMARK(BM_findNearby_outskirts)->Unit(benchmark::kMicrosecond);

// A street by name, and a house by street and number.
void BM_findAddress_street(benchmark::State& state) {
    Json::Value args;
    args["query"] = "улица Липовая";
    run(state, "zozodi.api.geocoding.findAddress", args);
}
BENCHMARK(BM_findAddress_street)->Unit(benchmark::kMicrosecond);

void BM_findAddress_house(benchmark::State& state) {
    Json::Value args;
    args["query"] = "Липовая 12";
    run(state, "zozodi.api.geocoding.findAddress", args);
}
BENCHMARK(BM_findAddress_house)->Unit(benchmark::kMicrosecond);

}  // namespace
