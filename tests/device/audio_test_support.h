#pragma once
// Shared by the audio tests: the encoded prompts, a reference decode through
// Tremor, WAV reading, a recorder of player callbacks and the choice of the
// wave-output backend for one test.
#include <tremor/ivorbisfile.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wave_out.h"

namespace audiotest {

inline std::string prompt(const std::string& name) { return std::string(NAV_DEVICE_PROMPTS) + "/" + name; }
inline std::string url(const std::string& name) { return "file:///" + prompt(name); }

// The PCM Tremor makes of a file, read in one go.
inline std::vector<uint8_t> tremor_decode(const std::string& path) {
    std::vector<uint8_t> pcm;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return pcm;
    OggVorbis_File vf;
    if (ov_open(file, &vf, nullptr, 0) != 0) {
        std::fclose(file);
        return pcm;
    }
    char chunk[4096];
    int link = 0;
    long n;
    while ((n = ov_read(&vf, chunk, sizeof chunk, &link)) != 0) {
        if (n > 0) pcm.insert(pcm.end(), chunk, chunk + n);
    }
    ov_clear(&vf);  // closes the file
    return pcm;
}

inline std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The samples of a canonical 44-byte-header WAV file.
inline std::vector<uint8_t> wav_samples(const std::string& path) {
    std::vector<uint8_t> bytes = read_file(path);
    if (bytes.size() < 44) return {};
    return {bytes.begin() + 44, bytes.end()};
}

// Collects callback kinds from the player's thread.
class Recorder {
public:
    static void callback(int kind, void* user) { static_cast<Recorder*>(user)->add(kind); }

    void add(int kind) {
        std::lock_guard<std::mutex> lock(mutex_);
        kinds_.push_back(kind);
        changed_.notify_all();
    }
    std::vector<int> kinds() {
        std::lock_guard<std::mutex> lock(mutex_);
        return kinds_;
    }
    // Waits until `count` callbacks of the kind have come; false after a
    // generous limit (a hang, not a slow machine).
    bool waitFor(int kind, size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return countLocked(kind) >= count; });
    }
    size_t count(int kind) {
        std::lock_guard<std::mutex> lock(mutex_);
        return countLocked(kind);
    }

private:
    size_t countLocked(int kind) const {
        size_t n = 0;
        for (int k : kinds_) n += k == kind ? 1 : 0;
        return n;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> kinds_;
};

// Chooses the backend and device volume for one test; back to a quiet,
// instant null sink at full volume afterwards.
class BackendScope {
public:
    explicit BackendScope(const platform::Wave_backend_config& config, uint32_t volume = 0xFFFFFFFFu) {
        platform::set_wave_out_backend(config);
        platform::wave_out_set_volume(volume);
    }
    ~BackendScope() {
        platform::Wave_backend_config quiet;
        quiet.kind = platform::Wave_backend::null_sink;
        quiet.speed = 0;
        platform::set_wave_out_backend(quiet);
        platform::wave_out_set_volume(0xFFFFFFFFu);
    }
};

inline platform::Wave_backend_config null_sink(double speed) {
    platform::Wave_backend_config config;
    config.kind = platform::Wave_backend::null_sink;
    config.speed = speed;
    return config;
}

inline platform::Wave_backend_config wav_sink(const std::string& path) {
    platform::Wave_backend_config config;
    config.kind = platform::Wave_backend::wav_file;
    config.wav_path = path;
    return config;
}

}  // namespace audiotest
