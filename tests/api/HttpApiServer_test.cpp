#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "zozodi/api/CHttpApiServerProc.h"
#include "zozodi/base/CThread.h"
#include "support/log_capture.h"

using zozodi::CHttpApiServerProc;
using zozodi::CRefPtr;

namespace {

// Polls a condition for up to five seconds.
template <class F>
bool eventually(F condition) {
    int64_t end = platform::tick_count_ms() + 5000;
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

// A server on the loopback address and the given port, on its own thread.
struct RunningServer {
    explicit RunningServer(const char* port, const zozodi::HttpApiLimits& limits = {},
                           CHttpApiServerProc::ListenObserver observer = {})
        : server(new CHttpApiServerProc("127.0.0.1", port, limits)) {
        server->setListenObserver(std::move(observer));
        thread = zozodi::CThread::create(server.get(), "HttpApiServer", false, 0, 0);
    }
    ~RunningServer() { zozodi::CThread::Destroy(thread, true, 5000); }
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
    auto& inFlight = zozodi::http_api_requests_in_flight();
    const int32_t base = inFlight.load();

    int idle = connectTo(running.server->boundPort());
    ASSERT_TRUE(eventually([&] { return inFlight.load() == base + 1; }));
    const int64_t connected = platform::tick_count_ms();
    EXPECT_EQ(readReply(idle, 5000), "");  // ends when the server closes, well before 5 s
    EXPECT_GE(platform::tick_count_ms() - connected, 100);
    EXPECT_TRUE(eventually([&] { return inFlight.load() == base; }));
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
    EXPECT_TRUE(eventually([&] { return inFlight.load() == base; }));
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

TEST(HttpApiServerTest, NinthClientIsServedWhenASlotFrees) {
    RunningServer running("0");
    ASSERT_TRUE(eventually([&] { return running.server->boundPort() != 0; }));
    int port = running.server->boundPort();
    auto& inFlight = zozodi::http_api_requests_in_flight();
    int32_t base = inFlight.load();
    std::vector<int> slow;
    for (int i = 0; i < CHttpApiServerProc::inFlightLimit; ++i) slow.push_back(connectTo(port));
    ASSERT_TRUE(eventually([&] { return inFlight.load() == base + CHttpApiServerProc::inFlightLimit; }));
    int accepted = CHttpApiServerProc::requestsAccepted().load();

    int ninth = connectTo(port);
    ASSERT_GE(ninth, 0);
    send(ninth, timestampRequest.data(), timestampRequest.size(), MSG_NOSIGNAL);
    EXPECT_EQ(readReply(ninth, 100), "");
    EXPECT_EQ(CHttpApiServerProc::requestsAccepted().load(), accepted);

    close(slow[0]);
    std::string reply = readReply(ninth, 5000);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    close(ninth);
    for (size_t i = 1; i < slow.size(); ++i) close(slow[i]);
}

// The server waits for a free slot on a signal: a handler that leaves wakes
// it, and so does a stop while every slot is still taken.
TEST(HttpApiServerTest, AWaitForAFreeSlotEndsWhenAHandlerLeavesOrOnStop) {
    enum class End { handlerLeaves, stop };
    for (End end : {End::handlerLeaves, End::stop}) {
        auto& inFlight = zozodi::http_api_requests_in_flight();
        const int32_t limit = inFlight.load() + 2;
        inFlight.fetch_add(2);
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
        std::thread server([&] {
            zozodi::http_api_wait_for_slot(limit, stop);
            done = true;
        });
        platform::sleep_ms(20);  // lets it reach the wait; the test holds either way
        EXPECT_FALSE(done.load());
        if (end == End::handlerLeaves) {
            zozodi::http_api_leave_slot();
        } else {
            stop = true;
            zozodi::http_api_wake_slot_waiters();
        }
        EXPECT_TRUE(eventually([&] { return done.load(); })) << static_cast<int>(end);
        server.join();
        while (inFlight.load() > limit - 2) zozodi::http_api_leave_slot();
    }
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
    auto& inFlight = zozodi::http_api_requests_in_flight();
    const int32_t base = inFlight.load();

    std::vector<int> polls;
    for (int i = 0; i < CHttpApiServerProc::inFlightLimit; ++i) polls.push_back(startLongPoll(port));
    ASSERT_TRUE(eventually([&] { return inFlight.load() == base + CHttpApiServerProc::inFlightLimit; }));
    for (int fd : polls) close(fd);
    EXPECT_TRUE(eventually([&] { return inFlight.load() == base; }));
    int fd = connectTo(port);
    send(fd, timestampRequest.data(), timestampRequest.size(), MSG_NOSIGNAL);
    std::string reply = readReply(fd, 5000);
    close(fd);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;

    // Still connected when the server stops: each gets its (empty) answer.
    // (The handler of the request above leaves the count just after closing.)
    ASSERT_TRUE(eventually([&] { return inFlight.load() == base; }));
    polls.clear();
    for (int i = 0; i < 2; ++i) polls.push_back(startLongPoll(port));
    ASSERT_TRUE(eventually([&] { return inFlight.load() == base + 2; }));
    running.server->requestStop();
    EXPECT_TRUE(eventually([&] { return inFlight.load() == base; }));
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
    auto& inFlight = zozodi::http_api_requests_in_flight();
    const int32_t base = inFlight.load();
    int fd = connectTo(running.server->boundPort());
    const std::string part = "POST /api/json HTTP/1.1\r\nContent-Length: 100\r\n\r\n{";
    send(fd, part.data(), part.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(eventually([&] { return inFlight.load() == base + 1; }));
    close(fd);
    EXPECT_TRUE(eventually([&] { return inFlight.load() == base; }));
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
