/*
 * Runs the props-dump tool as its own process on props files and checks its exit status and
 * printed text. The shipped default style is checked for chosen view modes, layers and scales. A
 * small style written to a temporary directory checks the pixel arithmetic. Further rows give
 * files or arguments the tool must refuse. Output is matched by substring, so lines not named here
 * may change freely.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/command_run.h"
#include "support/temp_dir.h"

namespace {

const std::string shipped_style = std::string(NAV_SOURCE_DIR) + "/resources/default.props";

// Arguments are appended after a single space without quoting, so callers wrap paths, and names
// with spaces, in single quotes.
navtest::Command_run dump(const std::string& args) { return navtest::run_command(std::string(PROPS_DUMP_PATH) + " " + args); }

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The trailing newline in "packet: road major\n" makes that row fail if any suffix such as
// "(night)" follows the name. A layer that no packet matches falls back to the root packet.
TEST(PropsDump, PrintsTheChosenPacketAndItsValues) {
    struct Row {
        std::string args;
        std::vector<std::string> expected;
    } rows[] = {
        {"--viewmode night_1 --layer 'road major' --scale 10000",
         {"packet: road major (night)", "display mode packet: night", "layer enabled: yes", "line color: 160 125 70 255",
          "line width: ", " px (\"2000:2.8 20000:1.7 200000:1.0 2000000:0.5\")", "legend font: (default), "}},
        {"--viewmode day_1 --layer 'road major (poor)' --scale 10000", {"packet: road major\n", "line color: 248 200 110 255"}},
        {"--viewmode day_1 --layer 'struct:house' --scale 200000", {"packet: buildings (hidden)", "layer enabled: no"}},
        {"--viewmode day_1 --layer 'no such layer' --scale 10000", {"packet: root (match failed: the root applies)"}},
    };
    for (const auto& row : rows) {
        navtest::Command_run r = dump("'" + shipped_style + "' " + row.args);
        EXPECT_EQ(r.status, 0) << row.args << "\n" << r.out;
        for (const auto& e : row.expected) EXPECT_TRUE(has(r.out, e)) << row.args << ": " << e << "\n" << r.out;
    }
}

TEST(PropsDump, WidthsAreInPixelsAt96Dpi) {
    navtest::TempDir dir;
    std::string file = dir.write("style.props", R"j([{"Layer display settings": [{"Packet name": "root"},
        [[{"Packet name": "lines", "Viewmodes": ["*"], "Layers": ["*"], "Scales": [0, 1e9], "Line width": "2.54",
           "Legend font height": "1000:2.54 5000:5.08"}]]],
        "Display mode settings": [{"Width/interval multiplier": 0.5, "Font height multiplier": 1.0}]}])j").string();
    navtest::Command_run r = dump("'" + file + "' --layer x --scale 5000");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "line width: 4.80 px")) << r.out;  // 2.54 mm x 96/25.4 x 0.5
    // For the legend font, scale 5000 picks the 5.08 mm step: 5.08 x 96/25.4 = 19.2 px, with a
    // font multiplier of 1.0.
    EXPECT_TRUE(has(r.out, "legend font: (default), 19.2 px")) << r.out;
}

// Unreadable or unparsable files end with status 1. Usage errors, such as no arguments or a scale
// that is not a number, end with status 2.
TEST(PropsDump, RefusesWhatItCannotRead) {
    navtest::TempDir dir;
    struct Row {
        std::string args;
        int status;
        const char* message;
    } rows[] = {
        {"'" + (dir.path() / "missing.props").string() + "' --layer x", 1, "cannot read"},
        {"'" + dir.write("bad.props", "[{\"System\": [{\"Language\": 5}]}]").string() + "' --layer x", 1,
         "\"Language\": a number where a text is expected"},
        {"'" + dir.write("broken.props", "[{").string() + "'", 1, "JSON syntax error"},
        {"", 2, "usage: props-dump"},
        {"'" + dir.write("ok.props", "[]").string() + "' --scale fast", 2, "usage: props-dump"},
    };
    for (const auto& row : rows) {
        navtest::Command_run r = dump(row.args);
        EXPECT_EQ(r.status, row.status) << row.args << "\n" << r.out;
        EXPECT_TRUE(has(r.out, row.message)) << row.args << "\n" << r.out;
    }
}

}  // namespace
