#pragma once
// The message sinks of a guidance replay: each records what guidance shows
// or plays as output lines, one per change ("voice in200 turn_right_1",
// "image 123 blink", "text Main Street", "street Main Street",
// "hide image", "hide text"), and the audio sink reads each clip's playing
// time from the voice set folder by the clip's file name.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "navcore/msg_sink_provider.h"

namespace greplay {

// What the sinks have recorded; filled on the thread that runs guidance.
struct Replay_record {
    std::vector<std::string> events;  // since the last take_events
    std::set<std::string> missing_clips;
    int32_t voice_messages = 0;
    // Called at each voice play, so that the caller can tell which key
    // point announced it.
    std::function<void()> on_voice;

    std::vector<std::string> take_events() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
};

// The playing time of an Ogg Vorbis file in milliseconds, 0 when it cannot
// be read.
int32_t clip_length_ms(const std::string& path);

// The file name of a clip path without folders and ".ogg".
std::string clip_name(const std::string& path);

class Recording_sink_provider : public navcore::Msg_sink_provider {
public:
    // `voice_folder`: the voice set's folder, where clips are found by
    // file name.
    Recording_sink_provider(Replay_record* record, std::string voice_folder);
    navcore::Shared_ptr<navcore::Audio_sink> audio_sink() override;
    navcore::Shared_ptr<navcore::Bitmap_sink> bitmap_sink() override;
    navcore::Shared_ptr<navcore::Text_sink> text_sink() override;
    navcore::Shared_ptr<navcore::Street_name_sink> street_name_sink() override;

private:
    Replay_record* record_;
    std::string voice_folder_;
};

}  // namespace greplay
