// The wave output stand-in: blocks come back done, in order, at the pace of
// playback; reset returns every queued block; the WAV sink writes what it
// plays; the volume word scales samples per channel.
#include "platform/wave_out.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_test_support.h"
#include "support/temp_dir.h"

namespace {

using audiotest::BackendScope;

// DoneLog records the user value of each header in the order the backend reports it done; the
// mutex keeps the callback's appends and the test's reads from running at once.
struct DoneLog {
    std::mutex mutex;
    std::vector<uintptr_t> users;
    // The context is the DoneLog handed to wave_out_open, so each opening reports into its own
    // log.
    static void callback(platform::Wave_header* header, void* context) {
        auto* self = static_cast<DoneLog*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->users.push_back(header->user);
    }
    // Returns a copy taken under the lock, so the caller can compare it while later callbacks keep
    // appending.
    std::vector<uintptr_t> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return users;
    }
    // Polls up to 2000 times with a 5 ms sleep, about 10 s in all, and returns false if fewer than
    // n blocks have come back by then.
    bool waitFor(size_t n) {
        for (int i = 0; i < 2000; ++i) {
            if (get().size() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

// Bits per sample stay at the type's default, which the tests treat as 16: 8000 samples make 16000
// bytes, one second of mono audio.
platform::Wave_format mono8k() {
    platform::Wave_format format;
    format.channels = 1;
    format.sample_rate = 8000;
    return format;
}

TEST(WaveOut, BlocksComeBackDoneInOrder) {
    BackendScope scope(audiotest::null_sink(1000.0));  // 1 s of audio in 1 ms
    DoneLog done;
    auto out = platform::wave_out_open(mono8k(), &DoneLog::callback, &done);
    ASSERT_TRUE(out);
    std::vector<int16_t> samples(8000, 100);
    platform::Wave_header headers[3];
    for (int i = 0; i < 3; ++i) {
        headers[i].data = reinterpret_cast<const uint8_t*>(samples.data());
        headers[i].length = 16000;
        headers[i].user = static_cast<uintptr_t>(i + 1);
        // A header has to be prepared before it can be written; writing it first changes nothing,
        // so the same header is prepared and written next.
        ASSERT_EQ(out->write(headers[i]), platform::wave_error_unprepared) << "a header must be prepared first";
        ASSERT_EQ(out->prepare(headers[i]), platform::wave_ok);
        ASSERT_EQ(out->write(headers[i]), platform::wave_ok);
    }
    // At a thousand times real speed, the three one-second blocks take about 3 ms in all, well
    // inside the wait.
    ASSERT_TRUE(done.waitFor(3));
    EXPECT_EQ(done.get(), (std::vector<uintptr_t>{1, 2, 3}));
    for (auto& header : headers) {
        EXPECT_TRUE(header.flags.load() & platform::wave_header_done);
        EXPECT_EQ(out->unprepare(header), platform::wave_ok);
    }
}

// A stereo 16-bit frame is 4 bytes, so a length must be a nonzero multiple of 4 and the data must
// not be null; 6 bytes fails and 4 passes.
TEST(WaveOut, RejectsBlocksThatAreNotWholeFrames) {
    BackendScope scope(audiotest::null_sink(0));
    platform::Wave_format stereo = mono8k();
    stereo.channels = 2;
    auto out = platform::wave_out_open(stereo, nullptr, nullptr);
    ASSERT_TRUE(out);
    uint8_t bytes[6] = {};
    struct Case {
        const uint8_t* data;
        uint32_t length;
        int result;
    } cases[] = {{nullptr, 4, platform::wave_error_invalid},
                 {bytes, 0, platform::wave_error_invalid},
                 {bytes, 6, platform::wave_error_invalid},  // one and a half frames
                 {bytes, 4, platform::wave_ok}};
    for (const Case& c : cases) {
        platform::Wave_header header;
        header.data = c.data;
        header.length = c.length;
        EXPECT_EQ(out->prepare(header), c.result) << c.length;
    }
    // The format itself is checked at opening: 8-bit samples get no device at all.
    platform::Wave_format odd = mono8k();
    odd.bits_per_sample = 8;
    EXPECT_FALSE(platform::wave_out_open(odd, nullptr, nullptr));
}

TEST(WaveOut, ResetReturnsEveryQueuedBlockBeforeItReturns) {
    // At a thousandth of real speed nothing finishes during the test, so all four blocks are still
    // queued when reset is called.
    BackendScope scope(audiotest::null_sink(0.001));  // a block of 1 s would take 1000 s
    DoneLog done;
    auto out = platform::wave_out_open(mono8k(), &DoneLog::callback, &done);
    ASSERT_TRUE(out);
    std::vector<int16_t> samples(8000);
    platform::Wave_header headers[4];
    for (int i = 0; i < 4; ++i) {
        headers[i].data = reinterpret_cast<const uint8_t*>(samples.data());
        headers[i].length = 16000;
        headers[i].user = static_cast<uintptr_t>(i + 1);
        out->prepare(headers[i]);
        out->write(headers[i]);
    }
    EXPECT_EQ(out->unprepare(headers[3]), platform::wave_error_still_playing);
    EXPECT_TRUE(done.get().empty());
    // Reset calls back for each queued block before it returns, so the count is checked at once,
    // without waitFor.
    out->reset();
    EXPECT_EQ(done.get().size(), 4u);
    for (auto& header : headers) EXPECT_EQ(out->unprepare(header), platform::wave_ok);
}

TEST(WaveOut, WavSinkWritesWhatItPlaysOneFilePerOpening) {
    navtest::TempDir dir;
    std::string path = dir.str() + "/out.wav";
    // The volume word's low half sets the left channel and its high half the right: 0x8000 is
    // about half, so 1000 becomes 500 and -2000 becomes -1000 on the right.
    BackendScope scope(audiotest::wav_sink(path), 0x8000FFFFu);  // right channel at half level
    platform::Wave_format stereo = mono8k();
    stereo.channels = 2;
    DoneLog done;
    std::vector<int16_t> samples = {1000, 1000, -2000, -2000};
    {
        auto out = platform::wave_out_open(stereo, &DoneLog::callback, &done);
        ASSERT_TRUE(out);
        platform::Wave_header header;
        header.data = reinterpret_cast<const uint8_t*>(samples.data());
        header.length = 8;
        out->prepare(header);
        out->write(header);
        ASSERT_TRUE(done.waitFor(1));
    }
    std::vector<uint8_t> bytes = audiotest::read_file(path);
    // A 44-byte RIFF header followed by the 8 data bytes; the channel count is at bytes 22–23 and
    // the data size at 40–43, both little-endian.
    ASSERT_EQ(bytes.size(), 44u + 8u);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    uint16_t channels = static_cast<uint16_t>(bytes[22] | (bytes[23] << 8));
    uint32_t dataSize = bytes[40] | (bytes[41] << 8) | (bytes[42] << 16) | (static_cast<uint32_t>(bytes[43]) << 24);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(dataSize, 8u);
    int16_t written[4];
    std::memcpy(written, bytes.data() + 44, 8);
    EXPECT_EQ(written[0], 1000);
    EXPECT_EQ(written[1], 500);
    EXPECT_EQ(written[2], -2000);
    EXPECT_EQ(written[3], -1000);

    // A second opening writes to out-2.wav, a header with no data, and leaves the first file at
    // its 52 bytes.
    auto second = platform::wave_out_open(stereo, nullptr, nullptr);
    ASSERT_TRUE(second);
    second.reset();
    EXPECT_EQ(audiotest::read_file(dir.str() + "/out-2.wav").size(), 44u);
    EXPECT_EQ(audiotest::read_file(path).size(), 52u) << "a later opening must not overwrite the first file";
}

// Each case applies the volume word to interleaved samples in place: 0xFFFF keeps a channel, 0
// silences it, and 0x7FFF turns 32767 into 16383 and -32768 into -16383.
TEST(WaveOut, VolumeWordScalesEachChannel) {
    struct Case {
        uint32_t volume;
        int channels;
        std::vector<int16_t> in, out;
    } cases[] = {
        {0xFFFFFFFFu, 2, {1000, -1000}, {1000, -1000}},
        {0x00000000u, 2, {1000, -1000}, {0, 0}},
        {0xFFFF0000u, 2, {1000, 1000, 8, 8}, {0, 1000, 0, 8}},  // low word is the left channel
        {0x0000FFFFu, 1, {32767, -32768}, {32767, -32768}},      // mono plays the left level
        {0xFFFF7FFFu, 1, {32767, -32768}, {16383, -16383}},  // about half, towards zero
    };
    for (const Case& c : cases) {
        std::vector<int16_t> samples = c.in;
        platform::apply_wave_volume(samples.data(), samples.size(), c.channels, c.volume);
        EXPECT_EQ(samples, c.out) << std::hex << c.volume;
    }
}

}  // namespace

namespace {

TEST(WaveOut, SdlBackendPlaysThroughSdlsSilentDriver) {
    // SDL's "dummy" driver consumes samples at the real rate without a sound
    // card; a quarter of a second per block keeps the wait short.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::Wave_backend_config sdl;
    sdl.kind = platform::Wave_backend::sdl;
    BackendScope scope(sdl);
    DoneLog done;
    auto out = platform::wave_out_open(mono8k(), &DoneLog::callback, &done);
    ASSERT_TRUE(out) << "SDL audio with the dummy driver";
    // Each block is 2000 samples, 4000 bytes, a quarter of a second at 8000 Hz.
    std::vector<int16_t> samples(2000, 100);
    platform::Wave_header headers[3];
    for (int i = 0; i < 3; ++i) {
        headers[i].data = reinterpret_cast<const uint8_t*>(samples.data());
        headers[i].length = 4000;
        headers[i].user = static_cast<uintptr_t>(i + 1);
        out->prepare(headers[i]);
        out->write(headers[i]);
    }
    // Only the first block has to finish; reset then returns the other two, and the log must still
    // read 1, 2, 3.
    ASSERT_TRUE(done.waitFor(1));
    out->reset();
    EXPECT_EQ(done.get(), (std::vector<uintptr_t>{1, 2, 3})) << "in order, and the rest by the reset";
}

}  // namespace
