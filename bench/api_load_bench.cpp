// The remote-control server under the load of scripts/api-load.sh: 32
// clients that keep their connections ask for
// "zozodi.api.events.currentTimestamp" one request after the other, from
// two client threads, for five seconds after one second of warm-up.
// Prints requests per second, the 50th and 99th percentile latency beside
// the goal of 5 ms at the 99th, and what each request costs the program:
// its voluntary and involuntary context switches (all threads, from
// /proc), its user and system CPU time and its system calls (where the
// kernel lets the benchmark count them: tracefs and root). The goal stands
// beside one nginx worker under the same load: scripts/api-load-vs-nginx.sh
// runs both.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/program_process.h"
#include "support/process_counters.h"
#include "support/syscall_counter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each client thread drives connections / clientThreads of these, 16 here. The split is an integer
// division, so a count that does not divide evenly leaves the remainder unopened.
constexpr int connections = 32;
constexpr int clientThreads = 2;
constexpr double goalP99Ms = 5.0;

// The socket is non-blocking, so connect usually returns EINPROGRESS. That counts as success and
// the descriptor is returned before the handshake ends. TCP_NODELAY keeps the small requests from
// being held back by Nagle's algorithm.
int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// `in` gathers the received bytes until a whole answer is there. `sent` stamps the connection's
// one outstanding request, which is what the latency is measured from.
struct Client {
    int fd = -1;
    std::string in;
    Clock::time_point sent;
};

// One client thread: its connections each send a request, wait for the
// whole answer and send the next, until `stop`; latencies after `measureFrom`.
void drive(int port, int count, const std::atomic<bool>& stop, const std::atomic<bool>& measuring,
           std::vector<double>& latenciesMs, long long& answers, bool& failed) {
    // Keep-alive lets every request of a connection reuse the same socket, so the load measures
    // request handling rather than connection setup.
    const std::string request =
        "GET /api/json/zozodi.api.events.currentTimestamp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Connection: keep-alive\r\n\r\n";
    // Each socket is registered with its index in `clients` as the event data, so a ready event
    // leads straight back to its Client.
    const int epoll = epoll_create1(0);
    std::vector<Client> clients(static_cast<size_t>(count));
    for (size_t i = 0; i < clients.size(); ++i) {
        clients[i].fd = connectTo(port);
        // A connection that cannot open marks the thread failed but the loop continues. The
        // receive loop below then never runs, because `failed` is already set.
        if (clients[i].fd < 0) {
            failed = true;
            continue;
        }
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = i;
        epoll_ctl(epoll, EPOLL_CTL_ADD, clients[i].fd, &e);
    }
    // The clock is stamped before the send, so the latency covers the write as well. A send that
    // writes less than the whole request counts as a failure.
    auto send = [&](Client& c) {
        c.sent = Clock::now();
        if (::send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) failed = true;
    };
    // The non-blocking connects finish before the first send is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (Client& c : clients)
        if (c.fd >= 0) send(c);
    epoll_event events[64];
    char buffer[16384];
    // The 100 ms epoll timeout means a quiet thread still notices `stop` within about a tenth of a
    // second.
    while (!stop.load() && !failed) {
        const int ready = epoll_wait(epoll, events, 64, 100);
        for (int i = 0; i < ready; ++i) {
            Client& c = clients[events[i].data.u64];
            const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
            // A zero return means the server closed the connection, which is a failure. EAGAIN
            // only means the readiness was spurious.
            if (got <= 0) {
                if (got < 0 && errno == EAGAIN) continue;
                failed = true;
                break;
            }
            c.in.append(buffer, size_t(got));
            const size_t head = c.in.find("\r\n\r\n");
            if (head == std::string::npos) continue;
            // The body length must come from a Content-Length header inside the head; an answer
            // without one fails the run.
            const size_t length = c.in.find("Content-Length: ");
            if (length == std::string::npos || length > head) {
                failed = true;
                break;
            }
            // The 16 skips past the text "Content-Length: ", and stoul stops at the "\r\n".
            // Example: a head ending at offset 100 with "Content-Length: 27" is complete once `in`
            // holds 100 + 4 + 27 = 131 bytes.
            const size_t body = std::stoul(c.in.substr(length + 16));
            if (c.in.size() < head + 4 + body) continue;
            c.in.erase(0, head + 4 + body);
            // Answers during warm-up are read and answered with a new request but not recorded, so
            // only the five measured seconds count.
            if (measuring.load()) {
                latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - c.sent).count());
                ++answers;
            }
            // The next request goes out only after the whole answer arrives. Each connection
            // therefore has exactly one request in flight.
            send(c);
        }
    }
    for (Client& c : clients)
        if (c.fd >= 0) close(c.fd);
    close(epoll);
}

// Takes a copy because it sorts. The index p × size is clamped to the last element. Example: 1000
// samples at p = 0.99 give index 990, and at p = 0.5 give index 500.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void BM_api_load(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("api_load_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path portFile = dir / "port";
    // Passing port 0 in the JSON lets the system choose a free port. The program writes that port
    // to the port file, which is waited on for up to 60 seconds.
    navtest::ProgramProcess program(
        NAV_PROGRAM,
        {"--headless", "--appdir", dir.string(), "--port-file", portFile.string(), R"({"server": "127.0.0.1:0"})"},
        dir / "out.txt");
    const int port = navtest::waitForPortFile(program, portFile, std::chrono::seconds(60));
    if (port <= 0) {
        state.SkipWithError("the program did not start");
        std::filesystem::remove_all(dir);
        return;
    }
    for (auto _ : state) {
        std::atomic<bool> stop{false}, measuring{false};
        std::vector<std::vector<double>> latencies(clientThreads);
        std::vector<long long> answers(clientThreads, 0);
        // Each thread has its own flag, latency vector and answer count, so no two threads write
        // the same variable.
        bool failedFlags[clientThreads] = {};
        std::vector<std::thread> threads;
        for (int t = 0; t < clientThreads; ++t)
            threads.emplace_back(drive, port, connections / clientThreads, std::cref(stop), std::cref(measuring),
                                 std::ref(latencies[size_t(t)]), std::ref(answers[size_t(t)]),
                                 std::ref(failedFlags[t]));
        // This is the one-second warm-up. The counters are read only after it.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const navbench::Syscall_counter syscalls(program.pid());
        const long long syscallsBefore = syscalls.total();
        const navbench::Process_counters before = navbench::process_counters(program.pid());
        const auto started = Clock::now();
        measuring = true;
        std::this_thread::sleep_for(std::chrono::seconds(5));
        measuring = false;
        // The rate uses the elapsed time actually measured rather than the nominal five seconds.
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        const navbench::Process_counters after = navbench::process_counters(program.pid());
        const long long syscallsAfter = syscalls.total();
        // The clients stop only after the second snapshot, so the closing connections are not
        // counted.
        stop = true;
        for (std::thread& t : threads) t.join();
        std::vector<double> all;
        long long total = 0;
        bool failed = false;
        for (int t = 0; t < clientThreads; ++t) {
            all.insert(all.end(), latencies[size_t(t)].begin(), latencies[size_t(t)].end());
            total += answers[size_t(t)];
            failed = failed || failedFlags[t];
        }
        if (failed || total == 0) {
            state.SkipWithError("a connection failed");
            break;
        }
        const double n = double(total);
        const double p50 = percentile(all, 0.5), p99 = percentile(all, 0.99);
        // Every delta is divided by the answers recorded in the window. Example: 80,000 answers
        // over 5 s give 16,000 requests per second.
        const double voluntary = double(after.voluntary - before.voluntary) / n;
        const double involuntary = double(after.involuntary - before.involuntary) / n;
        const double userUs = (after.user_us - before.user_us) / n;
        const double systemUs = (after.system_us - before.system_us) / n;
        char calls[64] = "not counted (needs tracefs and root)";
        if (syscalls.counting())
            std::snprintf(calls, sizeof calls, "%.2f", double(syscallsAfter - syscallsBefore) / n);
        std::printf("api load, %d kept-alive connections: %.0f requests/s; latency p50 %.2f ms, p99 %.2f ms "
                    "(goal: p99 <= %.1f ms); per request: %.2f voluntary and %.2f involuntary context switches "
                    "of the program, CPU %.1f us user + %.1f us system, system calls %s\n",
                    connections, n / seconds, p50, p99, goalP99Ms, voluntary, involuntary, userUs, systemUs, calls);
        state.counters["requests_per_s"] = n / seconds;
        state.counters["p50_ms"] = p50;
        state.counters["p99_ms"] = p99;
        state.counters["goal_p99_ms"] = goalP99Ms;
        state.counters["voluntary_switches_per_request"] = voluntary;
        state.counters["involuntary_switches_per_request"] = involuntary;
        state.counters["cpu_us_per_request"] = userUs + systemUs;
        if (syscalls.counting())
            state.counters["syscalls_per_request"] = double(syscallsAfter - syscallsBefore) / n;
    }
    // The program gets SIGTERM and up to 30 seconds to exit before its folder is removed.
    program.signal(SIGTERM);
    program.wait(std::chrono::seconds(30));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_api_load)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
