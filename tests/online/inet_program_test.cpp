// The program answers the inet commands over its remote control: with
// "Inet": "System" in its device file the connection is up; in a fresh
// program folder without a kind, connect cannot dial and disconnect succeeds.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "platform/clock.h"
#include "platform/wait.h"
#include "support/remote_control_client.h"
#include "support/temp_dir.h"

#ifdef NAV_PROGRAM

extern char** environ;

namespace {

// Starts the program on a program folder holding `device` as its device
// file, runs `check` once it answers, and closes it.
template <typename Check>
void withProgram(const std::string& device, Check check) {
    navtest::TempDir appdir;
    const int port = navtest::freeLoopbackPort();
    std::string data = device;
    data.insert(data.find('{') + 1, "\"server\": \"127.0.0.1:" + std::to_string(port) + "\"" +
                                        (data.find(':') == std::string::npos ? "" : ", "));
    appdir.write("unit.device", data);
    const std::string dir = appdir.str();
    const char* argv[] = {NAV_PROGRAM, "--headless", "--appdir", dir.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, NAV_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    const std::string reply = navtest::waitUntilStarted(port, std::chrono::seconds(30));
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    check(port);
    navtest::callCommand(port, "zozodi.api.app.close");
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
        Json::Value reply = navtest::callCommand(port, "zozodi.api.inet.connect");
        EXPECT_EQ(reply["status"].asString(), "success") << reply.toStyledString();
        reply = navtest::callCommand(port, "zozodi.api.inet.isConnected");
        EXPECT_EQ(reply["result"], Json::Value(true)) << reply.toStyledString();
    });
}

TEST(InetProgram, WithoutAKindConnectCannotDial) {
    withProgram("{}", [](int port) {
        Json::Value reply = navtest::callCommand(port, "zozodi.api.inet.connect");
        EXPECT_NE(reply["status"].asString(), "success") << reply.toStyledString();
        EXPECT_NE(reply.toStyledString().find("cannot dial"), std::string::npos) << reply.toStyledString();
        reply = navtest::callCommand(port, "zozodi.api.inet.disconnect");
        EXPECT_EQ(reply["status"].asString(), "success") << reply.toStyledString();
        reply = navtest::callCommand(port, "zozodi.api.inet.isConnected");
        EXPECT_EQ(reply["result"], Json::Value(false)) << reply.toStyledString();
    });
}

}  // namespace

#endif
