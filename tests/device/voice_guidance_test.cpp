// Voice message playback: prompts resolve to files of the chosen voice
// folder, pauses are whole seconds of the pause prompt, messages post their
// on- and off-notices, and a muted device is turned up before a message.
#include "zozodi/device/CVoiceGuidance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio_test_support.h"
#include "platform/paths.h"
#include "platform/window_message.h"
#include "support/app_directory_guard.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "zozodi/base/FileSystem.h"

namespace {

using namespace zozodi;
using audiotest::BackendScope;
using audiotest::Recorder;
namespace fs = std::filesystem;

class VoiceGuidance : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path app = tmp.path() / "app";
        for (const char* voice : {".hidden", "female", "male"}) {
            fs::create_directories(app / "audio" / voice);
            fs::copy_file(audiotest::prompt("tone_a.ogg"), app / "audio" / voice / "turn.ogg");
            fs::copy_file(audiotest::prompt("1sec.ogg"), app / "audio" / voice / "1sec.ogg");
        }
        platform::set_app_directory(app.string());
    }

    // The URL getCorrectFilePath gives for a file of the audio folder.
    static CString expected(const char* relative) {
        CPath path = getAppDirectory();
        path.append("audio");
        path.append(relative);
        return CString("file:///") + path;
    }

    // Plays what is queued and waits for the end of the playlist.
    static void playToEnd(CVoiceGuidance& voice, Recorder& recorder, size_t finished) {
        voice.play();
        ASSERT_TRUE(recorder.waitFor(audio_playlist_finished, finished));
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    BackendScope scope{audiotest::null_sink(0)};
};

TEST_F(VoiceGuidance, PromptsResolveByFileNameInTheChosenVoiceFolder) {
    CVoiceGuidance voice;
    EXPECT_EQ(voice.defaultVoiceFolder(), CString("female")) << "the first folder that is not hidden";
    struct Case {
        const char* voiceSet;
        const char* prompt;
        const char* file;
    } cases[] = {
        {"", "turn.ogg", "female\\turn.ogg"},
        {"male", "turn.ogg", "male\\turn.ogg"},
        {"missing", "turn.ogg", "female\\turn.ogg"},  // an unknown voice set falls back
        {"", "voices\\old\\turn.ogg", "female\\turn.ogg"},
        {"male", "elsewhere/turn.ogg", "male\\turn.ogg"},
    };
    for (const Case& c : cases) {
        voice.setVoiceSetProvider([&] { return CString(c.voiceSet); });
        EXPECT_EQ(voice.getCorrectFilePath(c.prompt), expected(c.file)) << c.voiceSet << " " << c.prompt;
    }
    navtest::LogCapture log;
    voice.setVoiceSetProvider(nullptr);
    EXPECT_EQ(voice.getCorrectFilePath("nothere.ogg"), expected("female\\nothere.ogg")) << "used anyway";
    EXPECT_TRUE(log.contains("target file"));
}

TEST_F(VoiceGuidance, WithoutVoiceFoldersPromptsAreInTheAudioFolder) {
    fs::path app = tmp.path() / "bare";
    fs::create_directories(app / "audio");
    platform::set_app_directory(app.string());
    CVoiceGuidance voice;
    EXPECT_TRUE(voice.defaultVoiceFolder().empty());
    EXPECT_EQ(voice.getCorrectFilePath("turn.ogg"), expected("turn.ogg"));
}

TEST_F(VoiceGuidance, PausesAreWholeSecondsOfThePausePrompt) {
    CVoiceGuidance voice;
    struct Case {
        int prior;  // pause before every message
        int pushed;
        size_t pausePrompts;
    } cases[] = {{2000, 0, 2}, {0, 2500, 2}, {0, 999, 0}, {0, -1000, 0}, {1000, 1000, 2}};
    for (const Case& c : cases) {
        voice.setPausePriorPlayback(c.prior);
        voice.clear();
        voice.push_pause(c.pushed);
        voice.push("turn.ogg");
        std::vector<CString> list = voice.player()->playlist();
        ASSERT_EQ(list.size(), c.pausePrompts + 1) << c.prior << " " << c.pushed;
        for (size_t i = 0; i < c.pausePrompts; ++i) EXPECT_EQ(list[i], expected("female\\1sec.ogg"));
        EXPECT_EQ(list.back(), expected("female\\turn.ogg"));
    }
    voice.pop();
    EXPECT_EQ(voice.player()->playlist().size(), 2u);
}

// A broadcast reaches no window on this system: the message is sent on and
// off around the playback, each time reported as not posted, with the
// reason in the log.
TEST_F(VoiceGuidance, MessageIsBroadcastOnAndOffAroundPlayback) {
    Recorder recorder;  // outlives the voice: its destructor stops the player
    CVoiceGuidance voice;
    navtest::LogCapture log;
    voice.setPlaybackMsg("", 0xC123u, 1, 2, 3, 4);
    voice.setPlaybackMsg("", 0xC123u, 1, 2, 3, 4);  // profiles are applied again and again
    voice.player()->addCallback(audio_playlist_finished, &Recorder::callback, &recorder);
    voice.setPausePriorPlayback(1000);
    voice.clear();
    voice.push("turn.ogg");
    playToEnd(voice, recorder, 1);
    size_t on = 0, off = 0, broadcast = 0, noReceiver = 0;
    for (const std::string& line : log.lines()) {
        on += line.find("doPaybackMsg(1,49443,1,3) PostMessage returned 0") != std::string::npos;
        off += line.find("doPaybackMsg(0,49443,2,4) PostMessage returned 0") != std::string::npos;
        broadcast += line.find("post_window_message(broadcast, 0xC123") != std::string::npos;
        noReceiver += line.find("\"Audio\"/\"PostMsg\" setting has no receiver on this system (broadcast)") !=
                      std::string::npos;
    }
    EXPECT_EQ(on, 1u);
    EXPECT_EQ(off, 1u);
    EXPECT_EQ(broadcast, 2u);
    EXPECT_EQ(noReceiver, 2u);
    EXPECT_FALSE(platform::post_window_message("", 0xC123u, 0, 0));
}

TEST_F(VoiceGuidance, NamedMessageToAMissingWindowPostsNothing) {
    Recorder recorder;  // outlives the voice: its destructor stops the player
    CVoiceGuidance voice;
    navtest::LogCapture log;
    voice.setPlaybackMsg("Car Radio", "NavVoiceActive", 1, 0, 0, 0);
    uint32_t number = platform::register_window_message("navvoiceactive");
    EXPECT_GE(number, 0xC000u) << "names differing in case share a number";
    voice.player()->addCallback(audio_playlist_finished, &Recorder::callback, &recorder);
    voice.clear();
    voice.push("turn.ogg");
    playToEnd(voice, recorder, 1);
    EXPECT_TRUE(log.contains("doPaybackMsg(1," + std::to_string(number) + ",1,0) PostMessage returned 0"));
    EXPECT_TRUE(log.contains("setting has no receiver on this system (Car Radio)"));
    EXPECT_FALSE(log.contains("post_window_message"));
}

TEST_F(VoiceGuidance, VolumeIsRestoredBeforeAMessage) {
    struct Case {
        bool restore;
        uint8_t level;      // set through the voice guidance
        uint32_t device;    // then changed behind its back
        uint8_t afterPlay;
    } cases[] = {
        {true, 100, 0, 255},            // muted: full level, which also becomes the kept level
        {true, 100, 0x32323232u, 100},  // turned down: back to the kept level
        {false, 100, 0, 0},
    };
    for (const Case& c : cases) {
        Recorder recorder;  // outlives the voice: its destructor stops the player
        CVoiceGuidance voice;
        voice.player()->addCallback(audio_playlist_finished, &Recorder::callback, &recorder);
        voice.push("turn.ogg");
        playToEnd(voice, recorder, 1);  // the device is open from here on
        voice.setRestoreVolumePriorPlayback(c.restore);
        voice.setVolume(c.level);
        EXPECT_EQ(voice.getVolume(), c.level);
        platform::wave_out_set_volume(c.device);
        voice.push("turn.ogg");
        playToEnd(voice, recorder, 2);
        EXPECT_EQ(voice.getVolume(), c.afterPlay) << c.restore << " " << std::hex << c.device;
    }
}

TEST_F(VoiceGuidance, MissingPromptStopsTheMessageUntilStop) {
    Recorder recorder;  // outlives the voice: its destructor stops the player
    CVoiceGuidance voice;
    for (int kind = 0; kind < 4; ++kind) voice.player()->addCallback(kind, &Recorder::callback, &recorder);
    EXPECT_NEAR(voice.length("turn.ogg"), 300, 2);
    EXPECT_EQ(voice.length("nothere.ogg"), 0);
    voice.clear();
    voice.push("nothere.ogg");
    voice.push("turn.ogg");
    voice.play();
    ASSERT_TRUE(recorder.waitFor(audio_track_error, 1));
    voice.stop();
    ASSERT_TRUE(recorder.waitFor(audio_stopped, 1));
    voice.clear();
    voice.push("turn.ogg");
    voice.play();
    ASSERT_TRUE(recorder.waitFor(audio_playlist_finished, 1));
    EXPECT_EQ(recorder.count(audio_track_started), 1u);
}

}  // namespace
