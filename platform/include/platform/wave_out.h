#pragma once
// Wave output: the device's PCM output, with interchangeable backends. A
// block of samples is handed over as a Wave_header and comes back through
// the done callback once the device has played it; reset() returns every
// block still queued as done. The device volume is a gain kept here for the
// whole process (it outlives any one opening, as the device's did).
//
// Backends: SDL2 audio (real sound), a null sink that reports blocks done at
// the pace of real playback (scaled by a speed factor, so tests need not wait
// in real time) and a WAV-file sink that writes what it is given.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct Wave_format {
    int channels = 1;
    int sample_rate = 22050;
    int bits_per_sample = 16;  // only 16-bit signed samples are played
    int block_align() const { return channels * bits_per_sample / 8; }
};

// Header flags.
constexpr uint32_t wave_header_prepared = 1;
constexpr uint32_t wave_header_queued = 2;  // handed to the device, not yet played
constexpr uint32_t wave_header_done = 4;

struct Wave_header {
    const uint8_t* data = nullptr;
    uint32_t length = 0;  // bytes
    uintptr_t user = 0;
    std::atomic<uint32_t> flags{0};
};

// Results of the header calls (0: success), shown in logs as numbers.
constexpr int wave_ok = 0;
constexpr int wave_error_invalid = 11;        // null data, empty or misaligned block
constexpr int wave_error_unprepared = 34;     // write of a header not prepared
constexpr int wave_error_still_playing = 33;  // unprepare of a queued header
constexpr int wave_error_device = 1;          // the backend failed

// Runs on a device thread, or inside reset() on the caller's thread. It must
// not call back into the device.
using Wave_done_callback = void (*)(Wave_header* header, void* context);

class Wave_out {
public:
    virtual ~Wave_out() = default;
    const Wave_format& format() const { return format_; }

    int prepare(Wave_header& header);
    int unprepare(Wave_header& header);
    // Queues a prepared header behind the ones already queued.
    virtual int write(Wave_header& header) = 0;
    // Stops playing and reports every queued header done before returning.
    virtual void reset() = 0;

protected:
    Wave_out(const Wave_format& format, Wave_done_callback callback, void* context)
        : format_(format), callback_(callback), context_(context) {}
    // Marks the header played and calls the callback.
    void complete(Wave_header& header);

    Wave_format format_;

private:
    Wave_done_callback callback_;
    void* context_;
};

enum class Wave_backend { sdl, null_sink, wav_file };

struct Wave_backend_config {
    Wave_backend kind = Wave_backend::sdl;
    // Null sink: playback time is divided by this; 0 or less reports every
    // block done at once.
    double speed = 1.0;
    // WAV sink: the Linux path of the file written by the first opening;
    // later openings write "<stem>-2.wav", "<stem>-3.wav", ...
    std::string wav_path;
};

// Applies to openings from now on.
void set_wave_out_backend(const Wave_backend_config& config);
Wave_backend_config wave_out_backend();

// Opens the output for 16-bit PCM; null (and logged) when the format is not
// playable or the backend cannot open.
std::unique_ptr<Wave_out> wave_out_open(const Wave_format& format, Wave_done_callback callback, void* context);

// How many times an output was opened in this process (diagnostics).
uint64_t wave_out_open_count();

// The device volume word: low 16 bits left, high 16 bits right; 0xFFFF is
// full level. Starts at full level on both channels.
uint32_t wave_out_volume();
void wave_out_set_volume(uint32_t volume);

// Scales interleaved 16-bit samples in place by the volume word.
void apply_wave_volume(int16_t* samples, size_t count, int channels, uint32_t volume);

}  // namespace platform
