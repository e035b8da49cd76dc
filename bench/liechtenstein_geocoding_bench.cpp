// The geocoding commands on a real map: the Liechtenstein extract built in
// memory, written to a file and opened by the engine host, then called as a
// remote client calls them. Address searches go round every address of the
// extract whose street is a named road, written street first and number
// first; each reports how many of the distinct addresses come right first
// (the first entry within 30 m of the address) in that order. The nearest
// and enclosing-region queries go round the address positions. Skipped when
// the extract is absent.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"
#include "navcore/geo_math.h"
#include "navcore/store2/map_host.h"
#include "platform/log.h"
#include "zozodi/api/CApiDispatcher.h"

namespace {

const std::string osm_file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";

struct Liechtenstein {
    bool present = false;
    std::string path;
    std::vector<std::string> addresses;  // "street number"
    std::vector<std::string> numbers_first;  // "number street", in the same order
    std::vector<Json::Value> points;     // {"point": {"lat", "lon"}}
    // Where each distinct (street, number) is: one street may hold the
    // same number in two settlements.
    std::map<std::pair<std::string, std::string>, std::vector<navcore::Geo_point>> distinct;

    Liechtenstein() {
        if (!std::filesystem::exists(osm_file)) return;
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
        const mapbuild::Osm_extract extract = mapbuild::read_osm_file(osm_file);
        std::set<std::string> roads;
        for (const mapbuild::Osm_road& road : extract.roads) roads.insert(road.names.name);
        auto add = [&](const mapbuild::Osm_address& a, navcore::Map_point at) {
            if (a.street.empty() || !roads.count(a.street)) return;
            addresses.push_back(a.street + " " + a.housenumber);
            numbers_first.push_back(a.housenumber + " " + a.street);
            const navcore::Geo_point g = navcore::map_point_to_geo(at.x, at.y);
            distinct[{a.street, a.housenumber}].push_back(g);
            Json::Value args;
            args["point"]["lat"] = g.lat * 180 / M_PI;
            args["point"]["lon"] = g.lon * 180 / M_PI;
            points.push_back(args);
        };
        for (const mapbuild::Osm_address_point& p : extract.address_points) add(p.address, p.at);
        for (const mapbuild::Osm_building& b : extract.buildings)
            if (!b.address.empty() && !b.ring.empty()) add(b.address, b.ring[0]);
        mapbuild::Map_summary summary;
        const std::string bytes = mapbuild::build_database(mapbuild::map_osm_extract(extract, {}, summary)).image.bytes();
        path = "/tmp/liechtenstein_bench_" + std::to_string(getpid()) + ".ndb";
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        navcore::open_map_database(path);
        present = true;
    }
    ~Liechtenstein() {
        if (present) std::remove(path.c_str());
    }
};

const Liechtenstein& map() {
    static Liechtenstein m;
    return m;
}

// Calls `command` with args(i) for i = 0, 1, 2, ...; reports queries per
// second and the mean reply size.
template <typename Args>
void run(benchmark::State& state, const char* command, Args args) {
    if (!map().present) {
        state.SkipWithError(("absent: " + osm_file).c_str());
        return;
    }
    size_t i = 0, entries = 0;
    for (auto _ : state) {
        Json::Value result;
        if (!zozodi::CApiDispatcher::instance().call(command, args(i++), result)) {
            state.SkipWithError(result["message"].asCString());
            break;
        }
        entries += result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["queries"] = benchmark::Counter(double(i), benchmark::Counter::kIsRate);
    state.counters["entries"] = i ? double(entries) / double(i) : 0;
}

// Metres from a point to an entry's box ("bbox" in degrees).
double distance_to_entry(const Json::Value& entry, navcore::Geo_point at) {
    const Json::Value& b = entry["bbox"];
    if (!b.isObject()) return INFINITY;
    navcore::Geo_bbox box;
    box.min_lon = b["lon1"].asDouble() * M_PI / 180;
    box.max_lon = b["lon2"].asDouble() * M_PI / 180;
    box.min_lat = b["lat1"].asDouble() * M_PI / 180;
    box.max_lat = b["lat2"].asDouble() * M_PI / 180;
    return navcore::point_box_distance(at.lon, at.lat, box);
}

// How many of the distinct addresses, in per cent, come right first when
// written as `text` makes them: the first entry lies within 30 m of one of
// the places that hold the address.
double right_first_percent(std::string (*text)(const std::string& street, const std::string& number)) {
    const Liechtenstein& m = map();
    size_t right = 0;
    for (const auto& [address, places] : m.distinct) {
        Json::Value args, result;
        args["query"] = text(address.first, address.second);
        args["maxResults"] = 1;
        if (!zozodi::CApiDispatcher::instance().call("zozodi.api.geocoding.findAddress", args, result) ||
            !result.isArray() || result.empty())
            continue;
        for (const navcore::Geo_point& at : places)
            if (distance_to_entry(result[0], at) <= 30) {
                ++right;
                break;
            }
    }
    return m.distinct.empty() ? 0 : 100.0 * double(right) / double(m.distinct.size());
}

void BM_findAddress_street_and_number(benchmark::State& state) {
    const Liechtenstein& m = map();
    run(state, "zozodi.api.geocoding.findAddress", [&](size_t i) {
        Json::Value args;
        args["query"] = m.addresses[i % m.addresses.size()];
        return args;
    });
    if (!m.present) return;
    state.counters["addresses"] = double(m.distinct.size());
    state.counters["right_first_%"] =
        right_first_percent([](const std::string& street, const std::string& number) { return street + " " + number; });
}
BENCHMARK(BM_findAddress_street_and_number)->Unit(benchmark::kMicrosecond);

void BM_findAddress_number_and_street(benchmark::State& state) {
    const Liechtenstein& m = map();
    run(state, "zozodi.api.geocoding.findAddress", [&](size_t i) {
        Json::Value args;
        args["query"] = m.numbers_first[i % m.numbers_first.size()];
        return args;
    });
    if (!m.present) return;
    state.counters["addresses"] = double(m.distinct.size());
    state.counters["right_first_%"] =
        right_first_percent([](const std::string& street, const std::string& number) { return number + " " + street; });
}
BENCHMARK(BM_findAddress_number_and_street)->Unit(benchmark::kMicrosecond);

void BM_findAddress_settlement(benchmark::State& state) {
    run(state, "zozodi.api.geocoding.findAddress", [](size_t) {
        Json::Value args;
        args["query"] = "Vaduz";
        return args;
    });
}
BENCHMARK(BM_findAddress_settlement)->Unit(benchmark::kMicrosecond);

void BM_findNearby_at_addresses(benchmark::State& state) {
    const Liechtenstein& m = map();
    run(state, "zozodi.api.geocoding.findNearby", [&](size_t i) { return m.points[i % m.points.size()]; });
}
BENCHMARK(BM_findNearby_at_addresses)->Unit(benchmark::kMicrosecond);

void BM_findEnclosingRegions_at_addresses(benchmark::State& state) {
    const Liechtenstein& m = map();
    run(state, "zozodi.api.geocoding.findEnclosingRegions", [&](size_t i) { return m.points[i % m.points.size()]; });
}
BENCHMARK(BM_findEnclosingRegions_at_addresses)->Unit(benchmark::kMicrosecond);

}  // namespace
