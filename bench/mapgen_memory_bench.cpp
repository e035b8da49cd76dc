// What a whole map build costs as the input grows: the Liechtenstein extract
// and its 4-fold and 16-fold tilings (made once in the build tree with
// ../shared/bin/osm-tile, which needs osmium-tool), each read, mapped, built
// and written to a file as mapgen does it. Each build runs in a child
// process of its own, so that its peak resident memory is its own: the
// counters give it in MiB and in bytes per input node.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <osmium/handler.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#include <string>

#include "mapbuild/build_memory.h"
#include "mapbuild/category_table.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"

namespace {

namespace fs = std::filesystem;

const std::string extract_file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";

// The input for a tiling of k x k copies; empty when it cannot be made.
std::string input_for(int k) {
    if (k == 1) return extract_file;
    const fs::path tiled = fs::path(NAV_BINARY_DIR) / "bench-data" / ("liechtenstein-x" + std::to_string(k * k) + ".osm.pbf");
    if (fs::exists(tiled)) return tiled.string();
    fs::create_directories(tiled.parent_path());
    const std::string tool = std::string(NAV_OSM_DIR) + "/../../bin/osm-tile";
    const std::string command =
        tool + " " + std::to_string(k) + " '" + extract_file + "' '" + tiled.string() + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0 && fs::exists(tiled) ? tiled.string() : std::string();
}

// In a child process as well: libosmium's thread pool, once started, would
// not exist in the children forked after it.
uint64_t count_nodes(const std::string& file) {
    int fds[2];
    if (::pipe(fds) != 0) return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        struct Counter : osmium::handler::Handler {
            uint64_t nodes = 0;
            void node(const osmium::Node&) { ++nodes; }
        } counter;
        osmium::io::Reader reader(file, osmium::osm_entity_bits::node);
        osmium::apply(reader, counter);
        reader.close();
        ::_exit(::write(fds[1], &counter.nodes, sizeof counter.nodes) == sizeof counter.nodes ? 0 : 1);
    }
    ::close(fds[1]);
    uint64_t nodes = 0;
    if (::read(fds[0], &nodes, sizeof nodes) != sizeof nodes) nodes = 0;
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return nodes;
}

// mapgen's steps for an OpenStreetMap input, with the project's categories.
void build_map(const std::string& input, const std::string& output) {
    mapbuild::Mapping_options options;
    options.categories = mapbuild::read_category_table(std::string(NAV_SOURCE_DIR) + "/resources/maps/categories.json");
    mapbuild::prefer_returned_memory();
    mapbuild::Map_summary summary;
    mapbuild::Osm_extract extract;
    {
        const mapbuild::Kept_heap_top decoding;
        extract = mapbuild::read_osm_file(input, {}, options.categories, mapbuild::default_node_file_from_bytes, true);
    }
    mapbuild::give_back_free_memory();
    mapbuild::Database_spec spec = mapbuild::map_osm_extract(std::move(extract), options, summary);
    spec.options.keep_decoded = false;
    mapbuild::build_database(std::move(spec), output).image.write_file(output);
}

void BM_mapgen_peak_memory(benchmark::State& state) {
    const int k = int(state.range(0));
    const std::string input = input_for(k);
    if (input.empty() || !fs::exists(input)) {
        state.SkipWithError("no input (the extract, or osm-tile and osmium-tool for the tilings)");
        return;
    }
    const uint64_t nodes = count_nodes(input);
    const std::string output = (fs::temp_directory_path() / ("mapgen-bench-" + std::to_string(::getpid()) + ".ndb")).string();
    long peak_kib = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                build_map(input, output);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(child, &status, 0, &usage);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the build failed");
            break;
        }
        peak_kib = std::max(peak_kib, usage.ru_maxrss);
    }
    fs::remove(output);
    state.counters["input_nodes"] = double(nodes);
    state.counters["peak_MiB"] = double(peak_kib) / 1024.0;
    state.counters["bytes_per_node"] = double(peak_kib) * 1024.0 / double(nodes);
}
BENCHMARK(BM_mapgen_peak_memory)->ArgName("copies_per_side")->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
