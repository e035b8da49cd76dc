// What one key costs on the address search's query page, on "MainThread":
// the object search of the typed text, the characters that may follow it
// given to the keyboard (and its mask of enabled keys worked out), the
// number of matches, and the first result page read (rows 0 to 2, which
// fetches the first ten). Prefixes of one to six characters of a street
// name, typed in capitals as the keyboard types them:
// - DemoTown: "САДОВАЯ" on the demo town built with the program;
// - Liechtenstein: "LANDSTRASSE" on the Liechtenstein extract, built in
//   memory as bench/liechtenstein_geocoding_bench.cpp builds it (an error
//   instead of a figure when the extract is absent).
// Reported beside the time: the characters offered and the matches.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"
#include "navcore/store2/map_host.h"
#include "platform/log.h"
#include "zozodi/base/CDynArray.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace {

using namespace zozodi;

const std::string osm_file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";

// One map open at a time in the engine, so that each figure is that map's.
class Maps {
public:
    enum Which { none, demoTown, liechtenstein };

    static Maps& get() {
        static Maps* maps = new Maps;
        return *maps;
    }
    // False when that map cannot be had.
    bool use(Which which) {
        if (which == m_Open) return true;
        if (m_Slot != 0) navcore::close_map_database(m_Slot);
        m_Slot = 0;
        m_Open = none;
        const std::string path = which == demoTown ? std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb" : built();
        if (path.empty()) return false;
        m_Slot = navcore::open_map_database(path);
        if (m_Slot == 0) return false;
        m_Open = which;
        return true;
    }

private:
    Maps() {
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
    }
    // The Liechtenstein map, built once; empty without the extract.
    std::string built() {
        if (!m_Liechtenstein.empty() || !std::filesystem::exists(osm_file)) return m_Liechtenstein;
        const mapbuild::Osm_extract extract = mapbuild::read_osm_file(osm_file);
        mapbuild::Map_summary summary;
        const std::string bytes = mapbuild::build_database(mapbuild::map_osm_extract(extract, {}, summary)).image.bytes();
        m_Liechtenstein = "/tmp/liechtenstein_keystroke_bench_" + std::to_string(getpid()) + ".ndb";
        std::ofstream(m_Liechtenstein, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return m_Liechtenstein;
    }
    ~Maps() {
        if (!m_Liechtenstein.empty()) std::remove(m_Liechtenstein.c_str());
    }

    Which m_Open = none;
    uint32_t m_Slot = 0;
    std::string m_Liechtenstein;
};

void keystrokes(benchmark::State& state, Maps::Which map, const char* name, const char* layout) {
    if (!Maps::get().use(map)) {
        state.SkipWithError(map == Maps::liechtenstein ? ("absent: " + osm_file).c_str() : "the demo town did not open");
        return;
    }
    const CString whole(name);
    const CString prefix = whole.substr(0, size_t(state.range(0)));
    KeyboardLayouts layouts;
    layouts.load(CString("/nonexistent-folder/default.layout"), 1);  // the built-in layouts
    layouts.selectByName(CString(layout));
    CObjectSearchResults results;
    CDynArray<int> next;
    int matches = 0;
    for (auto _ : state) {
        results.search(prefix, navcore::invalid_obj_id);
        results.getNextChars(next);
        layouts.setAllowedChars(next);
        benchmark::DoNotOptimize(layouts.activeKeyMask(true));
        matches = results.getCount();
        for (int32_t row = 0; row < 3; ++row) benchmark::DoNotOptimize(results.item(row));
    }
    results.releaseCursor();
    state.counters["characters offered"] = double(next.size());
    state.counters["matches"] = matches;
}

void BM_KeystrokeDemoTown(benchmark::State& state) { keystrokes(state, Maps::demoTown, "САДОВАЯ", "Ru"); }
BENCHMARK(BM_KeystrokeDemoTown)->DenseRange(1, 6)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeLiechtenstein(benchmark::State& state) {
    keystrokes(state, Maps::liechtenstein, "LANDSTRASSE", "En");
}
BENCHMARK(BM_KeystrokeLiechtenstein)->DenseRange(1, 6)->Unit(benchmark::kMicrosecond);

}  // namespace
