/*
 * Records what guidance shows and plays as text lines in one shared Replay_record. Every sink the
 * provider hands out writes through the same record pointer, so the record must outlive them. The
 * audio sink queues clips and pauses and writes a line when played. The image and text sinks write
 * a line only when what they show changes. The street sink writes a line only when the name
 * changes.
 */
#include "guidance_replay/lib/replay_sinks.h"

#include <utility>

#include "zozodi/device/CAudioSource.h"

namespace greplay {

// Returns 0 both when no source can be made and when the format cannot be read or gives no
// positive duration.
int32_t clip_length_ms(const std::string& path) {
    zozodi::CAudioSource* source = zozodi::create_audio_source(zozodi::CString(("file:///" + path).c_str()));
    if (!source) return 0;
    zozodi::CAudioFormat format;
    const int32_t ms = source->getFormat(format) ? format.durationMs : 0;
    zozodi::release_audio_source(source);
    return ms > 0 ? ms : 0;
}

std::string clip_name(const std::string& path) {
    // With no folder separator, find_last_of gives npos and npos + 1 wraps to 0, so the whole path
    // is kept. "voice/in200.ogg" becomes "in200"; a bare ".ogg" stays as it is, since the name
    // must be longer than the suffix.
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0) name.resize(name.size() - 4);
    return name;
}

namespace {

class Audio : public navcore::Audio_sink {
public:
    Audio(Replay_record* record, std::string folder) : record_(record), folder_(std::move(folder)) {}
    // Lengths are cached by clip name, zero included, so an unreadable clip is read and noted as
    // missing only once per sink. The clip is looked for in the voice folder by name alone,
    // whatever folders the given path names.
    int32_t length(const navcore::String& path) override {
        const std::string name = clip_name(path.c_str());
        auto known = lengths_.find(name);
        if (known != lengths_.end()) return known->second;
        const int32_t ms = clip_length_ms(folder_ + "/" + name + ".ogg");
        if (ms == 0) record_->missing_clips.insert(name);
        return lengths_[name] = ms;
    }
    void push(const navcore::String& path) override {
        const std::string name = clip_name(path.c_str());
        // Called only so that a missing clip is noted in the record.
        length(path);
        pending_.push_back(name);
    }
    void push_pause(int32_t ms) override { pending_.push_back("pause:" + std::to_string(ms)); }
    void pop() override {
        if (!pending_.empty()) pending_.pop_back();
    }
    void clear() override { pending_.clear(); }
    // Writes the queued entries in push order, e.g. "voice in200 pause:300 turn_right_1". It then
    // counts the message and calls on_voice, if set, so the caller can credit the current key
    // point.
    void play() override {
        std::string line = "voice";
        for (const std::string& clip : pending_) line += " " + clip;
        record_->events.push_back(line);
        ++record_->voice_messages;
        if (record_->on_voice) record_->on_voice();
    }
    void stop() override {}

private:
    Replay_record* record_;
    std::string folder_;
    std::vector<std::string> pending_;
    std::map<std::string, int32_t> lengths_;
};

class Bitmap : public navcore::Bitmap_sink {
public:
    explicit Bitmap(Replay_record* record) : record_(record) {}
    void clear() override { pending_.clear(); }
    void push_id(int32_t id, double, bool blink, uint8_t) override {
        pending_ += " " + std::to_string(id) + (blink ? " blink" : "");
    }
    void push_id_text(int32_t id, const navcore::String&, bool blink, uint8_t) override {
        pending_ += " " + std::to_string(id) + (blink ? " blink" : "");
    }
    void push_named(const navcore::String& name, double, uint8_t) override {
        pending_ += " " + std::string(name.c_str());
    }
    void push_to_route(const navcore::String& name, double) override { pending_ += " " + std::string(name.c_str()); }
    void show() override {
        // A repeated show of the same ids writes nothing; after hide, even the same ids are
        // written anew.
        if (shown_ && pending_ == current_) return;
        shown_ = true;
        current_ = pending_;
        record_->events.push_back("image" + current_);
    }
    void hide() override {
        if (!shown_) return;
        shown_ = false;
        record_->events.push_back("hide image");
    }

private:
    Replay_record* record_;
    std::string pending_, current_;
    bool shown_ = false;
};

class Text : public navcore::Text_sink {
public:
    explicit Text(Replay_record* record) : record_(record) {}
    void set_edge(navcore::obj_id) override {}
    void show(const navcore::String& text) override {
        if (shown_ && current_ == text.c_str()) return;
        shown_ = true;
        current_ = text.c_str();
        record_->events.push_back("text " + current_);
    }
    void hide() override {
        if (!shown_) return;
        shown_ = false;
        record_->events.push_back("hide text");
    }

private:
    Replay_record* record_;
    std::string current_;
    bool shown_ = false;
};

class Street : public navcore::Street_name_sink {
public:
    explicit Street(Replay_record* record) : record_(record) {}
    void set_edge(navcore::obj_id) override {}
    void show(const navcore::String& text) override {
        // There is no shown flag here: hide only forgets the name and writes no line, so the same
        // street shown again afterwards is written again.
        if (current_ == text.c_str()) return;
        current_ = text.c_str();
        record_->events.push_back("street " + current_);
    }
    void hide() override { current_.clear(); }

private:
    Replay_record* record_;
    std::string current_;
};

}  // namespace

Recording_sink_provider::Recording_sink_provider(Replay_record* record, std::string voice_folder)
    : record_(record), voice_folder_(std::move(voice_folder)) {}

// Each call makes a new sink that shares the record and voice folder with the provider's other
// sinks.
navcore::Shared_ptr<navcore::Audio_sink> Recording_sink_provider::audio_sink() {
    return navcore::Shared_ptr<navcore::Audio_sink>(new Audio(record_, voice_folder_));
}
navcore::Shared_ptr<navcore::Bitmap_sink> Recording_sink_provider::bitmap_sink() {
    return navcore::Shared_ptr<navcore::Bitmap_sink>(new Bitmap(record_));
}
navcore::Shared_ptr<navcore::Text_sink> Recording_sink_provider::text_sink() {
    return navcore::Shared_ptr<navcore::Text_sink>(new Text(record_));
}
navcore::Shared_ptr<navcore::Street_name_sink> Recording_sink_provider::street_name_sink() {
    return navcore::Shared_ptr<navcore::Street_name_sink>(new Street(record_));
}

}  // namespace greplay
