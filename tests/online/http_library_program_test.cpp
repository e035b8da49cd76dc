// The program starts the HTTP library before it reads the device
// configuration and releases it after its threads have ended.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/temp_dir.h"

#ifdef NAV_PROGRAM

namespace {

using namespace std::chrono_literals;

TEST(HttpLibraryProgram, StartsBeforeTheDeviceConfigurationAndEndsAfterTheThreads) {
    navtest::TempDir dir;
    dir.write("developer.props", R"({"Usage": "Developer props", "Enable logging": true, "Enable file log": true,
                                    "Enable console log": false, "Log flush period": 50})");
    const std::string appdir = dir.str();
    const std::string output = (dir.path() / "out.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        execl(NAV_PROGRAM, NAV_PROGRAM, "--headless", "--appdir", appdir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    const auto log = [&] { return navtest::read_text(dir.path() / "zozodi.log"); };
    // Closed once its start-up has ended: a close during the splash lets the
    // main thread run the start-up's last steps (settings saved to disk)
    // while the program ends, which a loaded disk can stretch beyond the
    // program's wait for its threads.
    bool started = false;
    for (int i = 0; i < 1200 && !(started = log().find("CLoaderFSM::finished(): start-up done") != std::string::npos);
         ++i)
        std::this_thread::sleep_for(50ms);
    if (!started) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the program's start-up did not end\n" << log();
    }
    kill(pid, SIGTERM);
    int status = -1;
    pid_t ended = 0;
    for (int i = 0; i < 600 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i) std::this_thread::sleep_for(50ms);
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end on SIGTERM";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << navtest::read_text(output);

    const std::string text = log();
    const size_t ready = text.find("HTTP client library ready");
    const size_t configuration = text.find("CDeviceConfig::apply(");
    const size_t released = text.find("HTTP client library released");
    ASSERT_NE(ready, std::string::npos) << text;
    ASSERT_NE(released, std::string::npos) << text;
    ASSERT_NE(configuration, std::string::npos) << text;
    EXPECT_LT(ready, configuration);
    EXPECT_EQ(text.find("threads still running at exit"), std::string::npos);
    EXPECT_GT(released, text.rfind("WM_DESTROY"));
}

}  // namespace

#endif
