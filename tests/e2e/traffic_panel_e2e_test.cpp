// The traffic panel in the running program: headless, the demo town open,
// the traffic and region-list servers on loopback. Before the first update
// the map's top right corner shows no light; after the region list and the
// jam data came, the screenshot shows the light there in the data's red.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo_folder.h"
#include "support/jam_file_writer.h"
#include "support/loopback_http_server.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "zozodi/device/SingleInstance.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using demotest::Picture;

int64_t localNow() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return int64_t(t) + local.tm_gmtoff;
}

// The pixels of the top right quarter of the screen (right half, upper
// quarter) within a few levels of the red of heavy traffic.
size_t redLightPixels(const Picture& p) {
    const uint32_t red = 0xE30000;  // (0.89, 0, 0)
    size_t n = 0;
    for (int y = 0; y < p.height / 4; ++y)
        for (int x = p.width / 2; x < p.width; ++x) n += demotest::channel_diff(p.at(x, y), red) <= 16 ? 1 : 0;
    return n;
}

Picture screenshot(const fs::path& folder) {
    const std::string reply = zozodi::SingleInstance::send(folder.string(), "screenshot", 10000);
    EXPECT_EQ(reply.rfind("ok ", 0), 0u) << reply;
    std::optional<Picture> shot = navtest::read_png(reply.size() > 3 ? reply.substr(3) : std::string());
    EXPECT_TRUE(shot);
    return shot ? *shot : Picture{};
}

TEST(TrafficPanel, TheLightAppearsInTheMapsCornerInTheColourOfTheData) {
    navtest::LoopbackLimits limits;
    limits.ports = 7;
    navtest::LoopbackHttpServer server(limits);
    navtest::JamFileWriter w;
    w.time = uint32_t(localNow());
    w.color = 3;
    w.points = 5;
    w.keyV6(42, true, 5, 3);
    server.script("/jam/list-of-regions", navtest::ScriptedReply::text(R"({"1": "Moscow"})"));
    server.script("/jams.php", navtest::ScriptedReply::text(navtest::gzipBytes(w.bytes()), "application/octet-stream"));

    navtest::TempDir dir;
    const fs::path folder = demotest::copyDemoFolder(dir);
    const int port = navtest::freeLoopbackPort();
    std::string servers;
    for (size_t i = 0; i < 6; ++i) servers += (i ? ", \"" : "\"") + server.url("", i) + "\"";
    dir.write("demo/demo.device",
              "{\"Usage\": \"The demo with traffic on loopback\", \"Location Provider\": "
              "\"zozodi.locationprovider.NMEAfile\", \"NMEA file\": \"demo.nm\", \"server\": \"127.0.0.1:" +
                  std::to_string(port) + "\", \"Inet\": \"System\", \"Traffic servers\": [" + servers +
                  "], \"Traffic regions server\": \"" + server.url("", 6) + "\"}");
    const fs::path log = folder / "zozodi.log";
    navtest::ProgramProcess program(NAV_PROGRAM, {"--headless", "--appdir", folder.string()}, dir.path() / "out.txt");
    ASSERT_TRUE(demotest::waitForLog(log, demotest::mapRootLine, 120s)) << navtest::read_text(log);
    const std::string started = navtest::waitUntilStarted(port, 60s);
    ASSERT_EQ(started.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << started;

    std::this_thread::sleep_for(1s);
    const Picture before = screenshot(folder);
    ASSERT_GT(before.width, 0);
    EXPECT_LT(redLightPixels(before), 20u) << "no light before the first update";

    EXPECT_EQ(navtest::callCommand(port, "zozodi.api.traffic.update")["status"].asString(), "success");
    for (int i = 0; i < 500 && !fs::exists(folder / "regions.list"); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(folder / "regions.list"));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(navtest::callCommand(port, "zozodi.api.traffic.update")["status"].asString(), "success");
    ASSERT_TRUE(server.waitForRequests(2, 20s));

    size_t red = 0;
    for (int attempt = 0; attempt < 60 && red < 200; ++attempt) {
        std::this_thread::sleep_for(250ms);
        red = redLightPixels(screenshot(folder));
    }
    EXPECT_GE(red, 200u) << "the light in the data's red";
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
}

}  // namespace
