// Reading routing strategies and options from the props files of a folder:
// which files are read, how blocks are added, and what survives a bad file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <json/reader.h>
#include <string>

#include "navcore/router/route_manager.h"
#include "navcore/router/router_props.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "support/app_directory_guard.h"
#include "support/log_capture.h"
#include "support/stack_run.h"
#include "support/temp_dir.h"

namespace {

using namespace navcore;

const char* strategy_fast = R"({"Usage": "Routing strategy", "Strategy id": "fast",
    "Localized names": {"en": "Fast", "de": 7}, "Time/distance preference": 0.1})";
// This block chooses the current strategy by id; on its own, as in the X.ROUTES case, it leaves
// the current strategy empty.
const char* settings_fast = R"({"Usage": "Router settings", "Default strategy id": "fast"})";
// The usage is written in capitals, yet the array case still expects option "tolls", so usage is
// matched regardless of letter case. The localized names are a plain string here rather than a
// map.
const char* option_tolls = R"({"Usage": "ROUTING OPTION", "Option id": "tolls", "Option priority": 3,
    "Localized names": "Tolls", "Values": {"pay": {"Time/distance preference": 0.2}, "avoid": {}}})";

// One folder setup and its expected outcome. strategies always includes "", the built-in strategy.
// options is compared in the map's own order. log, when set, is a substring the captured log must
// contain.
struct Read_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::vector<std::string> strategies;                     // sorted ids
    std::vector<std::string> options;
    std::string current;
    const char* log = nullptr;
};

// Sorted, so comparisons do not depend on the iteration order of props.strategies.
std::vector<std::string> ids(const Router_props& props) {
    std::vector<std::string> out;
    for (const auto& [id, s] : props.strategies) out.push_back(id);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Router_props_read, FolderCases) {
    // The settings block comes before the strategy it names; the expected current strategy "fast"
    // shows that this order is accepted.
    const std::string array = std::string("[") + settings_fast + "," + strategy_fast + "," + option_tolls + "]";
    // In the last case, "o" is kept while c.routes's "tolls" is missing. That result holds only if
    // the files are read in name order and the error stops further reading after "o" has already
    // been added.
    Read_case cases[] = {
        {"no file: the built-in strategy", {}, {""}, {}, ""},
        {"an array of three blocks, settings first", {{"a.routes", array}}, {"", "fast"}, {"tolls"}, "fast"},
        {"a byte-order mark", {{"a.routes", "\xEF\xBB\xBF" + array}}, {"", "fast"}, {"tolls"}, "fast"},
        {"an unparsable file is skipped",
         {{"a.routes", "{oops"}, {"b.routes", strategy_fast}},
         {"", "fast"},
         {},
         "",
         "Route_manager::read_props(): unable to parse file"},
        {"hidden and other extensions are not read; letter case ignored",
         {{".h.routes", strategy_fast}, {"s.json", option_tolls}, {"X.ROUTES", settings_fast}},
         {""},
         {},
         ""},
        {"another usage is ignored", {{"a.routes", R"({"Usage": "something", "Strategy id": "x"})"}}, {""}, {}, ""},
        {"a string as option priority ends the reading",
         {{"a.routes", strategy_fast},
          {"b.routes", R"({"Usage": "Routing option", "Option id": "o", "Option priority": "high"})"},
          {"c.routes", option_tolls}},
         {"", "fast"},
         {"o"},
         "",
         "Route_manager::read_props(): "},
    };
    for (const Read_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new empty folder, so files from one case never leak into the next.
        navtest::TempDir dir;
        for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
        navtest::LogCapture log;
        Router_props props = Route_manager::read_props(dir.str(), "routes");
        EXPECT_EQ(ids(props), c.strategies);
        std::vector<std::string> options;
        for (const auto& [id, o] : props.options) options.push_back(id);
        EXPECT_EQ(options, c.options);
        EXPECT_EQ(props.current_strategy, c.current);
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log));
        }
        // Whatever the files held, even an unparsable or interrupted read, the built-in strategy
        // with preference 0.9 is present.
        ASSERT_TRUE(props.strategies.count(""));
        EXPECT_EQ(props.strategies.at("").settings["Time/distance preference"].asDouble(), 0.9);
    }
}

TEST(Router_props_read, AnUnreadableFileEndsTheReadingAndKeepsWhatWasRead) {
    navtest::TempDir dir;
    dir.write("a.routes", strategy_fast);
    // A symlink to a file that does not exist cannot be read. a.routes is kept, the reading stops
    // at b.routes, and c.routes's option never arrives.
    std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "b.routes");
    dir.write("c.routes", option_tolls);
    navtest::LogCapture log;
    Router_props props = Route_manager::read_props(dir.str(), "routes");
    EXPECT_EQ(ids(props), (std::vector<std::string>{"", "fast"}));
    EXPECT_TRUE(props.options.empty());
    EXPECT_TRUE(log.contains("Route_manager::read_props(): ")) << "the reason is logged";
    EXPECT_TRUE(log.contains("b.routes"));
}

// A program folder without strategies of its own reads those installed
// beside the program; one with a file of its own reads only its own.
TEST(Router_props_read, TheProgramFolderReadsTheInstalledStrategiesItLacks) {
    navtest::TempDir dir;
    dir.write("installed/a.routes", strategy_fast);
    // Only files matching the "*.routes" pattern given below count as installed resources, so
    // settings.db is not among them.
    dir.write("installed/settings.db", "x");
    std::filesystem::create_directories(dir.path() / "app");
    navtest::AppDirectoryGuard appDir((dir.path() / "app").string());
    platform::set_installed_resources((dir.path() / "installed").string(), {"*.routes"});
    // The destructor clears the installed resources however the test exits, so later tests see
    // none.
    struct Off {
        ~Off() { platform::set_installed_resources("", {}); }
    } off;
    const std::string folder = platform::app_directory_device();
    EXPECT_EQ(ids(Route_manager::read_props(folder, "routes")), (std::vector<std::string>{"", "fast"}));
    // Once the program folder has a .routes file of its own, even one holding only an option, the
    // installed strategy "fast" is no longer read.
    dir.write("app/b.routes", option_tolls);
    const Router_props props = Route_manager::read_props(folder, "routes");
    EXPECT_EQ(ids(props), (std::vector<std::string>{""}));
    EXPECT_EQ(props.options.size(), 1u);
    // Another folder is only itself.
    EXPECT_EQ(ids(Route_manager::read_props((dir.path() / "app").string() + "/..", "routes")),
              (std::vector<std::string>{""}));
}

TEST(Router_props_read, BlocksAndValues) {
    Router_props props;
    Json::Value fast;
    Json::Reader().parse(strategy_fast, fast);
    // add_block returns the id under which it filed the block.
    EXPECT_EQ(props.add_block(fast), "fast");
    EXPECT_EQ(props.strategies.at("fast").localized_names.at("en"), "Fast");
    EXPECT_EQ(props.strategies.at("fast").localized_names.at("de"), "7") << "a number is taken as its text";

    Json::Value tolls;
    Json::Reader().parse(option_tolls, tolls);
    EXPECT_EQ(props.add_block(tolls), "tolls");
    const Router_option& o = props.options.at("tolls");
    EXPECT_EQ(o.value, "avoid") << "no default value: the name that sorts first";
    EXPECT_EQ(o.priority, 3);
    EXPECT_EQ(o.name, "Tolls");
    EXPECT_EQ(o.values.size(), 2u);

    // A later block with the same id replaces the settings.
    Json::Value again = fast;
    again["Time/distance preference"] = 0.7;
    props.add_block(again);
    EXPECT_EQ(props.strategies.at("fast").settings["Time/distance preference"].asDouble(), 0.7);

    // The built-in strategy replaces a file strategy with the empty id.
    Json::Value empty_id = fast;
    empty_id["Strategy id"] = "";
    props.add_block(empty_id);
    // Called after the blocks are added, it overwrites the "" entry with the built-in settings and
    // names, and it resets a current strategy that was never set to "".
    add_default_strategy(props);
    EXPECT_EQ(props.strategies.at("").settings["Time/distance preference"].asDouble(), 0.9);
    EXPECT_EQ(props.current_strategy, "");
    EXPECT_EQ(props.strategies.at("").localized_names.at("en"), "Short");
    // The built-in strategy brings its own table of 25 layer weights.
    EXPECT_EQ(props.strategies.at("").settings["Layer weights"].size(), 25u);
    EXPECT_TRUE(props.strategies.at("").settings["Layer weights"].isMember("road unstructired area"));

    // A current strategy that exists stays.
    Router_props chosen;
    chosen.add_block(fast);
    chosen.current_strategy = "fast";
    // add_default_strategy keeps a current strategy that names one read from the blocks.
    add_default_strategy(chosen);
    EXPECT_EQ(chosen.current_strategy, "fast");
}

}  // namespace

namespace {

// Routing strategies are read on the main thread, whose stack is the
// program's default: a file nested as deep as allowed reads there, one level
// more is skipped as unparsable, and no depth overflows the stack.
TEST(Router_props_read, NestingIsLimitedTo64LevelsOnTheMainThreadsStack) {
    // The outer object is itself one level, so depth - 1 arrays nested inside it make `depth`
    // levels in all. With 64, that is 63 '[' inside the object.
    auto nested = [](size_t depth) {
        return R"({"Usage": "Routing strategy", "Strategy id": "deep", "Deep": )" + std::string(depth - 1, '[') +
               std::string(depth - 1, ']') + "}";
    };
    const struct {
        size_t depth;
        bool read;
    } cases[] = {{64, true}, {65, false}, {100000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        navtest::TempDir dir;
        dir.write("deep.routes", nested(c.depth));
        // The reading runs on a stack of the size platform::program_thread_stack_size(0) gives,
        // and the outer assertion requires that run to finish.
        ASSERT_TRUE(navtest::run_on_stack(platform::program_thread_stack_size(0), [&] {
            navtest::LogCapture log;
            Router_props props = Route_manager::read_props(dir.str(), "routes");
            EXPECT_EQ(props.strategies.count("deep"), c.read ? 1u : 0u);
            if (!c.read) {
                EXPECT_TRUE(log.contains("nested deeper than 64 levels"));
            }
        }));
    }
}

}  // namespace
