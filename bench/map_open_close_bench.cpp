// Memory the running program keeps after opening and closing a map: the
// program starts headless with the Liechtenstein map as the navigator's,
// then a second copy of it is opened beside and closed again over HTTP
// ("zozodi.api.map.open", "zozodi.api.map.close"), as a remote client does.
// Prints the program's resident memory (and its anonymous part) before the
// cycles (once the program has started and one cycle has run) and after
// them, and the growth beside its goal: at most 2 MB over 300 cycles. The
// store gives a run 255 slots, so the cycles past that many opens fail
// (counted). NAV_BENCH_PROGRAM names another build of the program to
// measure (the same benchmark against a base build).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <json/value.h>

#include "../tests/support/program_process.h"
#include "../tests/support/remote_control_client.h"
#include "support/liechtenstein_graph.h"

namespace {

constexpr int kCycles = 300;
constexpr double kGoalMb = 2.0;

// A number field of /proc/PID/status (sizes in kB); -1 when absent.
long statusField(int pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

bool succeeded(const Json::Value& reply) { return reply["status"].asString() == "success"; }

void BM_map_open_close(benchmark::State& state) {
    navbench::Liechtenstein_map* map = navbench::liechtenstein_map();
    if (!map) {
        state.SkipWithError(("absent: " + navbench::liechtenstein_osm_file()).c_str());
        return;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("map_open_close_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "maps");
    for (const char* name : {"liechtenstein.ndb", "beside.ndb"})
        std::ofstream(dir / "maps" / name, std::ios::binary)
            .write(map->bytes->data(), std::streamsize(map->bytes->size()));

    const char* other = std::getenv("NAV_BENCH_PROGRAM");
    const std::filesystem::path port_file = dir / "port";
    navtest::ProgramProcess program(
        other && *other ? other : NAV_PROGRAM,
        {"--headless", "--appdir", dir.string(), "--port-file", port_file.string(), R"({"server": "127.0.0.1:0"})"},
        dir / "out.txt");
    const int port = navtest::waitForPortFile(program, port_file, std::chrono::seconds(60));
    const std::string host = R"({"path": ")" + (dir / "maps" / "liechtenstein.ndb").string() + R"("})";
    const std::string beside = R"({"path": ")" + (dir / "maps" / "beside.ndb").string() + R"("})";
    // The program's start-up (its threads, the renderer) is over before
    // anything is measured.
    if (port > 0) navtest::waitUntilStarted(port, std::chrono::seconds(60));
    if (port <= 0 || !succeeded(navtest::callCommand(port, "zozodi.api.map.open", host))) {
        state.SkipWithError("the program did not start or open the map");
        std::filesystem::remove_all(dir);
        return;
    }
    const int pid = program.pid();

    // One cycle first: what the first map opened beside makes once stays for
    // the run.
    navtest::callCommand(port, "zozodi.api.map.open", beside);
    navtest::callCommand(port, "zozodi.api.map.close", beside);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    for (auto _ : state) {
        const long rss0 = statusField(pid, "VmRSS"), anon0 = statusField(pid, "RssAnon");
        const long threads0 = statusField(pid, "Threads");
        long rssHalf = 0;
        int failed = 0;
        for (int i = 0; i < kCycles; ++i) {
            if (!succeeded(navtest::callCommand(port, "zozodi.api.map.open", beside)) ||
                !succeeded(navtest::callCommand(port, "zozodi.api.map.close", beside)))
                ++failed;
            if (i + 1 == kCycles / 2) rssHalf = statusField(pid, "VmRSS");
        }
        const long rss1 = statusField(pid, "VmRSS"), anon1 = statusField(pid, "RssAnon");
        const long threads1 = statusField(pid, "Threads");
        const double growthMb = double(rss1 - rss0) / 1024.0;
        std::printf("map.open/map.close x %d: RSS %.1f -> %.1f MB (anonymous %.1f -> %.1f MB), after %d cycles "
                    "%.1f MB; growth %.2f MB (%.1f KB per cycle), goal <= %.1f MB: %s; failed cycles %d; threads %ld -> %ld\n",
                    kCycles, rss0 / 1024.0, rss1 / 1024.0, anon0 / 1024.0, anon1 / 1024.0, kCycles / 2,
                    rssHalf / 1024.0, growthMb, double(rss1 - rss0) / kCycles, kGoalMb,
                    growthMb <= kGoalMb ? "met" : "missed", failed, threads0, threads1);
        state.counters["rss_growth_mb"] = growthMb;
        state.counters["failed_cycles"] = failed;
    }
    program.signal(SIGTERM);
    program.wait(std::chrono::seconds(30));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_map_open_close)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
