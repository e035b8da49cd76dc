// zozodi.api.map.getAvailable over a folder of 20 maps that no one has
// open: the first call reads every file (open, register, describe, close),
// later calls answer from the kept descriptions while the files are
// unchanged.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <json/value.h>

#include "mapbuild/complete_db.h"
#include "mapbuild/scene.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/host/MapDescription.h"

namespace {

const char* const kScene = R"({"origin": [9.5, 47.1], "databases": [{"map-id": "town", "block-size": 300,
    "languages": ["en_US"], "layers": [{"name": "road local MI", "type": 2}],
    "props": {"dataset:name": "Town", "dataset:supplier": "Bench"},
    "grid": {"layer": "road local MI", "streets": 20, "spacing": 100, "seed": 7}}]})";

struct Folder {
    Folder() {
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
        char name[] = "/tmp/map-commands-bench-XXXXXX";
        if (mkdtemp(name)) path = name;
        saved = platform::app_directory();
        platform::set_app_directory(path);
        std::filesystem::create_directories(path + "/maps");
        const mapbuild::Built_database map = mapbuild::build_database(mapbuild::read_scene(kScene).at(0));
        for (int i = 0; i < 20; ++i) map.image.write_file(path + "/maps/town" + std::to_string(i) + ".ndb");
    }
    ~Folder() {
        platform::set_app_directory(saved);
        std::filesystem::remove_all(path);
        platform::configure_log(platform::Log_options{});
    }
    std::string path;
    std::string saved;
};

void call(benchmark::State& state) {
    Json::Value result;
    if (!zozodi::CApiDispatcher::instance().call("zozodi.api.map.getAvailable", Json::Value(), result) ||
        result.size() != 20)
        state.SkipWithError("getAvailable did not list the 20 maps");
}

// One folder for the process: the benchmark library calls each function
// several times, and every new folder would be opened anew.
Folder& folder() {
    static Folder instance;
    return instance;
}

void BM_GetAvailableFirstCall(benchmark::State& state) {
    folder();
    for (auto _ : state) {
        state.PauseTiming();
        zozodi::forgetMapDescriptions();
        state.ResumeTiming();
        call(state);
    }
}

void BM_GetAvailableRepeatedCalls(benchmark::State& state) {
    folder();
    call(state);  // the first run reads the files; later runs find them kept
    for (auto _ : state) call(state);
}

}  // namespace

BENCHMARK(BM_GetAvailableRepeatedCalls)->Unit(benchmark::kMicrosecond);
// Each first call opens 20 files, and a process may open 255: few
// iterations, after the repeated calls.
BENCHMARK(BM_GetAvailableFirstCall)->Unit(benchmark::kMillisecond)->Iterations(8);
