// The program answers the inet commands over its remote control: with
// "Inet": "System" in its device file the connection is up; in a fresh
// program folder without a kind, connect cannot dial and disconnect succeeds.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/clock.h"
#include "platform/wait.h"
#include "support/json_text.h"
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

std::string ask(int port, const std::string& request) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        timeval t{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return reply;
}

Json::Value call(int port, const std::string& command) {
    const std::string reply = ask(port, "POST /api/json/" + command + " HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
    const size_t at = reply.find("\r\n\r\n");
    return at == std::string::npos ? Json::Value() : navtest::parse_json(reply.substr(at + 4));
}

// Starts the program on a program folder holding `device` as its device
// file, runs `check` once it answers, and closes it.
template <typename Check>
void withProgram(const std::string& device, Check check) {
    navtest::TempDir appdir;
    const int port = freeLoopbackPort();
    std::string data = device;
    data.insert(data.find('{') + 1, "\"server\": \"127.0.0.1:" + std::to_string(port) + "\"" +
                                        (data.find(':') == std::string::npos ? "" : ", "));
    appdir.write("unit.device", data);
    const std::string dir = appdir.str();
    const char* argv[] = {NAV_PROGRAM, "--headless", "--appdir", dir.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, NAV_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    std::string reply;
    for (int64_t end = platform::tick_count_ms() + 30000; reply.empty() && platform::tick_count_ms() < end;) {
        reply = ask(port, "GET /api/json/zozodi.api.app.waitUntilStarted HTTP/1.1\r\n\r\n");
        if (reply.empty()) platform::sleep_ms(20);
    }
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    check(port);
    ask(port, "POST /api/json/zozodi.api.app.close HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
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

TEST(InetProgram, SystemConnectionIsUp) {
    withProgram(R"({"Inet": "System"})", [](int port) {
        Json::Value reply = call(port, "zozodi.api.inet.connect");
        EXPECT_EQ(reply["status"].asString(), "success") << reply.toStyledString();
        reply = call(port, "zozodi.api.inet.isConnected");
        EXPECT_EQ(reply["result"], Json::Value(true)) << reply.toStyledString();
    });
}

TEST(InetProgram, WithoutAKindConnectCannotDial) {
    withProgram("{}", [](int port) {
        Json::Value reply = call(port, "zozodi.api.inet.connect");
        EXPECT_NE(reply["status"].asString(), "success") << reply.toStyledString();
        EXPECT_NE(reply.toStyledString().find("cannot dial"), std::string::npos) << reply.toStyledString();
        reply = call(port, "zozodi.api.inet.disconnect");
        EXPECT_EQ(reply["status"].asString(), "success") << reply.toStyledString();
        reply = call(port, "zozodi.api.inet.isConnected");
        EXPECT_EQ(reply["result"], Json::Value(false)) << reply.toStyledString();
    });
}

}  // namespace

#endif
