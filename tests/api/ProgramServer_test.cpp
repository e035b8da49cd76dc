// The program starts the remote-control server from its device
// configuration and ends when a client closes it.
#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/wait.h"
#include "support/json_text.h"
#include "support/remote_control_client.h"
#include "support/temp_dir.h"
#include "support/slowness.h"

#ifdef NAV_PROGRAM

extern char** environ;

namespace {

using navtest::askLoopback;

TEST(ProgramServerTest, ServerFromTheDeviceConfigurationRunsUntilClosed) {
    navtest::TempDir appdir;
    // The command line wins over the device file. Port 0: the system picks
    // one, and the program writes it into the port file.
    appdir.write("unit.device", "{\"server\": \"127.0.0.1:1\"}");
    const std::string config = "{\"server\": \"127.0.0.1:0\"}";
    const std::string dir = appdir.str();
    const std::string portFile = (appdir.path() / "port").string();
    const char* argv[] = {NAV_PROGRAM, "--appdir", dir.c_str(), "--port-file", portFile.c_str(), config.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, NAV_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    int port = 0;
    for (int64_t end = platform::tick_count_ms() + 20000; port == 0 && platform::tick_count_ms() < end;) {
        std::ifstream in(portFile);
        if (!(in >> port)) port = 0;
        if (port == 0) platform::sleep_ms(20);
    }
    ASSERT_GT(port, 0);

    std::string reply = navtest::waitUntilStarted(port, std::chrono::seconds(20));
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    EXPECT_NE(reply.find("{\"result\":null,\"status\":\"success\"}"), std::string::npos) << reply;

    reply = askLoopback(port, "POST /api/json/zozodi.api.app.close HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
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

// Waits up to 20 s for the program to end; kills it after that. The exit
// status, or -1 when it had to be killed.
int waitForExit(pid_t pid) {
    int status = -1;
    for (int64_t end = platform::tick_count_ms() + 20000; platform::tick_count_ms() < end;) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        platform::sleep_ms(20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Attacks a web page or a careless client could make: the program answers
// each with an error and goes on running.
TEST(ProgramServerTest, SurvivesDeepJsonAndRefusesCommandsOfWebPages) {
    navtest::TempDir appdir;
    const int port = navtest::freeLoopbackPort();
    const std::string config = "{\"server\": \"127.0.0.1:" + std::to_string(port) + "\"}";
    const std::string dir = appdir.str();
    const std::string out = (appdir.path() / "stdout.txt").string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = {NAV_PROGRAM, "--headless", "--appdir", dir.c_str(), config.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, NAV_PROGRAM, &files, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&files);

    const std::string started = "GET /api/json/zozodi.api.app.waitUntilStarted HTTP/1.1\r\n\r\n";
    std::string reply = navtest::waitUntilStarted(port, std::chrono::seconds(20));
    ASSERT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    // Announced only once it listens, which it does now.
    EXPECT_NE(navtest::read_text(out).find("zozodi: remote control on 127.0.0.1:" + std::to_string(port) + ";"),
              std::string::npos);

    std::string escaped;
    for (int i = 0; i < 400; ++i) escaped += "%5B";
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const struct {
        const char* name;
        std::string request;
        const char* status;
    } attacks[] = {
        {"400 bytes of brackets",
         "POST /api/json/zozodi.api.events.receive HTTP/1.1\r\nContent-Length: 400\r\n\r\n" +
             std::string(400, '['),
         "HTTP/1.1 400 Bad Request"},
        {"brackets in a query", "GET /api/json?" + escaped + " HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"an image of a web page", "GET /api/json/zozodi.api.app.close HTTP/1.1\r\n" + host +
                                       "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: no-cors\r\n"
                                       "Sec-Fetch-Dest: image\r\nReferer: http://evil.example/\r\n\r\n",
         "HTTP/1.1 403 Forbidden"},
        {"a form of a web page", "POST /api/json/zozodi.api.app.close HTTP/1.1\r\n" + host +
                                     "Origin: http://evil.example\r\nSec-Fetch-Site: cross-site\r\n"
                                     "Content-Type: text/plain\r\nContent-Length: 2\r\n\r\n{}",
         "HTTP/1.1 403 Forbidden"},
        {"malformed HTTP", "GET /api/json HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& attack : attacks) {
        reply = askLoopback(port, attack.request);
        EXPECT_EQ(reply.substr(0, reply.find("\r\n")), attack.status) << attack.name << ": " << reply;
        EXPECT_EQ(askLoopback(port, started).rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << "still running after " << attack.name;
    }

    reply = askLoopback(port, "POST /api/json/zozodi.api.app.close HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    EXPECT_EQ(waitForExit(pid), 0);
}

// With file logging on, the remote control's token never reaches the log
// file, which only the user may read.
TEST(ProgramServerTest, TheTokenStaysOutOfTheLogFile) {
    navtest::TempDir appdir;
    const int port = navtest::freeLoopbackPort();
    appdir.write("developer.props", R"({"Usage": "Developer props", "Enable logging": true, "Enable file log": true,
                                        "Enable console log": false, "Log flush period": 50})");
    appdir.write("unit.device", "{\"server\": \"127.0.0.1:" + std::to_string(port) +
                                    "\", \"server token\": \"TOPSECRET-7\"}");
    const std::string dir = appdir.str();
    const char* argv[] = {NAV_PROGRAM, "--headless", "--appdir", dir.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, NAV_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    const std::string bearer = "Authorization: Bearer TOPSECRET-7\r\n";
    std::string reply = navtest::waitUntilStarted(port, std::chrono::seconds(20), bearer);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    // A malformed request carrying the token is logged without its header.
    askLoopback(port, "GET /api/json HTTP/1.1\r\n" + bearer + "Content-Length: x\r\n\r\n");
    reply = askLoopback(port, "POST /api/json/zozodi.api.app.close HTTP/1.1\r\n" + bearer + "Content-Length: 2\r\n\r\n{}");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    EXPECT_EQ(waitForExit(pid), 0);
    const std::filesystem::path log = appdir.path() / "zozodi.log";
    const std::string text = navtest::read_text(log);
    EXPECT_NE(text.find("CDeviceConfig"), std::string::npos);
    EXPECT_EQ(text.find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Starts the program headless on a program folder with extra environment
// variables; its standard output and error go to "out.txt" there.
pid_t startProgram(const navtest::TempDir& appdir, const std::vector<std::string>& extraArgs,
                   const std::vector<std::string>& environment = {}) {
    const std::string dir = appdir.str();
    const std::string out = (appdir.path() / "out.txt").string();
    std::vector<std::string> args = {NAV_PROGRAM, "--headless", "--appdir", dir};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    for (char** e = environ; *e; ++e) variables.push_back(*e);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, NAV_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The token read from a private file, or from the environment: the server
// asks for it, the device data never holds it in clear on the command line,
// and a token on the command line draws a warning.
TEST(ProgramServerTest, TheTokenFromAFileOrTheEnvironment) {
    const struct {
        const char* name;
        bool file;
        const char* environment;  // ZOZODI_SERVER_TOKEN=...; empty: none
        bool onCommandLine;
    } cases[] = {
        {"a token file", true, "", false},
        {"the environment", false, "ZOZODI_SERVER_TOKEN=FROM-ENV-5", false},
        {"the command line", false, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        navtest::TempDir appdir;
        const int port = navtest::freeLoopbackPort();
        std::string token = c.file ? "FROM-FILE-3" : c.onCommandLine ? "FROM-ARGS-4" : "FROM-ENV-5";
        std::string config = "{\"server\": \"127.0.0.1:" + std::to_string(port) + "\"";
        if (c.file) {
            std::filesystem::permissions(appdir.write("token.txt", token + "\n"), std::filesystem::perms(0600));
            config += ", \"server token file\": \"token.txt\"";
        }
        if (c.onCommandLine) config += ", \"server token\": \"" + token + "\"";
        config += "}";
        std::vector<std::string> environment;
        if (*c.environment) environment.push_back(c.environment);
        const pid_t pid = startProgram(appdir, {config}, environment);
        ASSERT_GT(pid, 0);
        const std::string bearer = "Authorization: Bearer " + token + "\r\n";
        std::string reply = navtest::waitUntilStarted(port, std::chrono::seconds(20), bearer);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
        reply = askLoopback(port, "GET /api/json/zozodi.api.events.currentTimestamp HTTP/1.1\r\n\r\n");
        EXPECT_EQ(reply.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << reply;
        reply = askLoopback(port, "POST /api/json/zozodi.api.app.close HTTP/1.1\r\n" + bearer + "Content-Length: 2\r\n\r\n{}");
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
        EXPECT_EQ(waitForExit(pid), 0);
        const std::string printed = navtest::read_text(appdir.path() / "out.txt");
        EXPECT_EQ(printed.find("on the command line can be read by every local user") != std::string::npos,
                  c.onCommandLine)
            << printed;
        // settings.db holds the user's data: private to the user.
        struct stat st {};
        ASSERT_EQ(::stat((appdir.path() / "settings.db").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// A token file that cannot be read leaves no server open to everyone: the
// remote control does not start, and says why.
TEST(ProgramServerTest, AnUnreadableTokenFileStartsNoServer) {
    navtest::TempDir appdir;
    const int port = navtest::freeLoopbackPort();
    const std::string config =
        "{\"server\": \"127.0.0.1:" + std::to_string(port) + "\", \"server token file\": \"missing.txt\"}";
    const pid_t pid = startProgram(appdir, {config});
    ASSERT_GT(pid, 0);
    const std::string out = (appdir.path() / "out.txt").string();
    for (int64_t end = platform::tick_count_ms() + 20000;
         navtest::read_text(out).find("running headless") == std::string::npos && platform::tick_count_ms() < end;)
        platform::sleep_ms(20);
    EXPECT_NE(navtest::read_text(out).find("remote control: not started"), std::string::npos) << navtest::read_text(out);
    EXPECT_EQ(askLoopback(port, "GET /api/json/zozodi.api.events.currentTimestamp HTTP/1.1\r\n\r\n"), "");
    kill(pid, SIGTERM);
    EXPECT_EQ(waitForExit(pid), 0);
}

// A closing save that fails is said on the console with the reason, and a
// client that asked for the close learns it from the answer; the program
// still ends. (A folder where settings.db should be makes every save fail
// whoever runs the test, root included.)
TEST(ProgramServerTest, AFailedSaveAtCloseIsSaidOnStderrAndAnswered) {
    navtest::TempDir appdir;
    std::filesystem::create_directories(appdir.path() / "settings.db");
    const int port = navtest::freeLoopbackPort();
    const pid_t pid = startProgram(appdir, {"{\"server\": \"127.0.0.1:" + std::to_string(port) + "\"}"});
    ASSERT_GT(pid, 0);
    std::string reply = navtest::waitUntilStarted(port, std::chrono::seconds(20));
    ASSERT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    const Json::Value answer = navtest::callCommand(port, "zozodi.api.app.close");
    EXPECT_EQ(answer["status"], "fail") << answer.toStyledString();
    EXPECT_EQ(answer["error"]["code"], "ioError") << answer.toStyledString();
    EXPECT_NE(answer["error"]["message"].asString().find("closing; the settings could not be saved: the settings database"),
              std::string::npos)
        << answer.toStyledString();
    EXPECT_EQ(waitForExit(pid), 0);
    const std::string printed = navtest::read_text(appdir.path() / "out.txt");
    EXPECT_NE(printed.find("zozodi: the settings could not be saved: the settings database " +
                           (appdir.path() / "settings.db").string() + " could not be opened"),
              std::string::npos)
        << printed;
}

// The command line's JSON: objects merged in order; anything else ends the
// program at once with exit code 2 and a message.
TEST(ProgramServerTest, CommandLineObjectsMergeAndOthersEndTheProgram) {
    const struct {
        const char* name;
        std::vector<std::string> json;
        int exit;
    } cases[] = {
        {"a string", {"\"server\""}, 2},
        {"an array", {"[1]"}, 2},
        {"text after an object", {"{\"a\": 1} xyz"}, 2},
        {"a second argument not an object", {"{\"a\": 1}", "5"}, 2},
        {"nested too deeply", {std::string(100, '{')}, 2},
        {"objects, the later one wins", {"{\"server\": \"127.0.0.1:1\"}", "{\"server\": \"127.0.0.1:PORT\"}"}, 0},
    };
    for (const auto& c : cases) {
        navtest::TempDir appdir;
        const int port = navtest::freeLoopbackPort();
        const std::string dir = appdir.str();
        std::vector<std::string> args = {NAV_PROGRAM, "--headless", "--appdir", dir};
        for (std::string json : c.json) {
            if (size_t at = json.find("PORT"); at != std::string::npos) json.replace(at, 4, std::to_string(port));
            args.push_back(json);
        }
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string err = (appdir.path() / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, NAV_PROGRAM, &files, nullptr, argv.data(), environ), 0) << c.name;
        posix_spawn_file_actions_destroy(&files);
        if (c.exit == 2) {
            EXPECT_EQ(waitForExit(pid), 2) << c.name;
            EXPECT_NE(navtest::read_text(err).find("zozodi: the command line"), std::string::npos) << c.name;
            continue;
        }
        // The merged object named the port the program now listens on.
        std::string reply;
        for (int64_t end = platform::tick_count_ms() + 20000; reply.empty() && platform::tick_count_ms() < end;) {
            reply = askLoopback(port, "POST /api/json/zozodi.api.app.close HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
            if (reply.empty()) platform::sleep_ms(20);
        }
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.name << ": " << reply;
        EXPECT_EQ(waitForExit(pid), 0) << c.name;
    }
}

// A first start as the README shows it: a program folder that does not
// exist yet, a screen size of the user's, the server; the program says
// that it runs and where it listens, at once, and answers as the program
// it is (a screen of that size, no custom-button bar yet).
TEST(ProgramServerTest, FirstHeadlessStartAnswersWithItsScreen) {
    navtest::TempDir parent;
    const std::string dir = (parent.path() / "nav").string();
    const std::string out = (parent.path() / "out.txt").string();
    const int port = navtest::freeLoopbackPort();
    const std::string config = "{\"server\": \"127.0.0.1:" + std::to_string(port) + "\"}";
    const char* argv[] = {NAV_PROGRAM, "--headless", "--screen", "1024x600", "--appdir", dir.c_str(), config.c_str(),
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, NAV_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    std::string reply = navtest::waitUntilStarted(port, std::chrono::seconds(20));
    ASSERT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    // Printed while it runs: standard output is line-buffered.
    const std::string printed = navtest::read_text(out);
    EXPECT_NE(printed.find("zozodi: running headless (program folder " + dir + "); SIGTERM or Ctrl+C ends it\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("zozodi: remote control on 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("developer.props"), std::string::npos) << printed;
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const Json::Value screen = navtest::callCommand(port, "zozodi.api.app.getScreenDimensions", "{}")["result"];
    EXPECT_EQ(screen["pixelWidth"], 1024) << screen.toStyledString();
    EXPECT_EQ(screen["pixelHeight"], 600) << screen.toStyledString();
    EXPECT_GT(screen["width"].asDouble(), 0.0) << screen.toStyledString();
    EXPECT_GT(screen["height"].asDouble(), 0.0) << screen.toStyledString();
    EXPECT_GT(screen["dpi"].asDouble(), 0.0) << screen.toStyledString();

    // The map screen's button bar is there once the start-up has built the
    // screens: the first button goes on it, a second one with its id not.
    // (the screens may still be in the making when the server answers).
    std::string added;
    const auto until = std::chrono::steady_clock::now() + navtest::patient(std::chrono::seconds(20));
    do {
        added = navtest::callCommand(port, "zozodi.api.app.addCustomButton", R"({"text":"T","buttonId":"b"})")["status"]
                    .asString();
        if (added != "success") std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (added != "success" && std::chrono::steady_clock::now() < until);
    EXPECT_EQ(added, "success");
    const Json::Value refused = navtest::callCommand(port, "zozodi.api.app.addCustomButton", R"({"text":"T","buttonId":"b"})");
    EXPECT_EQ(refused["status"], "fail") << refused.toStyledString();
    EXPECT_EQ(refused["error"]["code"], "internalError") << refused.toStyledString();
    EXPECT_NE(refused["error"]["message"].asString().find("Unable to add button <b>"), std::string::npos) << refused.toStyledString();
    EXPECT_EQ(navtest::callCommand(port, "zozodi.api.app.removeCustomButton", R"({"buttonId":"b"})")["status"], "success");

    navtest::callCommand(port, "zozodi.api.app.close");
    EXPECT_EQ(waitForExit(pid), 0) << navtest::read_text(out);
}

}  // namespace

#endif
