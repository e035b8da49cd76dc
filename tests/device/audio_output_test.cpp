// The audio output against a stand-in for the player's buffer pool: buffers
// are played and come back zeroed, the device stays open for an unchanged
// format, volume 0 consumes at once, a reset returns everything, and the
// device volume found at the first opening is restored at close.
#include "zozodi/device/CAudioOutputW32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_test_support.h"
#include "support/log_capture.h"

namespace {

using namespace zozodi;
using audiotest::BackendScope;

// Polls pred up to 4000 times, sleeping 5 ms between tries, which gives about 20 seconds. It
// returns true as soon as pred holds.
template <class Pred>
bool eventually(Pred pred) {
    for (int i = 0; i < 4000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Hands out filled buffers in pool order, as the player does.
class FakeSource : public CAudioBufferSource {
public:
    // Walks the pool in order and skips any buffer whose mutex is held elsewhere. For
    // audio_lock_play it returns the first buffer that is filled but not playing, with its mutex
    // still locked and the method bits added to its flags. Any other method, or no such buffer,
    // gives nullptr. The second parameter is ignored.
    CAudioBuffer* lockBuffer(uint32_t method, bool) override {
        for (CAudioBuffer* buffer : pool) {
            if (!buffer->mutex->try_lock()) continue;
            uint32_t flags = buffer->flags.load();
            if (method == audio_lock_play && (flags & audio_buffer_filled) && !(flags & audio_buffer_playing)) {
                buffer->flags.fetch_or(method);
                return buffer;
            }
            buffer->mutex->unlock();
        }
        return nullptr;
    }
    // Removes the method bits that lockBuffer added and releases the buffer's mutex. It then
    // records the buffer under the source's own mutex, because the output calls this from its
    // thread while the test reads returnedCount.
    void unlockBuffer(CAudioBuffer* buffer, uint32_t method) override {
        buffer->flags.fetch_and(~method);
        buffer->mutex->unlock();
        std::lock_guard<std::mutex> lock(mutex);
        returned.push_back(buffer);
    }
    void wake() override {}

    size_t returnedCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return returned.size();
    }

    std::vector<CAudioBuffer*> pool;
    std::mutex mutex;
    std::vector<CAudioBuffer*> returned;
};

// Samples are always 16 bits, so one second of 8 kHz mono takes 8000 × 2 = 16000 bytes.
CAudioFormat format(int channels, int rate) {
    CAudioFormat f;
    f.channels = channels;
    f.sampleRate = rate;
    f.bitsPerSample = 16;
    return f;
}

class AudioOutput : public ::testing::Test {
protected:
    // Flags are cleared before freeing because freeBuffer refuses a buffer that still has flags
    // set.
    void TearDown() override {
        if (!output) return;
        output->close();
        for (CAudioBuffer* buffer : source.pool) {
            buffer->flags.store(0);
            output->freeBuffer(buffer);
        }
    }

    // Opens for 8 kHz mono and makes `count` buffers of one second, each
    // filled with `bytes` bytes of `value`.
    void start(size_t count, uint32_t bytes, uint8_t value = 0x55) {
        output = CAudioOutputW32::create();
        ASSERT_TRUE(output);
        // The output is opened first because allocBuffer fails until a format is known.
        ASSERT_TRUE(output->initOutput(format(1, 8000), &source, false));
        for (size_t i = 0; i < count; ++i) {
            CAudioBuffer* buffer = nullptr;
            // Buffers are sized in seconds: one second of this format is 16000 bytes, so a fill of
            // 16000 uses the whole buffer.
            ASSERT_TRUE(output->allocBuffer(&buffer, 1));
            std::memset(buffer->data, value, bytes);
            buffer->used = bytes;
            // Only filled buffers are handed out by FakeSource.
            buffer->flags.store(audio_buffer_filled);
            source.pool.push_back(buffer);
        }
    }

    // A returned buffer counts as clean only when its flags are 0, used is 0 and every byte up to
    // capacity is zero.
    static bool isClean(const CAudioBuffer* buffer) {
        if (buffer->flags.load() != 0 || buffer->used != 0) return false;
        for (uint32_t i = 0; i < buffer->capacity; ++i)
            if (buffer->data[i] != 0) return false;
        return true;
    }

    FakeSource source;
    CRefPtr<CAudioOutputW32> output;
};

TEST_F(AudioOutput, PlayedBuffersComeBackFreeAndZeroed) {
    BackendScope scope(audiotest::null_sink(100.0));
    start(3, 16000);
    output->wake();
    ASSERT_TRUE(eventually([&] { return source.returnedCount() == 3; }));
    for (CAudioBuffer* buffer : source.pool) EXPECT_TRUE(isClean(buffer));
}

// With the device volume at 0, all three buffers must come back long before the slow sink could
// play them. The log has to show the skip and no waveOutWrite.
TEST_F(AudioOutput, ZeroVolumeConsumesAtOnceWithoutFeedingTheDevice) {
    BackendScope scope(audiotest::null_sink(0.0001), 0);  // a buffer would take hours
    navtest::LogCapture log;
    start(3, 16000);
    output->wake();
    ASSERT_TRUE(eventually([&] { return source.returnedCount() == 3; }));
    EXPECT_TRUE(log.contains("skip if zero volume"));
    EXPECT_FALSE(log.contains("waveOutWrite"));
}

// The sink is so slow that none of the buffers can finish. After three writes all of them are with
// the device and none has come back. The reset must return all three cleaned and leave the state
// at cmd_unprepare.
TEST_F(AudioOutput, ResetReturnsEveryBufferWithTheDeviceAndEndsInUnprepare) {
    BackendScope scope(audiotest::null_sink(0.0001));
    navtest::LogCapture log;
    start(3, 16000);
    output->wake();
    // Counts the log lines that report a waveOutWrite result.
    auto writes = [&] {
        size_t n = 0;
        for (const std::string& line : log.lines()) n += line.find("waveOutWrite returned") != std::string::npos;
        return n;
    };
    ASSERT_TRUE(eventually([&] { return writes() == 3; }));
    EXPECT_EQ(source.returnedCount(), 0u);
    output->requestReset();
    ASSERT_TRUE(eventually([&] { return source.returnedCount() == 3; }));
    for (CAudioBuffer* buffer : source.pool) EXPECT_TRUE(isClean(buffer));
    EXPECT_TRUE(eventually([&] { return output->state() == CAudioOutputW32::cmd_unprepare; }));
}

TEST_F(AudioOutput, RejectedBlockIdlesInErrorUntilAResetGivesItBack) {
    BackendScope scope(audiotest::null_sink(0));
    // In 16-bit mono a sample takes 2 bytes, so 3 bytes are one and a half samples.
    start(1, 3);  // half a sample: the device refuses it
    output->wake();
    ASSERT_TRUE(eventually([&] { return output->state() == CAudioOutputW32::cmd_error; }));
    // A second wake must not return the buffer; only the reset hands it back.
    output->wake();
    EXPECT_EQ(source.returnedCount(), 0u);
    output->requestReset();
    ASSERT_TRUE(eventually([&] { return source.returnedCount() == 1; }));
    EXPECT_TRUE(isClean(source.pool[0]));
}

// The steps run in order on one output. A repeat of the open format opens nothing. A force, a
// change of channels or a change of rate each open the device once.
TEST_F(AudioOutput, DeviceStaysOpenForTheSameFormatAndReopensWhenForcedOrChanged) {
    BackendScope scope(audiotest::null_sink(0));
    output = CAudioOutputW32::create();
    ASSERT_TRUE(output);
    struct Step {
        CAudioFormat format;
        bool force;
        uint64_t opened;  // openings caused by the call
    } steps[] = {
        {format(1, 22050), false, 1},
        {format(1, 22050), false, 0},
        {format(1, 22050), true, 1},
        {format(2, 22050), false, 1},
        {format(2, 44100), false, 1},
        {format(2, 44100), false, 0},
    };
    for (const Step& step : steps) {
        // wave_out_open_count is a running total, so the difference is the number of openings this
        // call caused.
        uint64_t before = platform::wave_out_open_count();
        EXPECT_TRUE(output->initOutput(step.format, &source, step.force));
        EXPECT_EQ(platform::wave_out_open_count() - before, step.opened)
            << step.format.channels << " ch " << step.format.sampleRate << " Hz force " << step.force;
    }
    // A rate of 12 Hz cannot be opened, and the output must report that it is not open afterwards.
    EXPECT_FALSE(output->initOutput(format(1, 12), &source, false)) << "a device that cannot open fails";
    EXPECT_FALSE(output->isOpened());
}

// The device starts at 0x40004000. A volume set before opening is held back and applied at the
// first opening. After a reopen for a new format and then a close, the device must be back at
// 0x40004000, the value found at the first opening.
TEST_F(AudioOutput, VolumeSetBeforeTheFirstOpeningAppliesThenCloseRestoresTheOriginal) {
    BackendScope scope(audiotest::null_sink(0), 0x40004000u);
    output = CAudioOutputW32::create();
    ASSERT_TRUE(output);
    output->setVolume(0x11111111u);
    EXPECT_EQ(output->getVolume(), 0x40004000u) << "not before the device opens";
    ASSERT_TRUE(output->initOutput(format(1, 8000), &source, false));
    EXPECT_EQ(output->getVolume(), 0x11111111u);
    output->setVolume(0x22222222u);
    EXPECT_EQ(output->getVolume(), 0x22222222u);
    ASSERT_TRUE(output->initOutput(format(2, 8000), &source, false));
    output->close();
    EXPECT_EQ(platform::wave_out_volume(), 0x40004000u);
}

TEST_F(AudioOutput, BuffersAreSizedByFormatAndReusedWhenLargeEnough) {
    BackendScope scope(audiotest::null_sink(0));
    output = CAudioOutputW32::create();
    ASSERT_TRUE(output);
    CAudioBuffer* buffer = nullptr;
    EXPECT_FALSE(output->allocBuffer(&buffer, 1)) << "no format before the device opens";
    ASSERT_TRUE(output->initOutput(format(2, 8000), &source, false));
    ASSERT_TRUE(output->allocBuffer(&buffer, 2));
    // Capacity is seconds × channels × rate × 2 bytes: 2 × 2 × 8000 × 2 = 64000.
    EXPECT_EQ(buffer->capacity, 2u * 2u * 8000u * 2u);
    CAudioBuffer* kept = buffer;
    // One second needs only 32000 bytes, so the 64000-byte buffer is handed back as it is.
    ASSERT_TRUE(output->allocBuffer(&buffer, 1));
    EXPECT_EQ(buffer, kept);
    ASSERT_TRUE(output->initOutput(format(2, 44100), &source, false));
    // One second of 44.1 kHz stereo needs 176400 bytes, more than the 64000 the buffer had.
    ASSERT_TRUE(output->allocBuffer(&buffer, 1));
    EXPECT_EQ(buffer->capacity, 2u * 44100u * 2u);

    // freeBuffer refuses a buffer with any flag set and refuses nullptr.
    buffer->flags.store(audio_buffer_filled);
    EXPECT_FALSE(output->freeBuffer(buffer)) << "a busy buffer stays";
    buffer->flags.store(0);
    EXPECT_TRUE(output->freeBuffer(buffer));
    EXPECT_FALSE(output->freeBuffer(nullptr));
}

}  // namespace
