// The Ogg Vorbis player end to end over the wave output's sinks: playlists
// play in order with their callbacks, what reaches the device is exactly
// Tremor's decode, failures report until a pause, and a pause stops playback
// and lets the player go on with the next entry.
#include "zozodi/device/CAudioPlayerW32.h"

#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "support/temp_dir.h"

namespace {

using namespace zozodi;
using audiotest::BackendScope;
using audiotest::Recorder;

CString url(const std::string& name) { return audiotest::url(name).c_str(); }

class AudioPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        player = CAudioPlayerW32::create();
        ASSERT_TRUE(player);
        // Kinds 0 to 3 are the ones addCallback accepts, as the callbacks test shows, so the
        // recorder hears every kind.
        for (int kind = 0; kind < 4; ++kind) player->addCallback(kind, &Recorder::callback, &recorder);
    }
    void TearDown() override {
        // The player is stopped while the recorder it reports to still exists.
        if (player) player->stop();
    }

    Recorder recorder;
    CRefPtr<CAudioPlayerW32> player;
};

// The WAV sink records what reached the device. The WAV must equal the three Tremor decodes joined
// in playlist order.
TEST_F(AudioPlayer, PlaylistPlaysInOrderAndTheDeviceGetsExactlyTheDecodedSamples) {
    navtest::TempDir dir;
    BackendScope scope(audiotest::wav_sink(dir.str() + "/out.wav"));
    for (const char* name : {"tone_a.ogg", "tone_b.ogg", "tone_c.ogg"}) player->addToPlaylist(url(name));
    player->play();
    ASSERT_TRUE(recorder.waitFor(audio_playlist_finished, 1));
    EXPECT_EQ(recorder.kinds(), (std::vector<int>{audio_track_started, audio_track_started, audio_track_started,
                                                   audio_playlist_finished}));
    // One opening for three tracks of one format, played in playlist order.
    std::vector<uint8_t> expected;
    for (const char* name : {"tone_a.ogg", "tone_b.ogg", "tone_c.ogg"}) {
        std::vector<uint8_t> pcm = audiotest::tremor_decode(audiotest::prompt(name));
        ASSERT_FALSE(pcm.empty());
        expected.insert(expected.end(), pcm.begin(), pcm.end());
    }
    EXPECT_TRUE(audiotest::wav_samples(dir.str() + "/out.wav") == expected);
    // read_file returns an empty vector for a missing file, so this check holds when no second
    // output file exists.
    EXPECT_TRUE(audiotest::read_file(dir.str() + "/out-2.wav").empty());
}

// The sizes are compared first, so a length mismatch is reported on its own before the byte
// comparison.
TEST_F(AudioPlayer, TrackLongerThanThePoolReusesBuffersInOrder) {
    // Twelve seconds through ten one-second buffers: every slot is refilled.
    navtest::TempDir dir;
    BackendScope scope(audiotest::wav_sink(dir.str() + "/out.wav"));
    player->addToPlaylist(url("long.ogg"));
    player->play();
    ASSERT_TRUE(recorder.waitFor(audio_playlist_finished, 1));
    std::vector<uint8_t> expected = audiotest::tremor_decode(audiotest::prompt("long.ogg"));
    std::vector<uint8_t> written = audiotest::wav_samples(dir.str() + "/out.wav");
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

// The missing first entry reports an error on each play and starts nothing. The pause clears the
// error with audio_stopped. The next play goes on to tone_a, so only one track starts.
TEST_F(AudioPlayer, FailedEntryReportsOnEveryPlayUntilAPause) {
    BackendScope scope(audiotest::null_sink(0));
    player->addToPlaylist(url("missing.ogg"));
    player->addToPlaylist(url("tone_a.ogg"));
    player->play();
    ASSERT_TRUE(recorder.waitFor(audio_track_error, 1));
    player->play();
    ASSERT_TRUE(recorder.waitFor(audio_track_error, 2));
    EXPECT_EQ(recorder.count(audio_track_started), 0u) << "nothing more plays while in error";
    player->pause();
    ASSERT_TRUE(recorder.waitFor(audio_stopped, 1));
    player->play();
    ASSERT_TRUE(recorder.waitFor(audio_playlist_finished, 1));
    EXPECT_EQ(recorder.kinds(), (std::vector<int>{audio_track_error, audio_track_error, audio_stopped,
                                                   audio_track_started, audio_playlist_finished}));
}

TEST_F(AudioPlayer, UnplayableUrlsReportAnError) {
    BackendScope scope(audiotest::null_sink(0));
    navtest::TempDir dir;
    std::string text = dir.write("not_ogg.ogg", "this is not an Ogg stream").string();
    // Covers a decoder refusal, two known schemes with no source, and a path with no scheme.
    const std::string urls[] = {
        "file:///" + text,                      // opens, but the decoder refuses it
        "http://example.invalid/tone_a.ogg",    // known scheme, no source
        "res:///tone_a.ogg",                     // known scheme, no source
        audiotest::prompt("tone_a.ogg"),        // no scheme
    };
    size_t errors = 0;
    for (const std::string& u : urls) {
        player->addToPlaylist(u.c_str());
        player->play();
        // The recorder is never reset, so the nth URL waits for n errors in total.
        ASSERT_TRUE(recorder.waitFor(audio_track_error, ++errors)) << u;
        EXPECT_EQ(player->getDuration(u.c_str()), 0) << u;
        // Each error is cleared with a pause before the next URL is tried.
        player->pause();
        ASSERT_TRUE(recorder.waitFor(audio_stopped, errors)) << u;
    }
    EXPECT_EQ(recorder.count(audio_track_started), 0u);
}

TEST_F(AudioPlayer, DurationOfPrompts) {
    struct Case {
        const char* name;
        int ms;
    } cases[] = {{"tone_a.ogg", 300}, {"1sec.ogg", 1000}, {"long.ogg", 12000}, {"missing.ogg", 0}};
    // A duration within 2 ms of the listed value passes; a missing file gives 0.
    for (const Case& c : cases) EXPECT_NEAR(player->getDuration(url(c.name).c_str()), c.ms, 2) << c.name;
}

// Pausing mid-track leaves the player in cmd_change_track without finishing the playlist. The next
// play, now on an instant sink, goes on with tone_a, so two tracks have started in all.
TEST_F(AudioPlayer, PauseStopsPlaybackAndTheNextPlayGoesOnWithTheFollowingEntry) {
    // A sink so slow that the first track cannot end by itself.
    BackendScope scope(audiotest::null_sink(0.0001));
    player->addToPlaylist(url("long.ogg"));
    player->addToPlaylist(url("tone_a.ogg"));
    player->play();
    ASSERT_TRUE(recorder.waitFor(audio_track_started, 1));
    player->pause();
    ASSERT_TRUE(recorder.waitFor(audio_stopped, 1));
    EXPECT_EQ(player->state(), CAudioPlayerW32::cmd_change_track);
    EXPECT_EQ(recorder.count(audio_playlist_finished), 0u);

    platform::set_wave_out_backend(audiotest::null_sink(0));
    player->setForceReinit(true);  // the slow device would still hold its format
    player->play();
    ASSERT_TRUE(recorder.waitFor(audio_playlist_finished, 1));
    EXPECT_EQ(recorder.count(audio_track_started), 2u);
}

// A pause followed at once by a play must give audio_stopped and then the next track's start, not
// swallow the play.
TEST_F(AudioPlayer, PlayRightAfterAPauseIsNotLost) {
    // How guidance replaces a message that is still playing: stop, then play.
    BackendScope scope(audiotest::null_sink(0.0001));
    player->addToPlaylist(url("long.ogg"));
    player->play();
    ASSERT_TRUE(recorder.waitFor(audio_track_started, 1));
    platform::set_wave_out_backend(audiotest::null_sink(0));
    player->setForceReinit(true);
    player->addToPlaylist(url("tone_a.ogg"));
    player->pause();
    player->play();
    ASSERT_TRUE(recorder.waitFor(audio_playlist_finished, 1));
    EXPECT_EQ(recorder.kinds(), (std::vector<int>{audio_track_started, audio_stopped, audio_track_started,
                                                   audio_playlist_finished}));
}

// Even with a sink that would take hours, the playlist must finish within the recorder's wait
// because volume 0 consumes the buffers at once.
TEST_F(AudioPlayer, ZeroVolumeConsumesMessagesAtOnce) {
    BackendScope scope(audiotest::null_sink(0.0001), 0);
    player->addToPlaylist(url("tone_a.ogg"));
    player->addToPlaylist(url("long.ogg"));
    player->play();
    EXPECT_TRUE(recorder.waitFor(audio_playlist_finished, 1));
}

// All cases share one player, so the device stays open between cases. Two tracks of the format
// already open need no opening. A stereo track and a mono track take two. With the force on, each
// track opens the device again.
TEST_F(AudioPlayer, FormatChangeOrForcedReinitReopensTheDevice) {
    BackendScope scope(audiotest::null_sink(0));
    struct Case {
        std::vector<const char*> names;
        bool force;
        uint64_t openings;
    } cases[] = {
        {{"tone_a.ogg", "tone_b.ogg"}, false, 1},
        {{"tone_c.ogg", "tone_a.ogg"}, false, 0},  // still open from before
        {{"stereo.ogg", "tone_a.ogg"}, false, 2},
        {{"tone_a.ogg", "tone_b.ogg"}, true, 2},
    };
    size_t finished = 0;
    for (const Case& c : cases) {
        player->setForceReinit(c.force);
        uint64_t before = platform::wave_out_open_count();
        for (const char* name : c.names) player->addToPlaylist(url(name));
        player->play();
        // finished counts up across the cases because the recorder keeps every callback.
        ASSERT_TRUE(recorder.waitFor(audio_playlist_finished, ++finished));
        EXPECT_EQ(platform::wave_out_open_count() - before, c.openings) << c.names[0] << " force " << c.force;
    }
}

// addCallback returns an index within each kind: 0 then 1 for kind 0, and 0 for kind 3. A kind
// outside 0 to 3, or a null callback, gives -1. popPlaylist removes the first entry and
// clearPlaylist empties the list.
TEST(AudioPlayerCallbacks, IndicesPerKindAndRefusals) {
    BackendScope scope(audiotest::null_sink(0));
    CRefPtr<CAudioPlayerW32> player = CAudioPlayerW32::create();
    ASSERT_TRUE(player);
    Recorder r;
    EXPECT_EQ(player->addCallback(0, &Recorder::callback, &r), 0);
    EXPECT_EQ(player->addCallback(0, &Recorder::callback, &r), 1);
    EXPECT_EQ(player->addCallback(3, &Recorder::callback, &r), 0);
    EXPECT_EQ(player->addCallback(4, &Recorder::callback, &r), -1);
    EXPECT_EQ(player->addCallback(-1, &Recorder::callback, &r), -1);
    EXPECT_EQ(player->addCallback(1, nullptr, &r), -1);
    player->addToPlaylist("file:///a");
    player->addToPlaylist("file:///b");
    player->popPlaylist();
    EXPECT_EQ(player->playlist(), (std::vector<CString>{"file:///b"}));
    player->clearPlaylist();
    EXPECT_TRUE(player->playlist().empty());
    player->stop();
}

}  // namespace
