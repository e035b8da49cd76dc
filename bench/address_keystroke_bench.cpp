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
//
// Then, on the demo town, a tapped address row to the first rendered frame
// of the result on the map: what the result page does on "MainThread" (the
// object's box and paths read from the map, its paths and, for a house,
// the house's added to the renderer's highlights, the scale that fits the
// box, centre and scale set) and the frame the renderer then draws, flat,
// 800 x 480 RGB565 at 217 dpi (the default 4.3-inch screen), with warm
// caches. RowToFrameStreet: "Садовая" (fitted, never closer than 1:10,000);
// RowToFrameHouse: its house 15 (1:7,500). Median of 25 taps.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <json/value.h>

#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/store2/map_host.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/base/CDynArray.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CRenderThreadProc.h"
#include "zozodi/mapscreen/MapViewScale.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/ResultMapView.h"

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

// The first id the geocoder gives for `query` on the open map; 0 for none.
uint64_t firstFound(const char* query) {
    Json::Value args(Json::objectValue), result;
    args["query"] = query;
    if (!CApiDispatcher::instance().call(CString("zozodi.api.geocoding.findAddress"), args, result) ||
        !result.isArray() || result.empty())
        return 0;
    return result[0]["id"].asUInt64();
}

// The page's own constants: an item's scale, the margin around a fitted
// object and the closest scale of one.
constexpr float kItemScale = 7500, kFitMargin = 1.5f, kClosestObjectScale = 10000;
constexpr uint64_t kHighlightExtra = uint64_t(0xFFFFFFFFu) << 32;

struct FrameListener : IRenderListener {
    void renderFinished(bool) override {}
};

void rowToFrame(benchmark::State& state, bool house) {
    if (!Maps::get().use(Maps::demoTown)) {
        state.SkipWithError("the demo town did not open");
        return;
    }
    static const bool styled = [] {
        platform::set_app_directory(std::string(NAV_BINARY_DIR) + "/apps");
        return navcore::install_product_props(
            navcore::String((std::string(NAV_BINARY_DIR) + "/apps/default.props").c_str()));
    }();
    if (!styled) {
        state.SkipWithError("the built style is missing");
        return;
    }
    navcore::exchange_map_opened(1);
    const uint64_t street = firstFound("Садовая");
    const uint64_t item = house ? firstFound("Садовая 15") : navcore::invalid_obj_id;
    if (street == 0 || (house && item == 0)) {
        state.SkipWithError("the street or its house is not found");
        return;
    }
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565);
    window->init(800, 480);
    window->setDPI(217, 217);
    CRefPtr<CRenderThreadProc> view(new CRenderThreadProc);
    FrameListener listener;
    view->setListener(&listener);
    const CRectF area = window->getDrawingArea();
    view->resize(area, *window);
    // The map screen's frame, somewhere else, before the tap.
    view->setView(navcore::geo_to_map_point(37.5 * M_PI / 180, 55.5 * M_PI / 180), 25000, 0.5f, false);
    view->doRender(-1);
    view->clearFirstRender();
    const ResultMapSources sources = ResultMapSources::program();
    std::vector<double> ms;
    for (auto _ : state) {
        view->renderer()->highlighted_objects.clear();
        const auto start = std::chrono::steady_clock::now();
        ResultPlace place;
        if (!sources.place(street, item, place)) {
            state.SkipWithError("the place of the result is not read");
            break;
        }
        for (navcore::obj_id id : place.objectPaths)
            if (id != navcore::invalid_obj_id) view->renderer()->highlighted_objects.append({id, kHighlightExtra});
        for (navcore::obj_id id : place.itemPaths)
            if (id != navcore::invalid_obj_id) view->renderer()->highlighted_objects.append({id, kHighlightExtra});
        float scale = kItemScale;
        if (!house)
            scale = std::max(kClosestObjectScale,
                             kFitMargin * fit_scale_for_map_rect(area.width, area.height, 217, 217,
                                                                 view->renderer()->screen_dpi_x, place.box.min_x,
                                                                 place.box.min_y, place.box.max_x, place.box.max_y));
        const navcore::Map_point centre{int32_t((int64_t(place.box.min_x) + place.box.max_x) / 2),
                                        int32_t((int64_t(place.box.min_y) + place.box.max_y) / 2)};
        view->setView(centre, scale, 0, false);
        view->doRender(-1);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    view->renderer()->highlighted_objects.clear();
    view->setListener(nullptr);
    if (!ms.empty()) {
        std::sort(ms.begin(), ms.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["max_ms"] = ms.back();
    }
}

void BM_RowToFrameStreet(benchmark::State& state) { rowToFrame(state, false); }
void BM_RowToFrameHouse(benchmark::State& state) { rowToFrame(state, true); }
BENCHMARK(BM_RowToFrameStreet)->Unit(benchmark::kMillisecond)->Iterations(25);
BENCHMARK(BM_RowToFrameHouse)->Unit(benchmark::kMillisecond)->Iterations(25);

}  // namespace
