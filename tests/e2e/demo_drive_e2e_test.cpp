// The demo drive in the window: the program started on a copy of the demo
// folder in an SDL window under Xvfb follows the replayed drive. The map
// moves under the vehicle marker, which stays at the view's anchor on the
// roads, the X window shows what the program's screenshot shows, and the
// map is rendered at least once a second.
#include <gtest/gtest.h>

#include <json/reader.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "demo_folder.h"
#include "support/program_process.h"
#include "support/temp_dir.h"
#include "zozodi/device/SingleInstance.h"

namespace {

using namespace demotest;

constexpr int kWidth = 800, kHeight = 480;
// The program's pixels per millimetre for a window without a device DPI:
// its diagonal in pixels times 0.2325581 dots per inch.
const double kPxPerMm = std::sqrt(double(kWidth) * kWidth + double(kHeight) * kHeight) * 0.2325581292193156 / 25.4;
constexpr const char* kWindowTitle = "WAYFINDORIX 5";
constexpr const char* kRenderLine = "REN -- CRenderThreadProc::doRender(leave)";

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The line colours of the style's road packets for the view mode ("day" or
// "night") in resources/default.props.
void collectRoadColours(const Json::Value& v, const std::string& mode, std::set<uint32_t>& out) {
    if (v.isArray()) {
        for (const Json::Value& item : v) collectRoadColours(item, mode, out);
        return;
    }
    if (!v.isObject()) return;
    for (const std::string& key : v.getMemberNames()) collectRoadColours(v[key], mode, out);
    const std::string name = v.get("Packet name", "").asString();
    if (name.rfind("road ", 0) != 0 || !v.isMember("Line color")) return;
    bool inMode = false;
    for (const Json::Value& m : v["Viewmodes"]) inMode |= m.asString().rfind(mode + "_", 0) == 0;
    const Json::Value& c = v["Line color"];
    if (inMode && c.size() >= 3) out.insert(c[0].asUInt() << 16 | c[1].asUInt() << 8 | c[2].asUInt());
}

std::set<uint32_t> roadColours(const std::string& mode) {
    Json::Value style;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::string text = navtest::read_text(fs::path(NAV_SOURCE_DIR) / "resources/default.props");
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &style, &errors)) << errors;
    std::set<uint32_t> out;
    collectRoadColours(style, mode, out);
    return out;
}

bool isMarkerFill(uint32_t px) { return channel_diff(px, 0x000000) <= 40; }

// The marker's fill pixels within the 7.5 mm box at the anchor
// (0.5, 0.64): their bounding rows and mean column; false without any.
struct MarkerSpan {
    int top = 0, bottom = 0, x = 0;
};
bool findMarker(const Picture& p, MarkerSpan& out) {
    const int half = int(std::lround(3.75 * kPxPerMm));
    const int cx = p.width / 2, cy = int(std::lround(0.64 * p.height));
    int top = p.height, bottom = -1;
    long sumX = 0, n = 0;
    for (int y = std::max(0, cy - half); y <= std::min(p.height - 1, cy + half); ++y)
        for (int x = std::max(0, cx - half); x <= std::min(p.width - 1, cx + half); ++x)
            if (isMarkerFill(p.at(x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                sumX += x;
                ++n;
            }
    if (n == 0) return false;
    out = {top, bottom, int(sumX / n)};
    return true;
}

// A road colour in the rows [y1, y2] within 1 mm of column x.
bool roadWithin(const Picture& p, int x, int y1, int y2, const std::set<uint32_t>& roads) {
    const int dx = int(std::lround(kPxPerMm));
    for (int y = std::max(0, y1); y <= std::min(p.height - 1, y2); ++y)
        for (int px = std::max(0, x - dx); px <= std::min(p.width - 1, x + dx); ++px)
            for (uint32_t road : roads)
                if (channel_diff(p.at(px, y), road) <= 12) return true;
    return false;
}

double differingShare(const Picture& a, const Picture& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i];
    return double(n) / double(a.rgb.size());
}

std::optional<Picture> screenshot(const fs::path& folder) {
    const std::string reply = zozodi::SingleInstance::send(folder.string(), "screenshot", 10000);
    EXPECT_EQ(reply.rfind("ok ", 0), 0u) << reply;
    if (reply.rfind("ok ", 0) != 0) return std::nullopt;
    return read_png(reply.substr(3));
}

TEST(DemoDriveUnderXvfb, TheMapFollowsTheReplayedDriveUnderTheMarker) {
    if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R DemoDrive.UnderXvfb)";
    navtest::TempDir dir;
    const fs::path folder = copyDemoFolder(dir);
    const fs::path log = folder / "zozodi.log";
    navtest::ProgramProcess program(NAV_PROGRAM, {"--appdir", folder.string(), "--screen", "800x480"},
                                    dir.path() / "out.txt");
    ASSERT_TRUE(waitForLog(log, mapRootLine, 60s)) << navtest::read_text(log);

    // The replay's first fix puts the vehicle marker on the map.
    std::optional<Picture> shot;
    MarkerSpan span;
    for (int attempt = 0; attempt < 100; ++attempt) {
        shot = screenshot(folder);
        ASSERT_TRUE(shot);
        ASSERT_EQ(shot->width, kWidth);
        if (findMarker(*shot, span)) break;
        std::this_thread::sleep_for(200ms);
    }

    // Twenty seconds of the drive, one screenshot a second.
    std::vector<Picture> shots;
    const size_t rendersBefore = countOf(navtest::read_text(log), kRenderLine);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_until(start + std::chrono::seconds(i));
        shot = screenshot(folder);
        ASSERT_TRUE(shot);
        shots.push_back(*shot);
    }
    const std::string text = navtest::read_text(log);
    const size_t renders = countOf(text, kRenderLine) - rendersBefore;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The replay gives one fix a second; the window may cut one render off.
    EXPECT_GE(double(renders), std::floor(seconds) - 1) << "renders in " << seconds << " s of drive";

    int moved = 0;
    for (size_t i = 1; i < shots.size(); ++i) moved += differingShare(shots[i - 1], shots[i]) > 0.02;
    EXPECT_GE(moved, 15) << "pairs of screenshots in which the map moved";

    const std::string mode = text.rfind("set_display_mode(2, night)") != std::string::npos &&
                                     text.rfind("set_display_mode(2, night)") > text.rfind("set_display_mode(2, day)")
                                 ? "night"
                                 : "day";
    const std::set<uint32_t> roads = roadColours(mode);
    ASSERT_FALSE(roads.empty());
    const int near = int(std::lround(0.75 * kPxPerMm)), far = int(std::lround(2.0 * kPxPerMm));
    int onRoad = 0;
    for (size_t i = 0; i < shots.size(); ++i) {
        ASSERT_TRUE(findMarker(shots[i], span)) << "no marker in screenshot " << i;
        // The stroke round the marker is white like some roads: the search
        // starts 0.75 mm out.
        const bool ahead = roadWithin(shots[i], span.x, span.top - far, span.top - near, roads);
        const bool behind = roadWithin(shots[i], span.x, span.bottom + near, span.bottom + far, roads);
        onRoad += ahead && behind;
    }
    std::printf("demo drive: %zu renders in %.1f s, %d of 19 pairs moved, %d of 20 screenshots on the road (%s)\n",
                renders, seconds, moved, onRoad, mode.c_str());
    EXPECT_GE(onRoad, 16) << "screenshots with a road ahead of and behind the marker (" << mode << ")";

    // The X window shows the program's picture: compared while the map
    // stands still between two screenshots.
    const std::string dump = (dir.path() / "window.xwd").string();
    const std::string command =
        std::string(std::getenv("NAV_XWD")) + " -silent -name '" + kWindowTitle + "' -out '" + dump + "'";
    bool compared = false;
    for (int attempt = 0; attempt < 40 && !compared; ++attempt) {
        std::optional<Picture> before = screenshot(folder);
        if (std::system(command.c_str()) != 0) continue;
        std::optional<Picture> after = screenshot(folder);
        ASSERT_TRUE(before && after);
        if (before->rgb != after->rgb) continue;
        std::optional<Picture> shown = navtest::read_xwd(dump);
        ASSERT_TRUE(shown) << "not a 32-bit TrueColor dump";
        ASSERT_EQ(shown->width, kWidth);
        ASSERT_EQ(shown->height, kHeight);
        size_t differing = 0;
        for (size_t i = 0; i < shown->rgb.size(); ++i) differing += channel_diff(shown->rgb[i], after->rgb[i]) > 8;
        EXPECT_EQ(differing, 0u);
        compared = true;
    }
    EXPECT_TRUE(compared) << "the map never stood still between two screenshots";

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
}

}  // namespace
