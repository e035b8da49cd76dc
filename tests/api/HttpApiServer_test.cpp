#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/wait.h"
#include "zozodi/api/CHttpApiServerProc.h"
#include "zozodi/base/CThread.h"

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
    explicit RunningServer(const char* port)
        : server(new CHttpApiServerProc("127.0.0.1", port)),
          thread(zozodi::CThread::create(server.get(), "HttpApiServer", false, 0, 0)) {}
    ~RunningServer() { zozodi::CThread::Destroy(thread, true, 5000); }
    CRefPtr<CHttpApiServerProc> server;
    zozodi::CThread* thread;
};

TEST(HttpApiServerTest, StartsOnlyForAServerString) {
    Json::Value config(Json::objectValue);
    EXPECT_FALSE(CHttpApiServerProc::start(config));
    config["server"] = 5588;
    EXPECT_FALSE(CHttpApiServerProc::start(config));
    EXPECT_FALSE(CHttpApiServerProc::start(Json::Value("127.0.0.1")));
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
