// SDL2 audio: SDL pulls samples from its own thread; blocks are copied out of
// the queue in order and reported done as soon as their last byte is taken.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/log.h"
#include "wave_out_backends.h"

namespace platform {

namespace {

class Sdl_wave_out : public Wave_out {
public:
    Sdl_wave_out(const Wave_format& format, Wave_done_callback callback, void* context)
        : Wave_out(format, callback, context) {}
    ~Sdl_wave_out() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        for (Wave_header* header : queue_) header->flags.fetch_and(~wave_header_queued);
    }

    bool open() {
        SDL_AudioSpec want{};
        want.freq = format_.sample_rate;
        want.format = AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(format_.channels);
        want.samples = 2048;
        want.callback = &Sdl_wave_out::fill;
        want.userdata = this;
        SDL_AudioSpec have{};
        // SDL converts to what the hardware takes, so the block format holds.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            log_printf("wave_out_open(): SDL cannot open audio: %s", SDL_GetError());
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    int write(Wave_header& header) override {
        if (!(header.flags.load() & wave_header_prepared)) return wave_error_unprepared;
        SDL_LockAudioDevice(device_);
        header.flags.fetch_or(wave_header_queued);
        header.flags.fetch_and(~wave_header_done);
        queue_.push_back(&header);
        SDL_UnlockAudioDevice(device_);
        return wave_ok;
    }

    void reset() override {
        // Locking the device waits for a running fill(), so no block is read
        // once reset has taken the queue.
        SDL_LockAudioDevice(device_);
        std::deque<Wave_header*> returned;
        returned.swap(queue_);
        offset_ = 0;
        SDL_UnlockAudioDevice(device_);
        for (Wave_header* header : returned) complete(*header);
    }

private:
    static void fill(void* self, Uint8* stream, int len) { static_cast<Sdl_wave_out*>(self)->fill(stream, len); }

    void fill(Uint8* stream, int len) {
        size_t want = static_cast<size_t>(len);
        size_t got = 0;
        while (got < want && !queue_.empty()) {
            Wave_header* header = queue_.front();
            size_t n = std::min<size_t>(want - got, header->length - offset_);
            std::memcpy(stream + got, header->data + offset_, n);
            got += n;
            offset_ += n;
            if (offset_ >= header->length) {
                queue_.pop_front();
                offset_ = 0;
                complete(*header);
            }
        }
        std::memset(stream + got, 0, want - got);
        apply_wave_volume(reinterpret_cast<int16_t*>(stream), got / 2, format_.channels, wave_out_volume());
    }

    SDL_AudioDeviceID device_ = 0;
    std::deque<Wave_header*> queue_;  // under the SDL device lock
    size_t offset_ = 0;               // into the front block
};

bool init_sdl_audio() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!ok) log_printf("wave_out_open(): SDL audio unavailable: %s", SDL_GetError());
    });
    return ok;
}

}  // namespace

std::unique_ptr<Wave_out> open_sdl_wave_out(const Wave_format& format, Wave_done_callback callback, void* context) {
    if (!init_sdl_audio()) return nullptr;
    auto out = std::make_unique<Sdl_wave_out>(format, callback, context);
    if (!out->open()) return nullptr;
    return out;
}

}  // namespace platform
