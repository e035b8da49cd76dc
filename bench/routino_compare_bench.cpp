// Routes of the running program beside Routino's on the Liechtenstein map,
// each asked for as a remote client asks: "zozodi.api.route.create" with
// the two points (no heading, no position) over HTTP, then
// "zozodi.api.route.info" for its distance. The 100 seeded pairs of the
// router tests; the program's default strategy and a fastest strategy
// ("Time/distance preference" 0) beside Routino's quickest route (its own
// motorcar profile), the default and a pure-distance strategy beside its
// shortest route with neutral preferences. Both routes' lengths are
// measured along their points alike. Prints every pair (lengths and times) and a
// summary per strategy. Our time is a create's round trip through the
// program's HTTP server on one kept-alive connection, a strategy's creates
// one after another; Routino's a process run, start-up included. Only
// Routino's programs are installed here, not its library: our median goes
// beside the library's in-process time for the quickest routes on these
// pairs as measured on this kind of machine (1.08 ms), the goal. What a
// create and its info cost the program (context switches, CPU time, from
// /proc, in all and on the route manager's, guidance's and the HTTP
// server's threads) varies less with the machine's load than the round
// trip.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "../tests/router/routino_comparison_support.h"
#include "../tests/support/program_process.h"
#include "navcore/geo_math.h"
#include "navcore/router/crouter.h"
#include "support/liechtenstein_graph.h"
#include "support/process_counters.h"

namespace {

using namespace navcore;
using Clock = std::chrono::steady_clock;

// Routino's library, in process, quickest routes on these pairs.
constexpr double goal_ms = 1.08;

// One kept-alive connection to the program's server, as a remote client
// that sends command after command holds it.
class Connection {
public:
    explicit Connection(int port) : port_(port) {}
    ~Connection() { drop(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The command's answer; null when nobody answers. A connection the
    // server closed is opened again once.
    Json::Value call(const std::string& command, const Json::Value& args) {
        Json::StreamWriterBuilder w;
        w["indentation"] = "";
        const std::string body = Json::writeString(w, args);
        const std::string request = "POST /api/json/" + command +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string reply;
            if (connected() && exchange(request, reply)) return parse(reply);
            drop();
        }
        return Json::Value();
    }

private:
    bool connected() {
        if (fd_ >= 0) return true;
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval t{60, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        const int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
        drop();
        return false;
    }
    void drop() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // Sends the request and reads one whole answer, its body as long as its
    // Content-Length says.
    bool exchange(const std::string& request, std::string& reply) {
        if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) return false;
        char buffer[65536];
        size_t wanted = std::string::npos;
        while (wanted == std::string::npos || reply.size() < wanted) {
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            reply.append(buffer, size_t(got));
            const size_t head = reply.find("\r\n\r\n");
            if (wanted == std::string::npos && head != std::string::npos) {
                const size_t at = reply.find("Content-Length: ");
                if (at == std::string::npos || at > head) return false;
                wanted = head + 4 + std::stoul(reply.substr(at + 16));
            }
        }
        return true;
    }
    static Json::Value parse(const std::string& reply) {
        Json::Value value;
        const size_t at = reply.find("\r\n\r\n");
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        reader->parse(reply.data() + at + 4, reply.data() + reply.size(), &value, &errors);
        return value;
    }

    int port_;
    int fd_ = -1;
};

Json::Value degrees(Geo_point g) {
    Json::Value p(Json::objectValue);
    p["lat"] = g.lat * 180 / M_PI;
    p["lon"] = g.lon * 180 / M_PI;
    return p;
}

struct Outcome {
    std::optional<double> length;
    double ms = 0;
};

struct Strategy {
    const char* name;
    const char* strategy_id;  // "" for the program's default
    std::string routino_mode;
    std::vector<Outcome> ours, theirs;
    // The program's costs over the strategy's creates and infos.
    double voluntary = 0, involuntary = 0, cpu_us = 0;
    // CPU of the threads a create passes through: the route manager's,
    // guidance's and the HTTP server's.
    double route_manager_us = 0, guidance_us = 0, http_us = 0;
};

void BM_routino_compare(benchmark::State& state) {
    navbench::Liechtenstein_map* map = navbench::liechtenstein_map();
    if (!map) {
        state.SkipWithError(("absent: " + navbench::liechtenstein_osm_file()).c_str());
        return;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("routino_compare_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "maps");
    std::ofstream(dir / "maps" / "liechtenstein.ndb", std::ios::binary)
        .write(map->bytes->data(), std::streamsize(map->bytes->size()));
    std::ofstream(dir / "distance.routes", std::ios::binary)
        << R"([{"Usage": "Routing strategy", "Strategy id": "distance", "Time/distance preference": 1.0},
              {"Usage": "Routing strategy", "Strategy id": "fastest", "Time/distance preference": 0}])";
    std::filesystem::create_directories(dir / "routino");
    if (!navtest::build_routino_database((dir / "routino").string(), navbench::liechtenstein_osm_file())) {
        state.SkipWithError("planetsplitter failed");
        return;
    }
    std::vector<std::pair<Map_point, Map_point>> pairs;
    {
        CRouter graph(map->dataset, map->slot);
        pairs = navtest::random_road_point_pairs(graph, map->dataset->objects(), 100, 63);
    }

    const std::filesystem::path port_file = dir / "port";
    navtest::ProgramProcess program(
        NAV_PROGRAM,
        {"--headless", "--appdir", dir.string(), "--port-file", port_file.string(), R"({"server": "127.0.0.1:0"})"},
        dir / "out.txt");
    const int port = navtest::waitForPortFile(program, port_file, std::chrono::seconds(60));
    Connection server(port);
    Json::Value open(Json::objectValue);
    open["path"] = (dir / "maps" / "liechtenstein.ndb").string();
    if (port <= 0 || server.call("zozodi.api.map.open", open)["status"].asString() != "success") {
        state.SkipWithError("the program did not start or open the map");
        std::filesystem::remove_all(dir);
        return;
    }

    const std::string shortest = std::string("--shortest ") + navtest::routino_neutral_preferences();
    // In this order: a strategy a create names stays the current one. The
    // default strategy is a short one: it goes beside both Routino routes.
    std::vector<Strategy> strategies = {{"default", "", "--quickest", {}, {}},
                                        {"default/shortest", "", shortest, {}, {}},
                                        {"distance", "distance", shortest, {}, {}},
                                        {"fastest", "fastest", "--quickest", {}, {}}};
    for (auto _ : state) {
        for (Strategy& s : strategies) {
            s.ours.clear();
            s.theirs.clear();
            s.voluntary = s.involuntary = s.cpu_us = 0;
            s.route_manager_us = s.guidance_us = s.http_us = 0;
            // Counted over the strategy's creates and infos as a whole: reading
            // /proc between two creates would put a pause between them that
            // a client sending one route after another does not make.
            const navbench::Process_counters before = navbench::process_counters(program.pid());
            for (const auto& [a, b] : pairs) {
                const Geo_point ga = map_point_to_geo(a.x, a.y), gb = map_point_to_geo(b.x, b.y);
                Json::Value create(Json::objectValue);
                create["points"].append(degrees(ga));
                create["points"].append(degrees(gb));
                if (*s.strategy_id) create["strategy"] = s.strategy_id;
                auto started = Clock::now();
                const bool made = server.call("zozodi.api.route.create", create)["status"].asString() == "success";
                const double ours_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                std::optional<double> length;
                if (made) length = server.call("zozodi.api.route.info", Json::Value())["result"]["distanceToDest"].asDouble();
                s.ours.push_back({length, ours_ms});
            }
            const navbench::Process_counters after = navbench::process_counters(program.pid());
            s.voluntary += double(after.voluntary - before.voluntary);
            s.involuntary += double(after.involuntary - before.involuntary);
            s.cpu_us += after.user_us + after.system_us - before.user_us - before.system_us;
            auto spent = [](const std::map<std::string, double>& was, const std::map<std::string, double>& is,
                            const char* thread) {
                auto w = was.find(thread);
                auto i = is.find(thread);
                if (i == is.end()) return 0.0;
                return i->second - (w == was.end() ? 0.0 : w->second);
            };
            // The route hint saver's thread, started by the route
            // manager's, bears its name too.
            s.route_manager_us += spent(before.first_thread_cpu_us, after.first_thread_cpu_us, "RouteManager");
            s.guidance_us += spent(before.thread_cpu_us, after.thread_cpu_us, "route_nav");
            s.http_us += spent(before.thread_cpu_us, after.thread_cpu_us, "HttpApiWorker") +
                         spent(before.thread_cpu_us, after.thread_cpu_us, "HttpApiServer");
            // Routino's runs after ours: a process run in between would
            // leave each of our creates to start from cold caches, which a
            // client sending routes one after another does not see.
            for (const auto& [a, b] : pairs) {
                const Geo_point ga = map_point_to_geo(a.x, a.y), gb = map_point_to_geo(b.x, b.y);
                const auto started = Clock::now();
                std::optional<double> theirs = navtest::routino_length((dir / "routino").string(), s.routino_mode, ga, gb);
                s.theirs.push_back({theirs, std::chrono::duration<double, std::milli>(Clock::now() - started).count()});
            }
        }
    }
    program.signal(SIGTERM);
    program.wait(std::chrono::seconds(30));

    std::printf("pair");
    for (const Strategy& s : strategies) std::printf("  %s: ours m / ms, Routino m / ms", s.name);
    std::printf("\n");
    for (size_t i = 0; i < pairs.size(); ++i) {
        std::printf("%3zu", i);
        for (const Strategy& s : strategies)
            std::printf("  %8.0f %6.2f %8.0f %6.2f", s.ours[i].length.value_or(-1), s.ours[i].ms,
                        s.theirs[i].length.value_or(-1), s.theirs[i].ms);
        std::printf("\n");
    }
    for (const Strategy& s : strategies) {
        std::vector<double> ours_ms, theirs_ms, diff;
        int missing = 0;
        double largest = 0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            ours_ms.push_back(s.ours[i].ms);
            theirs_ms.push_back(s.theirs[i].ms);
            if (!s.ours[i].length || !s.theirs[i].length) {
                ++missing;
                continue;
            }
            double d = std::fabs(*s.ours[i].length - *s.theirs[i].length) / std::max(*s.theirs[i].length, 1.0);
            diff.push_back(d);
            largest = std::max(largest, d);
        }
        const double om = navtest::percentile(ours_ms, 0.5), o95 = navtest::percentile(ours_ms, 0.95);
        const double tm = navtest::percentile(theirs_ms, 0.5), t95 = navtest::percentile(theirs_ms, 0.95);
        std::printf("%s: ours (a create over HTTP) median %.2f ms, 95th %.2f ms; Routino (per process run) median "
                    "%.2f ms, 95th %.2f ms; ratio %.2f; length difference median %.2f %%, 90th percentile %.2f %%, "
                    "largest %.2f %%; pairs without a route on either side %d\n",
                    s.name, om, o95, tm, t95, tm > 0 ? om / tm : 0, navtest::percentile(diff, 0.5) * 100,
                    navtest::percentile(diff, 0.9) * 100, largest * 100, missing);
        const double n = double(pairs.size());
        std::printf("%s: route.create median %.2f ms (goal: at most %.2f ms, Routino's library in-process); per "
                    "create and info the program took %.1f voluntary and %.1f involuntary context switches and "
                    "%.0f us of CPU, of which the route manager's thread %.0f us, guidance's %.0f us and the HTTP "
                    "server's %.0f us\n",
                    s.name, om, goal_ms, s.voluntary / n, s.involuntary / n, s.cpu_us / n, s.route_manager_us / n,
                    s.guidance_us / n, s.http_us / n);
        state.counters[std::string(s.name) + "_ours_median_ms"] = om;
        state.counters[std::string(s.name) + "_goal_ms"] = goal_ms;
        state.counters[std::string(s.name) + "_switches_per_create"] = s.voluntary / n;
        state.counters[std::string(s.name) + "_cpu_us_per_create"] = s.cpu_us / n;
        state.counters[std::string(s.name) + "_route_manager_us_per_create"] = s.route_manager_us / n;
        state.counters[std::string(s.name) + "_routino_median_ms"] = tm;
        state.counters[std::string(s.name) + "_median_diff_%"] = navtest::percentile(diff, 0.5) * 100;
        state.counters[std::string(s.name) + "_p90_diff_%"] = navtest::percentile(diff, 0.9) * 100;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_routino_compare)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
