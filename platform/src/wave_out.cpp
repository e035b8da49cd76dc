/*
 * Holds the process-wide audio output settings and the parts of Wave_out that the backends share:
 * the block header flags, the choice of backend in wave_out_open, and stereo volume scaling.
 * wave_out_open copies the backend config under g_config_mutex, so set_wave_out_backend affects
 * only devices opened afterwards. A header moves from prepared to queued to done, and complete()
 * is how a backend reports a finished block to the owner's callback.
 */
#include "platform/wave_out.h"

#include <mutex>

#include "platform/log.h"
#include "wave_out_backends.h"

namespace platform {

namespace {

std::mutex g_config_mutex;
Wave_backend_config g_config;
std::atomic<uint64_t> g_open_count{0};
uint64_t g_wav_openings = 0;  // since the backend was last chosen; under g_config_mutex
// The low 16 bits are the left level and the high 16 bits the right; all ones is full volume on
// both.
std::atomic<uint32_t> g_volume{0xFFFFFFFFu};

}  // namespace

int Wave_out::prepare(Wave_header& header) {
    // The block must hold whole frames. For example, with a block_align of 4, a length of 1000
    // passes and 1002 fails.
    if (!header.data || header.length == 0 || header.length % static_cast<uint32_t>(format_.block_align()) != 0)
        return wave_error_invalid;
    // Preparing clears done, so a reused header starts out not finished.
    header.flags.fetch_or(wave_header_prepared);
    header.flags.fetch_and(~wave_header_done);
    return wave_ok;
}

int Wave_out::unprepare(Wave_header& header) {
    // A block still owned by the device cannot be unprepared.
    if (header.flags.load() & wave_header_queued) return wave_error_still_playing;
    header.flags.fetch_and(~wave_header_prepared);
    return wave_ok;
}

void Wave_out::complete(Wave_header& header) {
    uint32_t flags = header.flags.load();
    // Clears queued and sets done in one atomic step, retrying whenever another thread has changed
    // the flags in between, so no concurrently set flag is lost.
    while (!header.flags.compare_exchange_weak(flags, (flags & ~wave_header_queued) | wave_header_done)) {
    }
    if (callback_) callback_(&header, context_);
}

void set_wave_out_backend(const Wave_backend_config& config) {
    std::lock_guard<std::mutex> lock(g_config_mutex);
    g_config = config;
    // The WAV numbering restarts, so the next WAV opening writes the configured path itself.
    g_wav_openings = 0;
}

Wave_backend_config wave_out_backend() {
    std::lock_guard<std::mutex> lock(g_config_mutex);
    return g_config;
}

std::unique_ptr<Wave_out> wave_out_open(const Wave_format& format, Wave_done_callback callback, void* context) {
    if (format.bits_per_sample != 16 || format.channels < 1 || format.channels > 8 || format.sample_rate < 1000 ||
        format.sample_rate > 384000) {
        log_printf("wave_out_open(): format not playable (%d channels, %d Hz, %d bits)", format.channels,
                   format.sample_rate, format.bits_per_sample);
        return nullptr;
    }
    Wave_backend_config config = wave_out_backend();
    std::unique_ptr<Wave_out> out;
    switch (config.kind) {
        case Wave_backend::null_sink: out = open_null_wave_out(format, callback, context, config.speed); break;
        case Wave_backend::wav_file: {
            uint64_t opening;
            {
                std::lock_guard<std::mutex> lock(g_config_mutex);
                // Each WAV opening since the last set_wave_out_backend gets the next number, which
                // gives it its own file name.
                opening = ++g_wav_openings;
            }
            out = open_wav_file_wave_out(format, callback, context, config.wav_path, opening);
            break;
        }
        case Wave_backend::sdl: out = open_sdl_wave_out(format, callback, context); break;
    }
    if (out) g_open_count.fetch_add(1);
    return out;
}

uint64_t wave_out_open_count() { return g_open_count.load(); }

uint32_t wave_out_volume() { return g_volume.load(); }
void wave_out_set_volume(uint32_t volume) { g_volume.store(volume); }

void apply_wave_volume(int16_t* samples, size_t count, int channels, uint32_t volume) {
    const int32_t left = static_cast<int32_t>(volume & 0xFFFFu);
    const int32_t right = static_cast<int32_t>(volume >> 16);
    // Full left level, together with full right or mono, needs no scaling.
    if (left == 0xFFFF && (right == 0xFFFF || channels == 1)) return;
    for (size_t i = 0; i < count; ++i) {
        // Mono plays the left level; in stereo odd samples are the right channel.
        int32_t gain = (channels >= 2 && (i % static_cast<size_t>(channels)) == 1) ? right : left;
        // Worked: a gain of 0x8000 turns 1000 into 1000*32768/65535 = 500. The int32 product
        // cannot overflow, since 32768*65535 is below 2^31.
        samples[i] = static_cast<int16_t>(static_cast<int32_t>(samples[i]) * gain / 0xFFFF);
    }
}

}  // namespace platform
