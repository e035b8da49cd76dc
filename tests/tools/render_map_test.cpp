/*
 * Runs the render-map tool as its own process on the built demo map and the shipped style. One
 * test renders the flat and the perspective view and checks each PNG's size from its header. The
 * other gives one bad map, props file or argument per row. It checks the exit status, the message,
 * and that no output file was written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/command_run.h"
#include "support/temp_dir.h"

namespace {

const std::string demo_map = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
const std::string shipped_style = std::string(NAV_SOURCE_DIR) + "/resources/default.props";

navtest::Command_run render_map(const std::string& args) {
    return navtest::run_command(std::string(RENDER_MAP_PATH) + " " + args);
}

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> png_size(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    auto word = [&](int at) { return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 | header[at + 3]; };
    return {word(16), word(20)};
}

TEST(RenderMap, WritesTheViewAsAPicture) {
    navtest::TempDir dir;
    for (const char* view : {"flat", "persp"}) {
        const auto out = dir.path() / (std::string(view) + ".png");
        navtest::Command_run r = render_map("--map '" + demo_map + "' --props '" + shipped_style +
                                            "' --center 55.511,37.529 --scale 10000 --size 640x480 --scheme night --view " +
                                            view + " --out '" + out.string() + "'");
        EXPECT_EQ(r.status, 0) << view << "\n" << r.out;
        EXPECT_EQ(png_size(out), (std::pair<uint32_t, uint32_t>{640, 480})) << view;
    }
}

TEST(RenderMap, RefusesWhatItCannotUseAndWritesNothing) {
    navtest::TempDir dir;
    const std::string out = (dir.path() / "out.png").string();
    // Holds every argument except --map. Rows add a second, bad value after it, or leave it out
    // altogether.
    const std::string good = "--props '" + shipped_style + "' --center 55.5,37.5 --scale 10000 --size 64x48 --out '" + out + "'";
    struct Row {
        std::string args;
        int status;
        const char* message;
    } rows[] = {
        {"--map '" + (dir.path() / "missing.ndb").string() + "' " + good, 1, "cannot open the map"},
        {"--map '" + demo_map + "' " + good + " --props '" + (dir.path() / "none.props").string() + "'", 1,
         "cannot read the props file"},
        {"--map '" + demo_map + "' " + good + " --size 0x10", 2, "--size is WxH"},
        {"--map '" + demo_map + "' " + good + " --center 55.5", 2, "--center is LAT,LON"},
        {"--map '" + demo_map + "' " + good + " --scheme dusk", 2, "--scheme is day or night"},
        {"--map '" + demo_map + "' " + good + " --frobnicate 1", 2, "unknown argument --frobnicate"},
        {"--map '" + demo_map + "'", 2, "are needed"},
    };
    for (const Row& row : rows) {
        navtest::Command_run r = render_map(row.args);
        EXPECT_EQ(r.status, row.status) << row.args << "\n" << r.out;
        EXPECT_NE(r.out.find(row.message), std::string::npos) << row.args << "\n" << r.out;
        // out is never created in this test, so each row also checks that a refused run wrote
        // nothing.
        EXPECT_FALSE(std::filesystem::exists(out)) << row.args;
    }
}

}  // namespace
