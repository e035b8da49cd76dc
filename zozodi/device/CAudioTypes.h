#pragma once
// What the audio player and the audio output share: the format record the
// decoder fills, the sample buffers of the player's pool and the interface
// through which the output takes and returns them.
#include <atomic>
#include <cstdint>

#include "navcore/mutex.h"

namespace zozodi {

struct CAudioFormat {
    int codecVersion = 0;
    int reserved1 = 0;
    int reserved2 = 0;
    int channels = 0;
    int sampleRate = 0;      // Hz
    int bitsPerSample = 0;   // always 16
    int bitRateKbps = 0;     // nominal
    int durationMs = 0;      // of the whole stream
};

// Buffer state flags; a buffer with no flag set is free.
enum CAudioBufferFlags : uint32_t {
    audio_buffer_filling = 1,  // the player is filling it
    audio_buffer_filled = 2,
    audio_buffer_playing = 4,  // taken by the output
    audio_buffer_played = 8,   // the device is done with it
};

struct CAudioBuffer {
    // Held by whoever took the buffer, from lockBuffer to unlockBuffer.
    navcore::CMutex* mutex = nullptr;
    uint8_t* data = nullptr;
    // Changed by the holder and, for the played mark, by the device's thread.
    std::atomic<uint32_t> flags{0};
    uint32_t used = 0;      // bytes
    uint32_t capacity = 0;  // bytes
    // Order in which buffers were filled: the output plays the oldest first,
    // as a pool slot freed early may be refilled before a later one.
    uint64_t sequence = 0;
};

// Lock methods: what the taker wants a buffer for.
constexpr uint32_t audio_lock_fill = audio_buffer_filling;
constexpr uint32_t audio_lock_play = audio_buffer_playing;

// The player's side of the buffer pool, as the output sees it.
class CAudioBufferSource {
public:
    virtual ~CAudioBufferSource() = default;
    // A buffer for the method with its lock held and the method's flag set,
    // or null.
    virtual CAudioBuffer* lockBuffer(uint32_t method, bool force) = 0;
    // Clears the method's flag and releases the lock lockBuffer took.
    virtual void unlockBuffer(CAudioBuffer* buffer, uint32_t method) = 0;
    // A buffer became free.
    virtual void wake() = 0;
};

}  // namespace zozodi
