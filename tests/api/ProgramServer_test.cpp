// The program starts the remote-control server from its device
// configuration and ends when a client closes it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/clock.h"
#include "platform/wait.h"
#include "support/temp_dir.h"

#ifdef NAV_PROGRAM

extern char** environ;

namespace {

int freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    close(fd);
    return ntohs(a.sin_port);
}

// The status line of the answer; empty when nobody answers.
std::string ask(int port, const std::string& request) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        timeval t{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return reply;
}

TEST(ProgramServerTest, ServerFromTheDeviceConfigurationRunsUntilClosed) {
    navtest::TempDir appdir;
    // The command line wins over the device file.
    appdir.write("unit.device", "{\"server\": \"127.0.0.1:1\"}");
    const int port = freeLoopbackPort();
    const std::string config = "{\"server\": \"127.0.0.1:" + std::to_string(port) + "\"}";
    const std::string dir = appdir.str();
    const char* argv[] = {NAV_PROGRAM, "--appdir", dir.c_str(), config.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, NAV_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ), 0);

    const std::string started = "GET /api/json/zozodi.api.app.waitUntilStarted HTTP/1.1\r\n\r\n";
    std::string reply;
    for (int64_t end = platform::tick_count_ms() + 20000; reply.empty() && platform::tick_count_ms() < end;) {
        reply = ask(port, started);
        if (reply.empty()) platform::sleep_ms(20);
    }
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    EXPECT_NE(reply.find("{\"result\":null,\"status\":\"success\"}"), std::string::npos) << reply;

    reply = ask(port, "POST /api/json/zozodi.api.app.close HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    int status = -1;
    pid_t ended = 0;
    for (int64_t end = platform::tick_count_ms() + 20000; ended == 0 && platform::tick_count_ms() < end;) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) platform::sleep_ms(20);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end after the close command";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace

#endif
