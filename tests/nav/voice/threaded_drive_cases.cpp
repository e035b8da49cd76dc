// The threaded drive: the engine host with the demo town, its GPS thread
// fed by the NMEA file provider replaying a drive along a route that the
// routing controller computed, the route manager's thread, and guidance on
// its "route_nav" thread with the program's rules, all in one process (a
// child of the test, which starts the Lisp run time on its main thread).
// What the recording sinks hear comes in the order guidance-replay gives
// for the same NMEA file, each at most one fix later, arrival last; closing
// the map ends every thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_town_drive.h"
#include "lisp/lisp_thread.h"
#include "navcore/msg_sink_provider.h"
#include "platform/wait.h"
#include "support/command_run.h"

namespace {

using namespace zozodi;

// What the voice and text sinks are told, with the fix the car was at.
struct Heard {
    std::mutex lock;
    std::vector<std::pair<std::string, navcore::Map_point>> events;
    CMapDataset* host = nullptr;
    void add(std::string what) {
        std::lock_guard<std::mutex> guard(lock);
        events.emplace_back(std::move(what), host->fixPosition());
    }
};

struct Heard_audio : navcore::Audio_sink {
    Heard* heard;
    std::string pending;
    explicit Heard_audio(Heard* h) : heard(h) {}
    int32_t length(const navcore::String&) override { return 1000; }
    void push(const navcore::String& path) override {
        std::string name = path.c_str();
        name = name.substr(name.find_last_of('/') + 1);
        pending += " " + name.substr(0, name.size() - 4);
    }
    void push_pause(int32_t ms) override { pending += " pause:" + std::to_string(ms); }
    void pop() override {}
    void clear() override { pending.clear(); }
    void play() override { heard->add("voice" + pending); }
    void stop() override {}
};

struct Heard_text : navcore::Text_sink {
    Heard* heard;
    std::string shown;
    explicit Heard_text(Heard* h) : heard(h) {}
    void set_edge(navcore::obj_id) override {}
    void show(const navcore::String& text) override {
        if (shown == text.c_str()) return;
        shown = text.c_str();
        heard->add("text " + shown);
    }
    void hide() override { shown.clear(); }
};

// Banners and the street under the car are not compared.
struct Unheard_bitmap : navcore::Bitmap_sink {
    void clear() override {}
    void push_id(int32_t, double, bool, uint8_t) override {}
    void push_id_text(int32_t, const navcore::String&, bool, uint8_t) override {}
    void push_named(const navcore::String&, double, uint8_t) override {}
    void push_to_route(const navcore::String&, double) override {}
    void show() override {}
    void hide() override {}
};
struct Unheard_street : navcore::Street_name_sink {
    void set_edge(navcore::obj_id) override {}
    void show(const navcore::String&) override {}
    void hide() override {}
};

struct Heard_provider : navcore::Msg_sink_provider {
    Heard* heard;
    explicit Heard_provider(Heard* h) : heard(h) {}
    navcore::Shared_ptr<navcore::Audio_sink> audio_sink() override {
        return navcore::Shared_ptr<navcore::Audio_sink>(new Heard_audio(heard));
    }
    navcore::Shared_ptr<navcore::Bitmap_sink> bitmap_sink() override {
        return navcore::Shared_ptr<navcore::Bitmap_sink>(new Unheard_bitmap);
    }
    navcore::Shared_ptr<navcore::Text_sink> text_sink() override {
        return navcore::Shared_ptr<navcore::Text_sink>(new Heard_text(heard));
    }
    navcore::Shared_ptr<navcore::Street_name_sink> street_name_sink() override {
        return navcore::Shared_ptr<navcore::Street_name_sink>(new Unheard_street);
    }
};

class Threaded_drive : public drivetest::Demo_town_drive {
protected:
    [[noreturn]] void drive();
};

void Threaded_drive::drive() {
    CMapDataset& h = open_demo_town();
    auto controller = std::make_unique<CRouterMain>(h, *locationManager, *profile);
    Heard heard;
    heard.host = &h;
    navcore::connect_message_sinks(navcore::Shared_ptr<navcore::Msg_sink_provider>(new Heard_provider(&heard)));
    plan_drive(*controller);

    CRefPtr<CNMEAfileProvider> provider = start_replay();
    while (provider->isReading()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the last fix's steps
    provider->stop(0);

    // guidance-replay of the same file.
    char points[128];
    std::snprintf(points, sizeof points, " --from %.6f,%.6f --to %.6f,%.6f", from.lat, from.lon, to.lat, to.lon);
    const navtest::Command_run replay = navtest::run_command(
        "{ " + std::string(GUIDANCE_REPLAY_PATH) + " --appdir " + NAV_PROGRAM_DIR + " --map " + NAV_DEMO_MAP +
        points + " --nmea " + nmea + " 2>/dev/null; }");
    checks_.expect(replay.status == 0, "guidance-replay ran: " + replay.out);
    std::vector<std::pair<std::string, int>> expected;
    std::istringstream in(replay.out);
    for (std::string line; std::getline(in, line);) {
        int second = 0, distance = 0;
        std::string what;
        std::istringstream fields(line);
        if (!(fields >> second >> distance)) continue;
        std::getline(fields >> std::ws, what);
        if (what.rfind("voice ", 0) == 0 || what.rfind("text ", 0) == 0) expected.emplace_back(what, second);
    }

    // Closing the map ends guidance, the route manager and the GPS work.
    controller.reset();
    h.close();
    h.shutdown();
    checks_.expect(platform::wait_for_all_threads(10000), "no thread left");

    std::vector<std::pair<std::string, int>> got;
    for (const auto& [what, at] : heard.events) {
        size_t nearest = 0;
        for (size_t i = 0; i < fixes.size(); ++i)
            if (navcore::map_point_distance(at.x, at.y, fixes[i].x, fixes[i].y) <
                navcore::map_point_distance(at.x, at.y, fixes[nearest].x, fixes[nearest].y))
                nearest = i;
        got.emplace_back(what, int(nearest));
    }
    std::string both;
    for (const auto& [w, s] : expected) both += "replay " + std::to_string(s) + " " + w + "\n";
    for (const auto& [w, s] : got) both += "threads " + std::to_string(s) + " " + w + "\n";
    checks_.expect(expected.size() >= 5, "the replay's messages:\n" + both);
    checks_.expect(got.size() == expected.size(), "as many messages:\n" + both);
    for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        checks_.expect(got[i].first == expected[i].first, "message " + std::to_string(i) + ":\n" + both);
        checks_.expect(got[i].second >= expected[i].second && got[i].second <= expected[i].second + 1,
                       "at most one fix later: " + std::to_string(i) + "\n" + both);
    }
    checks_.expect(!got.empty() && got.back().first == "voice destination_1", "arrival last:\n" + both);
    checks_.exit();
}

TEST_F(Threaded_drive, MessagesComeInTheReplaysOrderAndClosingTheMapEndsEveryThread) {
    if (navtest::lisp_tests_skipped) GTEST_SKIP() << "the collector's signals get lost under ThreadSanitizer";
    EXPECT_EXIT(drive(), testing::ExitedWithCode(0), "");
}

}  // namespace
