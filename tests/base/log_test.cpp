#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "support/temp_dir.h"

namespace {

struct Captured {
    std::vector<std::string> lines;
    Captured() {
        platform::set_log_observer([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~Captured() { platform::set_log_observer({}); }
};

TEST(Log, FormatsOneLinePerCallAndCutsLongLines) {
    Captured c;
    std::string huge(10000, 'x');
    platform::log_printf("CMapDataset::open( %s )", "town.ndb");
    platform::log_printf("%s", huge.c_str());
    platform::log_printf("trailing newline\n");
    ASSERT_EQ(c.lines.size(), 3u);
    EXPECT_EQ(c.lines[0], "CMapDataset::open( town.ndb )");
    EXPECT_EQ(c.lines[1].size(), platform::max_log_line - 1);
    EXPECT_EQ(c.lines[2], "trailing newline");
}

// The last line before a quiet spell reaches the file within the flush
// period, with no later line to push it out; only the user may read the file.
TEST(Log, FileIsPrivateAndFlushedOnItsPeriodWithoutFurtherLines) {
    navtest::TempDir dir;
    const std::string path = (dir.path() / "zozodi.log").string();
    const platform::Log_options before = platform::log_options();
    platform::Log_options options;
    options.console = false;
    options.file_path = path;
    options.flush_period_ms = 100;
    platform::configure_log(options);
    platform::log_printf("first line");
    platform::log_printf("last line before a quiet spell");
    bool seen = false;
    // Polls: the writer's own period decides when the line comes.
    for (int i = 0; i < 200 && !seen; ++i) {
        seen = navtest::read_text(path).find("last line before a quiet spell") != std::string::npos;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(seen) << navtest::read_text(path);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    platform::configure_log(before);
}

// A call returns before formatting only when nothing can take its line:
// each writer, and an observer, is enough for the line to be made. The file
// shows what the writers got; the observer what it saw.
TEST(Log, LinesAreMadeWheneverAWriterOrAnObserverTakesThem) {
    navtest::TempDir dir;
    const platform::Log_options before = platform::log_options();
    struct Case {
        const char* name;
        bool enabled, file, observer;
        bool written, observed;
    } cases[] = {
        {"all off", false, false, false, false, false},
        {"writers off, observer", false, true, true, false, true},
        {"file writer", true, true, false, true, false},
        {"file writer and observer", true, true, true, true, true},
        {"switched on, no writer", true, false, false, false, false},
    };
    for (const Case& c : cases) {
        const std::string path = (dir.path() / (std::string(c.name) + ".log")).string();
        platform::Log_options options;
        options.enabled = c.enabled;
        options.console = false;
        if (c.file) options.file_path = path;
        platform::configure_log(options);
        std::vector<std::string> seen;
        if (c.observer) platform::set_log_observer([&](std::string_view l) { seen.emplace_back(l); });
        platform::log_printf("line %d of %s", 1, c.name);
        platform::set_log_observer({});
        platform::flush_log();
        const std::string line = std::string("line 1 of ") + c.name;
        EXPECT_EQ(navtest::read_text(path).find(line) != std::string::npos, c.written) << c.name;
        EXPECT_EQ(seen, c.observed ? std::vector<std::string>{line} : std::vector<std::string>{}) << c.name;
    }
    platform::configure_log(before);
    // Back on: lines reach an observer again.
    Captured captured;
    platform::log_printf("after");
    EXPECT_EQ(captured.lines, std::vector<std::string>{"after"});
}

}  // namespace
