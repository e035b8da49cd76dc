#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "ApiTestCommands.h"
#include "zozodi/api/CApiEventQueue.h"
#include "zozodi/api/CHttpApiServerProc.h"
#include "zozodi/base/CThread.h"
#include "support/log_capture.h"
#include "support/slowness.h"

using zozodi::CHttpApiServerProc;
using zozodi::CRefPtr;

namespace {

// Polls a condition for up to five seconds (longer in slow builds).
template <class F>
bool eventually(F condition) {
    int64_t end = platform::tick_count_ms() + 5000 * navtest::kSlowness;
    while (!condition()) {
        if (platform::tick_count_ms() > end) return false;
        platform::sleep_ms(5);
    }
    return true;
}

int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Everything the server answers, waiting at most ms for each piece.
std::string readReply(int fd, int ms) {
    timeval t{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    std::string reply;
    char buffer[4096];
    for (;;) {
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        reply.append(buffer, static_cast<size_t>(got));
    }
    return reply;
}

const std::string timestampRequest =
    "POST /api/json HTTP/1.1\r\nContent-Length: 47\r\n\r\n"
    "{\"method\":\"zozodi.api.events.currentTimestamp\"}";

// A request that asks to keep the connection open.
std::string keptAlive(const std::string& command, const std::string& body = "{}") {
    return "POST /api/json/" + command + " HTTP/1.1\r\nConnection: keep-alive\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One answer on a connection that stays open: the header, then as many
// bytes as its Content-Length says; empty when it does not come within ms.
std::string readOneReply(int fd, int ms) {
    timeval t{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    std::string reply;
    char byte;
    while (reply.find("\r\n\r\n") == std::string::npos) {
        if (recv(fd, &byte, 1, 0) != 1) return "";
        reply += byte;
    }
    const size_t at = reply.find("Content-Length: ");
    if (at == std::string::npos) return reply;
    size_t length = std::stoul(reply.substr(at + 16));
    std::string body(length, '\0');
    for (size_t got = 0; got < length;) {
        ssize_t n = recv(fd, body.data() + got, length - got, 0);
        if (n <= 0) return "";
        got += static_cast<size_t>(n);
    }
    return reply + body;
}

// Whether the server has closed this connection (without waiting).
bool closedByServer(int fd) {
    char byte;
    const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Sends a request and waits for its whole answer; the time it took in ms,
// or -1 when no answer came within five seconds.
int64_t timedRequest(int port, const std::string& request, std::string& reply) {
    const int64_t start = platform::tick_count_ms();
    int fd = connectTo(port);
    if (fd < 0) return -1;
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    reply = readReply(fd, 5000);
    close(fd);
    return reply.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 ? platform::tick_count_ms() - start : -1;
}

// Lets the test process hold many connections (each end is a file of ours).
void allowFiles(rlim_t wanted) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < wanted) {
        files.rlim_cur = std::min(wanted, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

// A server on the loopback address and the given port, on its own thread.
struct RunningServer {
    explicit RunningServer(const char* port, const zozodi::HttpApiLimits& limits = {},
                           CHttpApiServerProc::ListenObserver observer = {})
        : server(new CHttpApiServerProc("127.0.0.1", port, limits)) {
        server->setListenObserver(std::move(observer));
        thread = zozodi::CThread::create(server.get(), "HttpApiServer", false, 0, 0);
    }
    // The server drains for two seconds and gives its workers two more.
    ~RunningServer() { zozodi::CThread::Destroy(thread, true, 5000 * navtest::kSlowness); }
    CRefPtr<CHttpApiServerProc> server;
    zozodi::CThread* thread;
};

TEST(HttpApiServerTest, StartsOnlyForAServerString) {
    const int threads = platform::running_thread_count();
    Json::Value config(Json::objectValue);
    EXPECT_FALSE(CHttpApiServerProc::start(config));
    config["server"] = 5588;
    EXPECT_FALSE(CHttpApiServerProc::start(config));
    config["server"] = Json::Value(Json::objectValue);
    EXPECT_FALSE(CHttpApiServerProc::start(config));
    EXPECT_FALSE(CHttpApiServerProc::start(Json::Value("127.0.0.1")));
    EXPECT_EQ(platform::running_thread_count(), threads);
}

// A port the resolver would wrap (99999 listened on 34463, 65536 on a port
// of the system's choice) or that is no number starts no server: the
// remote control stays off, and the log and stderr say why.
TEST(HttpApiServerTest, APortThatIsNoPortStartsNoServerAndSaysWhy) {
    const int threads = platform::running_thread_count();
    for (const char* value : {"127.0.0.1:99999", ":65536", ":4294967297", ":-1", ":+80", ":http", ":5588x", ": 80",
                              ":0x50"}) {
        SCOPED_TRACE(value);
        Json::Value config(Json::objectValue);
        config["server"] = value;
        navtest::LogCapture log;
        testing::internal::CaptureStderr();
        CRefPtr<CHttpApiServerProc> server = CHttpApiServerProc::start(config);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(server);
        if (server) server->requestStop();
        const std::string port = std::string(value).substr(std::string(value).find(':') + 1);
        const std::string why = "remote control: not started: the port \"" + port +
                                "\" of \"server\" is not a number from 0 to 65535";
        EXPECT_TRUE(log.contains(why)) << why;
        EXPECT_NE(printed.find(why), std::string::npos) << printed;
    }
    EXPECT_TRUE(eventually([&] { return platform::running_thread_count() == threads; }));
}

// Stops a server that start() made and waits for its thread to go.
void stopStarted(const CRefPtr<CHttpApiServerProc>& server, int threadsBefore) {
    server->requestStop();
    EXPECT_TRUE(eventually([&] { return platform::running_thread_count() == threadsBefore; }));
}

TEST(HttpApiServerTest, StartSplitsHostAndPortAndAppliesTheAccessSettings) {
    const struct {
        const char* value;
        const char* host;
        const char* port;
    } splits[] = {{"127.0.0.1:0", "127.0.0.1", "0"}, {":0", "", "0"}};
    for (const auto& split : splits) {
        const int threads = platform::running_thread_count();
        Json::Value config(Json::objectValue);
        config["server"] = split.value;
        config["server token"] = "s3cret";
        config["server max body"] = 16;
        CRefPtr<CHttpApiServerProc> server = CHttpApiServerProc::start(config);
        ASSERT_TRUE(server) << split.value;
        EXPECT_EQ(server->host(), split.host);
        EXPECT_EQ(server->port(), split.port);
        ASSERT_TRUE(eventually([&] { return server->boundPort() != 0; })) << split.value;
        // An empty host is the loopback address.
        auto ask = [&](const std::string& request) {
            int fd = connectTo(server->boundPort());
            send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            std::string reply = readReply(fd, 5000);
            close(fd);
            return reply.substr(0, reply.find("\r\n"));
        };
        const std::string body = "{\"method\":\"zozodi.api.events.currentTimestamp\"}";
        EXPECT_EQ(ask("GET /api/json/zozodi.api.events.currentTimestamp HTTP/1.1\r\nAuthorization: Bearer s3cret\r\n\r\n"),
                  "HTTP/1.1 200 OK");
        EXPECT_EQ(ask("GET /api/json/zozodi.api.events.currentTimestamp HTTP/1.1\r\n\r\n"), "HTTP/1.1 401 Unauthorized");
        EXPECT_EQ(ask("POST /api/json HTTP/1.1\r\nAuthorization: Bearer s3cret\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body),
                  "HTTP/1.1 400 Bad Request");
        stopStarted(server, threads);
    }
}

// The refusals of the access checks, as a client of the real server sees them.
TEST(HttpApiServerTest, RefusesOversizedRequestsWrongHostsAndMissingTokens) {
    zozodi::HttpApiLimits limits;
    limits.configuredHost = "nav.example";
    limits.token = "s3cret";
    RunningServer running("0", limits);
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    const std::string port = std::to_string(running.server->boundPort());
    const std::string call = "GET /api/json/zozodi.api.events.currentTimestamp HTTP/1.1\r\n";
    const std::string token = "Authorization: Bearer s3cret\r\n";
    const std::string bigBody(zozodi::HttpApiLimits::defaultMaxBodyBytes + 1, ' ');
    const struct {
        const char* name;
        std::string request;
        const char* status;
        const char* error;
    } cases[] = {
        {"served", call + "Host: nav.example:" + port + "\r\n" + token + "\r\n", "200 OK", nullptr},
        {"loopback literal", call + "Host: 127.0.0.1:" + port + "\r\n" + token + "\r\n", "200 OK", nullptr},
        {"wrong host", call + "Host: evil.example:" + port + "\r\n" + token + "\r\n", "403 Forbidden",
         "{\"code\":\"forbidden\",\"message\":\"host not allowed\"}"},
        {"missing token", call + "Host: localhost\r\n\r\n", "401 Unauthorized",
         "{\"code\":\"unauthorized\",\"message\":\"missing or wrong token\"}"},
        {"wrong token", call + "Authorization: Bearer guess\r\n\r\n", "401 Unauthorized",
         "{\"code\":\"unauthorized\",\"message\":\"missing or wrong token\"}"},
        {"header too large", call + "X-Pad: " + std::string(9000, 'p') + "\r\n" + token + "\r\n", "400 Bad Request",
         "{\"code\":\"invalidRequest\",\"message\":\"request too large\"}"},
        {"body too large", "POST /api/json HTTP/1.1\r\n" + token + "Content-Length: " + std::to_string(bigBody.size()) +
                               "\r\n\r\n" + bigBody,
         "400 Bad Request", "{\"code\":\"invalidRequest\",\"message\":\"request too large\"}"},
    };
    for (const auto& c : cases) {
        int fd = connectTo(running.server->boundPort());
        ASSERT_GE(fd, 0);
        send(fd, c.request.data(), c.request.size(), MSG_NOSIGNAL);
        std::string reply = readReply(fd, 5000);
        close(fd);
        EXPECT_EQ(reply.rfind(std::string("HTTP/1.1 ") + c.status + "\r\n", 0), 0u) << c.name << ": " << reply;
        if (c.error) {
            EXPECT_NE(reply.find(std::string("\"error\":") + c.error), std::string::npos) << c.name << ": " << reply;
        }
    }
}

// Clients that send nothing, or trickle a request too slowly, lose their
// slot without an answer.
TEST(HttpApiServerTest, DropsIdleAndSlowClients) {
    zozodi::HttpApiLimits limits;
    limits.idleTimeoutMs = 150;
    limits.requestTimeoutMs = 600;
    RunningServer running("0", limits);
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    auto& open = CHttpApiServerProc::connectionsOpen();
    auto& inFlight = zozodi::http_api_requests_in_flight();
    const int32_t base = open.load();
    const int32_t working = inFlight.load();

    int idle = connectTo(running.server->boundPort());
    ASSERT_TRUE(eventually([&] { return open.load() == base + 1; }));
    // Waiting for a request is not working on one.
    EXPECT_EQ(inFlight.load(), working);
    const int64_t connected = platform::tick_count_ms();
    EXPECT_EQ(readReply(idle, 5000), "");  // ends when the server closes, well before 5 s
    EXPECT_GE(platform::tick_count_ms() - connected, 100);
    EXPECT_TRUE(eventually([&] { return open.load() == base; }));
    close(idle);

    // Never idle for long, but the whole request takes too long.
    int slow = connectTo(running.server->boundPort());
    const std::string request = "GET /api/json/zozodi.api.events.currentTimestamp HTTP/1.1\r\nX-Slow: ";
    const int64_t started = platform::tick_count_ms();
    bool dropped = false;
    for (size_t i = 0; !dropped && platform::tick_count_ms() - started < 5000; ++i) {
        if (send(slow, &request[i % request.size()], 1, MSG_NOSIGNAL) < 0) dropped = true;
        char byte;
        if (recv(slow, &byte, 1, MSG_DONTWAIT) == 0) dropped = true;
        platform::sleep_ms(50);
    }
    EXPECT_TRUE(dropped);
    EXPECT_GE(platform::tick_count_ms() - started, 550);
    close(slow);
    EXPECT_TRUE(eventually([&] { return open.load() == base; }));
    EXPECT_EQ(inFlight.load(), working);
}

// A kept-alive connection goes back to waiting without waking the server's
// loop: its next request is still answered at once, and once the client
// falls silent it is dropped an idle time after its last answer, not later.
TEST(HttpApiServerTest, KeptAliveAnswersComeAtOnceAndTheSilentClientIsDroppedInTime) {
    zozodi::HttpApiLimits limits;
    limits.idleTimeoutMs = 2000;
    limits.requestTimeoutMs = 2000;
    RunningServer running("0", limits);
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    const int fd = connectTo(running.server->boundPort());
    ASSERT_GE(fd, 0);
    int64_t answered = 0;
    for (int i = 0; i < 50; ++i) {
        const std::string request = keptAlive("zozodi.api.test.echo", "[" + std::to_string(i) + "]");
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        // Well within the idle time: an answer that waited for the loop's
        // next deadline would come only after it.
        const std::string reply = readOneReply(fd, 1000);
        ASSERT_NE(reply.find("{\"result\":[" + std::to_string(i) + "],"), std::string::npos) << i << ": " << reply;
        answered = platform::tick_count_ms();
    }
    EXPECT_EQ(readReply(fd, 5000), "");  // to the server's close
    const int64_t silent = platform::tick_count_ms() - answered;
    EXPECT_GE(silent, 1900);
    EXPECT_LT(silent, 3000 * navtest::kSlowness);
    close(fd);
}

// A client that asks for a large answer and never reads it: the answer
// waits in the server without a worker, and the client is dropped once it
// has taken nothing for the idle time.
TEST(HttpApiServerTest, AnAnswerNobodyReadsHoldsNoWorkerAndIsDropped) {
    zozodi::HttpApiLimits limits;
    limits.idleTimeoutMs = 1000;
    RunningServer running("0", limits);
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    auto& open = CHttpApiServerProc::connectionsOpen();
    auto& inFlight = zozodi::http_api_requests_in_flight();
    const int32_t base = open.load();
    const int32_t working = inFlight.load();
    // A small receive window (set before connecting, so that it counts):
    // the answer cannot all wait in the sockets' buffers.
    int reader = socket(AF_INET, SOCK_STREAM, 0);
    int buffer = 4096;
    setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(running.server->boundPort()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(reader, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::string big = "{\"bytes\":8000000}";
    const std::string request = "POST /api/json/zozodi.api.test.bytes HTTP/1.1\r\nContent-Length: " +
                                std::to_string(big.size()) + "\r\n\r\n" + big;
    send(reader, request.data(), request.size(), MSG_NOSIGNAL);
    // Made (the first bytes arrive), partly sent, and left to the loop.
    pollfd arrived{reader, POLLIN, 0};
    ASSERT_EQ(poll(&arrived, 1, 30000), 1);
    const int64_t waiting = platform::tick_count_ms();
    ASSERT_TRUE(eventually([&] { return open.load() == base + 1 && inFlight.load() == working; }));
    EXPECT_TRUE(eventually([&] { return open.load() == base; }));
    EXPECT_GE(platform::tick_count_ms() - waiting, 500);
    EXPECT_TRUE(closedByServer(reader) || readReply(reader, 5000).size() < 8000000u);
    close(reader);
}

// Idle connections and clients that send their requests slowly wait without
// a worker: with 200 of the first and 64 of the second open (and deadlines
// far away, so that none is dropped), every normal request is answered, and
// the server runs no thread more than before.
TEST(HttpApiServerTest, IdleAndSlowConnectionsHoldNoWorker) {
    allowFiles(4096);
    zozodi::HttpApiLimits limits;
    limits.idleTimeoutMs = 120000;
    limits.requestTimeoutMs = 120000;
    RunningServer running("0", limits);
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    const int port = running.server->boundPort();
    auto& open = CHttpApiServerProc::connectionsOpen();
    auto& inFlight = zozodi::http_api_requests_in_flight();
    const int32_t base = open.load();
    const int32_t working = inFlight.load();
    std::string reply;
    ASSERT_GE(timedRequest(port, timestampRequest, reply), 0) << reply;
    const int threads = platform::running_thread_count();

    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) idle.push_back(connectTo(port));
    std::vector<int> slow;
    const std::string part = "POST /api/json HTTP/1.1\r\nContent-Length: 47\r\n\r\n{\"method\":";
    for (int i = 0; i < 64; ++i) {
        slow.push_back(connectTo(port));
        send(slow.back(), part.data(), part.size(), MSG_NOSIGNAL);
    }
    ASSERT_TRUE(eventually([&] { return open.load() == base + 264; }));
    int64_t slowest = 0;
    for (int i = 0; i < 20; ++i) {
        // The slow ones go on sending, a byte each round.
        for (int fd : slow) send(fd, " ", 1, MSG_NOSIGNAL);
        const int64_t took = timedRequest(port, timestampRequest, reply);
        ASSERT_GE(took, 0) << "request " << i << ": " << reply;
        slowest = std::max(slowest, took);
    }
    ::testing::Test::RecordProperty("slowest_ms", std::to_string(slowest));
    EXPECT_EQ(platform::running_thread_count(), threads);
    EXPECT_EQ(inFlight.load(), working);
    // Nobody was dropped to make room (the normal ones are counted out).
    EXPECT_TRUE(eventually([&] { return open.load() == base + 264; })) << open.load() - base;
    for (int fd : idle) EXPECT_FALSE(closedByServer(fd));
    for (int fd : slow) EXPECT_FALSE(closedByServer(fd));
    for (int fd : idle) close(fd);
    for (int fd : slow) close(fd);
    EXPECT_TRUE(eventually([&] { return open.load() == base; }));
}

// Long-polls wait on the event queue, not on a worker: more of them than
// there are workers leave normal requests answered, and one event answers
// them all.
TEST(HttpApiServerTest, LongPollsWaitWithoutAWorker) {
    RunningServer running("0");
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    const int port = running.server->boundPort();
    auto& queue = zozodi::CApiEventQueue::instance();
    auto& parked = CHttpApiServerProc::waitsParked();
    auto& inFlight = zozodi::http_api_requests_in_flight();
    const int32_t base = parked.load();
    const int32_t working = inFlight.load();
    const uint32_t next = queue.currentTimestamp() + 1;
    const std::string body = "{\"minTimestamp\":" + std::to_string(next) + ",\"timeout\":60000}";
    const std::string poll = "POST /api/json/zozodi.api.events.receive HTTP/1.1\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
    const int polls = 2 * CHttpApiServerProc::inFlightLimit;
    std::vector<int> waiting;
    for (int i = 0; i < polls; ++i) {
        waiting.push_back(connectTo(port));
        send(waiting.back(), poll.data(), poll.size(), MSG_NOSIGNAL);
    }
    ASSERT_TRUE(eventually([&] { return parked.load() == base + polls; }));
    EXPECT_EQ(inFlight.load(), working);
    std::string reply;
    for (int i = 0; i < 5; ++i) EXPECT_GE(timedRequest(port, timestampRequest, reply), 0) << reply;
    for (int fd : waiting) EXPECT_EQ(readReply(fd, 50), "");

    Json::Value payload(Json::objectValue);
    payload["n"] = 7;
    queue.post("TestWake", payload);
    for (int fd : waiting) {
        reply = readReply(fd, 5000);
        EXPECT_NE(reply.find("{\"result\":[{\"eventType\":\"TestWake\",\"n\":7,\"timestamp\":" +
                             std::to_string(next) + "}],\"status\":\"success\"}"),
                  std::string::npos)
            << reply;
        close(fd);
    }
    EXPECT_TRUE(eventually([&] { return parked.load() == base; }));
}

// A client that asks for it keeps its connection: its requests are answered
// one after another on it, also when it sends them at once; a client that
// does not ask is answered and closed as always.
TEST(HttpApiServerTest, KeepsConnectionsOpenWhenAsked) {
    RunningServer running("0");
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    const int port = running.server->boundPort();
    int fd = connectTo(port);
    const std::string first = keptAlive("zozodi.api.test.echo", "[1]");
    send(fd, first.data(), first.size(), MSG_NOSIGNAL);
    std::string reply = readOneReply(fd, 5000);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n", 0), 0u) << reply;
    EXPECT_NE(reply.find("{\"result\":[1],\"status\":\"success\"}"), std::string::npos) << reply;
    EXPECT_FALSE(closedByServer(fd));
    // Two at once, the second closing.
    const std::string two = keptAlive("zozodi.api.test.echo", "[2]") +
                            "GET /api/json/zozodi.api.test.echo?%5B3%5D HTTP/1.1\r\nConnection: close\r\n\r\n";
    send(fd, two.data(), two.size(), MSG_NOSIGNAL);
    reply = readOneReply(fd, 5000);
    EXPECT_NE(reply.find("{\"result\":[2],\"status\":\"success\"}"), std::string::npos) << reply;
    reply = readReply(fd, 5000);  // to the close
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\nConnection: close\r\n", 0), 0u) << reply;
    EXPECT_NE(reply.find("{\"result\":[3],\"status\":\"success\"}"), std::string::npos) << reply;
    close(fd);
    // HTTP/1.0 asks the same way.
    fd = connectTo(port);
    const std::string old = "GET /api/json/zozodi.api.test.echo?%5B4%5D HTTP/1.0\r\nConnection: keep-alive\r\n\r\n";
    send(fd, old.data(), old.size(), MSG_NOSIGNAL);
    reply = readOneReply(fd, 5000);
    EXPECT_NE(reply.find("Connection: keep-alive\r\n"), std::string::npos) << reply;
    EXPECT_FALSE(closedByServer(fd));
    close(fd);
}

// However the requests of kept-alive connections arrive (several in one
// piece, one cut into pieces sent apart, one larger than the server reads
// at once with another behind it, more of them in one piece than the
// server reads at once, the next sent the moment an answer is read, a
// hang-up behind the last), each is answered, in order and without delay,
// and a hang-up closes the connection once the requests before it are
// answered.
TEST(HttpApiServerTest, KeptAliveRequestsAreAnsweredInOrderHoweverTheyArrive) {
    RunningServer running("0");
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    const int port = running.server->boundPort();
    auto echo = [](int i, size_t padding = 0) {
        return keptAlive("zozodi.api.test.echo", "[" + std::to_string(i) + ",\"" + std::string(padding, 'x') + "\"]");
    };
    auto answers = [](int fd, int from, int count, size_t padding = 0) {
        for (int i = from; i < from + count; ++i) {
            const std::string reply = readOneReply(fd, 5000);
            const std::string expected =
                "{\"result\":[" + std::to_string(i) + ",\"" + std::string(padding, 'x') + "\"],\"status\":\"success\"}";
            if (reply.find(expected) == std::string::npos) return "answer " + std::to_string(i) + ": " + reply.substr(0, 200);
        }
        return std::string();
    };
    auto sendAll = [](int fd, const std::string& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    };
    // Twenty connections at once, each with a burst of ten requests in one
    // piece, then one request at a time sent as soon as its answer is read.
    std::vector<int> fds;
    for (int c = 0; c < 20; ++c) {
        fds.push_back(connectTo(port));
        std::string burst;
        for (int i = 0; i < 10; ++i) burst += echo(c * 1000 + i);
        ASSERT_TRUE(sendAll(fds.back(), burst));
    }
    for (int c = 0; c < 20; ++c) EXPECT_EQ(answers(fds[size_t(c)], c * 1000, 10), "") << "connection " << c;
    for (int i = 10; i < 40; ++i) {
        for (int c = 0; c < 20; ++c) ASSERT_TRUE(sendAll(fds[size_t(c)], echo(c * 1000 + i)));
        for (int c = 0; c < 20; ++c) ASSERT_EQ(answers(fds[size_t(c)], c * 1000 + i, 1), "") << "connection " << c;
    }
    for (int fd : fds) close(fd);

    // One request in three pieces, sent apart, then an answer read.
    int fd = connectTo(port);
    const std::string cut = echo(1);
    ASSERT_TRUE(sendAll(fd, cut.substr(0, 10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(sendAll(fd, cut.substr(10, 30)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(sendAll(fd, cut.substr(40)));
    EXPECT_EQ(answers(fd, 1, 1), "");
    // A request larger than one read of the server, with a second right
    // behind it in the same piece: nothing announces the second again.
    const size_t large = 40 * 1024;
    ASSERT_TRUE(sendAll(fd, echo(2, large) + echo(3)));
    EXPECT_EQ(answers(fd, 2, 1, large), "");
    EXPECT_EQ(answers(fd, 3, 1), "");
    // More requests in one piece than the server reads at once.
    std::string many;
    for (int i = 100; i < 400; ++i) many += echo(i);
    ASSERT_GT(many.size(), 16u * 1024);
    ASSERT_TRUE(sendAll(fd, many));
    EXPECT_EQ(answers(fd, 100, 300), "");
    // Two requests, then the client's hang-up (its sending side).
    ASSERT_TRUE(sendAll(fd, echo(4) + echo(5)));
    shutdown(fd, SHUT_WR);
    EXPECT_EQ(answers(fd, 4, 2), "");
    EXPECT_EQ(readReply(fd, 5000), "");
    EXPECT_TRUE(closedByServer(fd));
    close(fd);
}

// A thousand idle kept-alive connections cost the server no thread each,
// and each still serves its next request.
TEST(HttpApiServerTest, AThousandIdleKeptAliveConnectionsHoldNoThread) {
    allowFiles(4096);
    zozodi::HttpApiLimits limits;
    limits.idleTimeoutMs = 120000;
    RunningServer running("0", limits);
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    const int port = running.server->boundPort();
    auto& open = CHttpApiServerProc::connectionsOpen();
    const int32_t base = open.load();
    std::string reply;
    ASSERT_GE(timedRequest(port, timestampRequest, reply), 0) << reply;
    const int threads = platform::running_thread_count();
    const std::string request = keptAlive("zozodi.api.events.currentTimestamp");
    std::vector<int> kept;
    for (int i = 0; i < 1000; ++i) {
        int fd = connectTo(port);
        ASSERT_GE(fd, 0) << i;
        kept.push_back(fd);
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        reply = readOneReply(fd, 5000);
        ASSERT_EQ(reply.rfind("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n", 0), 0u) << i << ": " << reply;
    }
    EXPECT_EQ(open.load(), base + 1000);
    EXPECT_EQ(platform::running_thread_count(), threads);
    EXPECT_GE(timedRequest(port, timestampRequest, reply), 0) << reply;
    for (size_t i = 0; i < kept.size(); i += 97) {
        send(kept[i], request.data(), request.size(), MSG_NOSIGNAL);
        reply = readOneReply(kept[i], 5000);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << i << ": " << reply;
    }
    for (int fd : kept) close(fd);
    EXPECT_TRUE(eventually([&] { return open.load() == base; }));
}

TEST(HttpApiServerTest, ServesOnAnEphemeralPort) {
    RunningServer running("0");
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    int fd = connectTo(running.server->boundPort());
    ASSERT_GE(fd, 0);
    send(fd, timestampRequest.data(), timestampRequest.size(), MSG_NOSIGNAL);
    std::string reply = readReply(fd, 5000);
    close(fd);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    EXPECT_NE(reply.find("\"status\":\"success\""), std::string::npos) << reply;
}

// Eight requests being worked on take every worker: a ninth waits (its
// connection open, no worker) and is served as soon as one of them ends.
TEST(HttpApiServerTest, NinthRequestIsServedWhenAWorkerFrees) {
    RunningServer running("0");
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    const int port = running.server->boundPort();
    auto& inFlight = zozodi::http_api_requests_in_flight();
    const int32_t base = inFlight.load();
    apitest::GateCommand::close();
    std::vector<int> held;
    for (int i = 0; i < CHttpApiServerProc::inFlightLimit; ++i) {
        held.push_back(connectTo(port));
        const std::string request = "POST /api/json/zozodi.api.test.gate HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}";
        send(held.back(), request.data(), request.size(), MSG_NOSIGNAL);
    }
    ASSERT_TRUE(eventually([&] { return inFlight.load() == base + CHttpApiServerProc::inFlightLimit; }));
    // A worker counts its request in flight before its command reaches the gate.
    EXPECT_TRUE(eventually([&] { return apitest::GateCommand::waiting.load() == CHttpApiServerProc::inFlightLimit; }));

    int ninth = connectTo(port);
    ASSERT_GE(ninth, 0);
    send(ninth, timestampRequest.data(), timestampRequest.size(), MSG_NOSIGNAL);
    EXPECT_EQ(readReply(ninth, 100), "");
    EXPECT_EQ(inFlight.load(), base + CHttpApiServerProc::inFlightLimit);

    apitest::GateCommand::open(1);
    std::string reply = readReply(ninth, 5000);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    close(ninth);
    apitest::GateCommand::open(CHttpApiServerProc::inFlightLimit);
    for (int fd : held) {
        reply = readReply(fd, 5000);
        EXPECT_NE(reply.find("{\"result\":\"passed\",\"status\":\"success\"}"), std::string::npos) << reply;
        close(fd);
    }
    EXPECT_TRUE(eventually([&] { return inFlight.load() == base; }));
}

// A stop while every worker is busy and more requests wait: the commands
// that wait learn of it, their answers go out, and the server ends.
TEST(HttpApiServerTest, StopsWhileEveryWorkerIsBusy) {
    const int threads = platform::running_thread_count();
    auto running = std::make_unique<RunningServer>("0");
    ASSERT_TRUE(eventually([&] { return running->server->boundPort() != 0; }));
    const int port = running->server->boundPort();
    auto& inFlight = zozodi::http_api_requests_in_flight();
    const int32_t base = inFlight.load();
    apitest::GateCommand::close();
    std::vector<int> held;
    for (int i = 0; i < CHttpApiServerProc::inFlightLimit + 2; ++i) {
        held.push_back(connectTo(port));
        const std::string request = "POST /api/json/zozodi.api.test.gate HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}";
        send(held.back(), request.data(), request.size(), MSG_NOSIGNAL);
    }
    ASSERT_TRUE(eventually([&] { return inFlight.load() == base + CHttpApiServerProc::inFlightLimit; }));
    running.reset();  // stops the server and waits for its thread
    EXPECT_EQ(platform::running_thread_count(), threads);
    EXPECT_EQ(inFlight.load(), base);
    int stopped = 0;
    for (int fd : held) {
        std::string reply = readReply(fd, 5000);
        stopped += reply.find("\"result\":\"stopped\"") != std::string::npos;
        close(fd);
    }
    // Those at work were answered; those still queued may be closed unanswered.
    EXPECT_GE(stopped, CHttpApiServerProc::inFlightLimit);
}

// Sends a long-poll that no event will end (its first timestamp is far
// ahead) and that would wait a minute.
int startLongPoll(int port) {
    int fd = connectTo(port);
    const std::string body = "{\"minTimestamp\":4000000000,\"timeout\":60000}";
    const std::string request = "POST /api/json/zozodi.api.events.receive HTTP/1.1\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    return fd;
}

// Abandoned long-polls must not hold the request slots: a client that hangs
// up frees its slot, and stopping the server ends the polls still waiting.
TEST(HttpApiServerTest, LongPollsEndWhenTheirClientHangsUpOrTheServerStops) {
    RunningServer running("0");
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    const int port = running.server->boundPort();
    auto& parked = CHttpApiServerProc::waitsParked();
    auto& open = CHttpApiServerProc::connectionsOpen();
    const int32_t base = parked.load();
    const int32_t connections = open.load();

    std::vector<int> polls;
    for (int i = 0; i < CHttpApiServerProc::inFlightLimit; ++i) polls.push_back(startLongPoll(port));
    ASSERT_TRUE(eventually([&] { return parked.load() == base + CHttpApiServerProc::inFlightLimit; }));
    for (int fd : polls) close(fd);
    EXPECT_TRUE(eventually([&] { return parked.load() == base && open.load() == connections; }));
    int fd = connectTo(port);
    send(fd, timestampRequest.data(), timestampRequest.size(), MSG_NOSIGNAL);
    std::string reply = readReply(fd, 5000);
    close(fd);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;

    // Still connected when the server stops: each gets its (empty) answer.
    polls.clear();
    for (int i = 0; i < 2; ++i) polls.push_back(startLongPoll(port));
    ASSERT_TRUE(eventually([&] { return parked.load() == base + 2; }));
    running.server->requestStop();
    EXPECT_TRUE(eventually([&] { return parked.load() == base; }));
    for (int poll : polls) {
        reply = readReply(poll, 5000);
        EXPECT_NE(reply.find("{\"result\":[],\"status\":\"success\"}"), std::string::npos) << reply;
        close(poll);
    }
}

// A client that sends nothing after the request line, and one that hangs
// up half-way, free their slots.
TEST(HttpApiServerTest, AClientThatHangsUpMidRequestFreesItsSlot) {
    RunningServer running("0");
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    auto& open = CHttpApiServerProc::connectionsOpen();
    const int32_t base = open.load();
    int fd = connectTo(running.server->boundPort());
    const std::string part = "POST /api/json HTTP/1.1\r\nContent-Length: 100\r\n\r\n{";
    send(fd, part.data(), part.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(eventually([&] { return open.load() == base + 1; }));
    close(fd);
    EXPECT_TRUE(eventually([&] { return open.load() == base; }));
}

// The observer hears of the listening socket once, and of a failure once
// however often the server retries.
TEST(HttpApiServerTest, ReportsListeningAndFailureOnce) {
    std::mutex lock;
    std::vector<std::string> heard;
    CHttpApiServerProc::ListenObserver observer;
    observer.listening = [&](const std::string& address) {
        std::lock_guard<std::mutex> guard(lock);
        heard.push_back("listening on " + address);
    };
    observer.cannotListen = [&](const std::string& address, const std::string& reason) {
        std::lock_guard<std::mutex> guard(lock);
        heard.push_back("cannot listen on " + address + ": " + reason);
    };
    auto count = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return heard.size();
    };
    {
        // "5588" as a host is the address 0.0.21.212, which no interface has.
        navtest::LogCapture log;
        CRefPtr<CHttpApiServerProc> server(new CHttpApiServerProc("5588", ""));
        server->setListenObserver(observer);
        zozodi::CThread* thread = zozodi::CThread::create(server.get(), "HttpApiServer", false, 0, 0);
        auto binds = [&] {
            size_t n = 0;
            for (const std::string& line : log.lines()) n += line.find("error at server: bind") != std::string::npos;
            return n;
        };
        EXPECT_TRUE(eventually([&] { return binds() >= 3; }));
        zozodi::CThread::Destroy(thread, true, 5000);
        ASSERT_EQ(count(), 1u);
        EXPECT_EQ(heard[0], "cannot listen on 5588:5588: Cannot assign requested address");
        size_t logged = 0;
        for (const std::string& line : log.lines())
            logged += line.find("remote control: cannot listen on 5588:5588: Cannot assign requested address") !=
                      std::string::npos;
        EXPECT_EQ(logged, 1u);
    }
    heard.clear();
    RunningServer running("0", {}, observer);
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    EXPECT_TRUE(eventually([&] { return count() == 1; }));
    // The port the system chose, not the 0 asked for.
    EXPECT_EQ(heard[0], "listening on 127.0.0.1:" + std::to_string(running.server->boundPort()));
}

TEST(HttpApiServerTest, RetriesATakenPort) {
    int blocker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(blocker, 1), 0);
    socklen_t length = sizeof a;
    getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &length);
    int port = ntohs(a.sin_port);

    RunningServer running(std::to_string(port).c_str());
    // The first attempts fail; one after the port is free succeeds.
    platform::sleep_ms(CHttpApiServerProc::retryWaitMs + 100);
    EXPECT_EQ(running.server->boundPort(), 0);
    close(blocker);
    EXPECT_TRUE(eventually([&] { return running.server->boundPort() == port; }));
}

}  // namespace
