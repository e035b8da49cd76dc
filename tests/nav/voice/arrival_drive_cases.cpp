// The arrival at the end of the threaded drive, heard as the driver hears
// it: guidance speaks through the routing controller's own message sinks
// into the voice guidance, which plays the build's Russian prompts on the
// WAV-file backend. The file then holds the arrival "destination_1" whole,
// after every other clip, and the finished route is removed afterwards (no
// route for the remote control, no start, no route in the route manager).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "demo_town_drive.h"
#include "lisp/lisp_thread.h"
#include "platform/wait.h"
#include "platform/wave_out.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/device/CAudioSource.h"
#include "zozodi/device/CVoiceGuidance.h"
#include "zozodi/route/RouteController.h"

namespace {

using namespace zozodi;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A clip of the voice set as the player decodes it.
struct Clip {
    std::string name;
    std::vector<int16_t> samples;
    size_t lead = 0;  // silent samples before the first sound
};

// A clip found whole in the written sound, at a sample offset.
struct Heard_clip {
    size_t at;
    const Clip* clip;
    size_t end() const { return at + clip->samples.size(); }
};

constexpr size_t kKey = 16;  // samples from a clip's first sound that find it

std::vector<Clip> decode_voice_set(CVoiceGuidance& voice, const fs::path& folder) {
    std::vector<Clip> clips;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".ogg") continue;
        Clip clip;
        clip.name = e.path().stem().string();
        CAudioSource* source = create_audio_source(voice.getCorrectFilePath(CString(e.path().filename().c_str())));
        if (!source) continue;
        int16_t chunk[4096];
        for (int64_t n; (n = source->read(chunk, sizeof chunk)) > 0;)
            clip.samples.insert(clip.samples.end(), chunk, chunk + n / 2);
        release_audio_source(source);
        while (clip.lead < clip.samples.size() && clip.samples[clip.lead] == 0) ++clip.lead;
        // Silence alone (the pause) cannot be told apart from the gaps.
        if (clip.lead + kKey <= clip.samples.size()) clips.push_back(std::move(clip));
    }
    return clips;
}

uint64_t key_at(const int16_t* p) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < kKey; ++i) h = (h ^ uint16_t(p[i])) * 1099511628211ull;
    return h;
}

// The WAV files of the backend's openings, in order, as one sound.
std::vector<int16_t> written_sound(const std::string& first) {
    std::vector<int16_t> sound;
    for (int opening = 1;; ++opening) {
        const std::string path = opening == 1 ? first : first.substr(0, first.size() - 4) + "-" +
                                                            std::to_string(opening) + ".wav";
        std::ifstream in(path, std::ios::binary);
        if (!in) break;
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            sound.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
    }
    return sound;
}

// Every clip whose samples the sound holds whole, in the order played.
std::vector<Heard_clip> clips_in(const std::vector<int16_t>& sound, const std::vector<Clip>& clips) {
    std::unordered_multimap<uint64_t, const Clip*> byKey;
    for (const Clip& c : clips) byKey.emplace(key_at(&c.samples[c.lead]), &c);
    std::vector<Heard_clip> heard;
    for (size_t q = 0; q + kKey <= sound.size(); ++q) {
        if (sound[q] == 0) continue;
        auto [first, last] = byKey.equal_range(key_at(&sound[q]));
        for (auto it = first; it != last; ++it) {
            const Clip& c = *it->second;
            if (q < c.lead || q - c.lead + c.samples.size() > sound.size()) continue;
            if (std::equal(c.samples.begin(), c.samples.end(), sound.begin() + ptrdiff_t(q - c.lead)))
                heard.push_back({q - c.lead, &c});
        }
    }
    return heard;
}

std::string describe(const std::vector<Heard_clip>& heard) {
    std::string s;
    for (const Heard_clip& h : heard) s += " " + h.clip->name + "@" + std::to_string(h.at);
    return s.empty() ? " nothing" : s;
}

class Arrival_drive : public drivetest::Demo_town_drive {
protected:
    [[noreturn]] void drive();

    // Polls `done` until it holds or `limit` has passed.
    template <class Done>
    static bool wait_until(Done done, std::chrono::seconds limit) {
        const Clock::time_point end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return true;
    }
};

void Arrival_drive::drive() {
    // The voice guidance finds the prompts in "audio" of the program folder.
    fs::create_directory_symlink(fs::path(NAV_PROGRAM_DIR) / "audio", tmp.path() / "audio");
    const std::string wav = (tmp.path() / "voice.wav").string();
    platform::Wave_backend_config backend;
    backend.kind = platform::Wave_backend::wav_file;
    backend.wav_path = wav;
    platform::set_wave_out_backend(backend);

    CMapDataset& h = open_demo_town();
    CVoiceGuidance voice;
    voice.setVoiceSetProvider([] { return CString("Russian"); });
    const std::vector<Clip> clips = decode_voice_set(voice, fs::path(NAV_PROGRAM_DIR) / "audio" / "Russian");
    checks_.expect(clips.size() > 40, "the voice set decodes: " + std::to_string(clips.size()) + " clips");

    // The controller's own sinks, as on the program's map opening.
    auto controller = std::make_unique<CRouterMain>(h, *locationManager, *profile);
    controller->setVoiceHandler(&voice);
    ScopedRouteController installed(*controller);
    CApiDispatcher api;
    auto routeIsActive = [&] {
        Json::Value result;
        return !api.call(CString("zozodi.api.route.isActive"), Json::Value(), result) || result.asBool();
    };
    // The last stretch below 40 km/h, where the arrival is due at the same 50 m
    // at which route following reports the finish near.
    plan_drive(*controller, 150, 20);
    checks_.expect(routeIsActive(), "a route while driving");

    CRefPtr<CNMEAfileProvider> provider = start_replay();
    auto isArrival = [](const Heard_clip& c) { return c.clip->name == "destination_1"; };
    auto isTurn = [](const Heard_clip& c) { return c.clip->name.rfind("turn_", 0) == 0; };
    auto removed = [&] {
        const auto manager = navcore::Env_ref::get().route_manager;
        return !controller->hasStart() && !routeIsActive() && manager && !manager->get_route();
    };
    // The replay at NMEA speed 4 lasts under a minute; a loaded machine may
    // take several times that.
    wait_until(
        [&] {
            const std::vector<Heard_clip> heard = clips_in(written_sound(wav), clips);
            return std::any_of(heard.begin(), heard.end(), isArrival);
        },
        std::chrono::seconds(200));
    const bool gone = wait_until(removed, std::chrono::seconds(60));
    const std::vector<Heard_clip> heard = clips_in(written_sound(wav), clips);
    provider->stop(0);

    const auto destination = std::find_if(heard.begin(), heard.end(), isArrival);
    checks_.expect(std::count_if(heard.begin(), heard.end(), isArrival) == 1,
                   "the arrival is in the WAV once:" + describe(heard));
    checks_.expect(std::count_if(heard.begin(), heard.end(), isTurn) >= 2, "the turns before it:" + describe(heard));
    if (destination != heard.end()) {
        for (const Heard_clip& other : heard)
            if (&other != &*destination)
                checks_.expect(other.end() <= destination->at, "arrival after every other clip:" + describe(heard));
    }
    checks_.expect(gone, "the route was removed");
    checks_.expect(!controller->hasStart(), "no start after the removal");
    checks_.expect(!routeIsActive(), "zozodi.api.route.isActive is false");
    checks_.expect(!controller->arrivalRemovalPending(), "no removal waiting");

    controller.reset();
    h.close();
    h.shutdown();
    voice.shutdown();
    checks_.expect(platform::wait_for_all_threads(10000), "no thread left");
    checks_.exit();
}

TEST_F(Arrival_drive, ArrivalIsPlayedIntoTheWavAfterTheTurnsAndTheRouteIsRemovedAfterwards) {
    if (navtest::lisp_tests_skipped) GTEST_SKIP() << "the collector's signals get lost under ThreadSanitizer";
    EXPECT_EXIT(drive(), testing::ExitedWithCode(0), "");
}

}  // namespace
