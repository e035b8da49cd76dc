// A guidance message of the voice prompts made at build time, played by the
// voice guidance on the WAV-file backend in each voice set: the prompts
// arrive as the engine names them ("audio/<voice>_<language>/<clip>.ogg"),
// are found by file name in the chosen set of the build's program folder,
// and the device gets both clips back to back in one opening.
#include <gtest/gtest.h>

#include <string>

#include "audio_test_support.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/device/CVoiceGuidance.h"

namespace {

using namespace zozodi;
using audiotest::BackendScope;
using audiotest::Recorder;

class VoicePromptsPlay : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(NAV_PROGRAM_DIR);
    }
    navtest::AppDirectoryGuard appDir;  // restores the program folder
};

TEST_F(VoicePromptsPlay, InTwoHundredMetresTurnRightPlaysBothClipsInEachVoiceSet) {
    for (const char* voiceSet : {"Russian", "English"}) {
        navtest::TempDir dir;
        BackendScope scope(audiotest::wav_sink(dir.str() + "/out.wav"));
        Recorder recorder;  // outlives the voice: its destructor stops the player
        CVoiceGuidance voice;
        voice.setVoiceSetProvider([&] { return CString(voiceSet); });
        voice.setPausePriorPlayback(0);
        voice.player()->addCallback(audio_playlist_finished, &Recorder::callback, &recorder);
        int expectedMs = 0;
        voice.clear();
        for (const char* clip : {"audio/Russian_ru/in200.ogg", "audio/Russian_ru/turn_right_1.ogg"}) {
            const int ms = voice.length(clip);
            EXPECT_GT(ms, 300) << voiceSet << " " << clip;
            expectedMs += ms;
            voice.push(clip);
        }
        voice.play();
        ASSERT_TRUE(recorder.waitFor(audio_playlist_finished, 1)) << voiceSet;
        // 16-bit mono at 22,050 Hz.
        const double playedMs = audiotest::wav_samples(dir.str() + "/out.wav").size() / 2 / 22.05;
        EXPECT_NEAR(playedMs, expectedMs, 50) << voiceSet;
        EXPECT_TRUE(audiotest::read_file(dir.str() + "/out-2.wav").empty()) << voiceSet << ": one opening";
    }
}

}  // namespace
