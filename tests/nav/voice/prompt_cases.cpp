// The voice prompts made at build time against the clip names the message
// engine and the program's rule base can make: every message of every
// list, the distance table, THEN, the road sides and the route's finish.
// Each clip is a mono Ogg Vorbis file of every voice set in the build's
// program folder, and the texts name no clip the rules never make.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "lisp/lisp_thread.h"
#include "rules/rules_scene.h"
#include "zozodi/device/CAudioSource.h"

namespace {

using navtest::LispThread;

// Every clip name a voice message can play, and those among them that
// would leave the voice folder, as two space-separated lists split by "|".
constexpr const char* clip_names_form = R"(
(let ((names '()))
  (flet ((add (c)
           (cond ((stringp c) (pushnew c names :test #'string=))
                 ((and c (symbolp c) (not (keywordp c)))
                  (pushnew (symbol-name c) names :test #'string=)))))
    (dolist (templates (append (mapcar #'rest (all-message-lists))
                               (list (roundabout-exit-right-messages (roundabout-right-image 1) 1)
                                     (roundabout-exit-left-messages 1)
                                     *route-finish-messages*)))
      (dolist (form templates)
        (let ((m (make-message form)))
          (when (typep m 'voice-message)
            (process-items m)
            (mapc #'add (static-clip-names m))))))
    (dolist (entry +audio-clip-distances+) (add (second entry)))
    (add (select-distance-audio-clip 9000))
    (add (select-distance-audio-clip 1))
    (add (select-road-side-audio-clip 90))
    (add (select-road-side-audio-clip -90))
    (add 'then))
  (format nil "~{~a~^ ~}|~{~a~^ ~}"
          (sort names #'string<)
          (remove-if #'safe-path-part-p names)))
)";

std::set<std::string> words(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

// The clip names of a voice text: the first field of each line that is
// neither a comment nor the voice line.
std::set<std::string> text_clips(const std::filesystem::path& text) {
    std::set<std::string> out;
    std::ifstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::string name = line.substr(0, line.find('\t'));
        if (name != "voice") out.insert(name);
    }
    return out;
}

const char* const voice_sets[] = {"Russian", "English"};

class Voice_prompts : public navtest::Rules_scene_test {
protected:
    std::set<std::string> rule_clips() {
        open(navtest::rules_scene(navtest::scenes::straight));
        const std::string both =
            LispThread::instance().get<std::string>([] { return navtest::eval_to_string(clip_names_form); });
        const size_t bar = both.find('|');
        EXPECT_EQ(both.substr(bar + 1), "") << "clip names that would leave the voice folder";
        return words(both.substr(0, bar));
    }
};

TEST_F(Voice_prompts, EveryClipTheRulesCanPlayIsAMonoFileOfEveryVoiceSet) {
    const std::set<std::string> clips = rule_clips();
    // 29 of the lists, the counts 1 to 9 (two of them in the lists), 27
    // distances, THEN, the two sides and the two clips of the finish's side.
    EXPECT_EQ(clips.size(), 68u);
    for (const char* voice : voice_sets) {
        const std::filesystem::path folder = std::filesystem::path(NAV_PROGRAM_DIR) / "audio" / voice;
        std::set<std::string> played = clips;
        played.insert("1sec");
        for (const std::string& clip : played) {
            const std::string path = (folder / (clip + ".ogg")).string();
            zozodi::CAudioSource* source = zozodi::create_audio_source(zozodi::CString(("file:///" + path).c_str()));
            ASSERT_NE(source, nullptr) << path;
            zozodi::CAudioFormat format;
            EXPECT_TRUE(source->getFormat(format)) << path;
            EXPECT_EQ(format.channels, 1) << path;
            EXPECT_EQ(format.sampleRate, 22050) << path;
            EXPECT_GT(format.durationMs, 0) << path;
            if (clip == "1sec") {
                EXPECT_EQ(format.durationMs, 1000) << path;
            }
            zozodi::release_audio_source(source);
        }
    }
}

TEST_F(Voice_prompts, TheTextsNameEveryClipAndNoOther) {
    std::set<std::string> expected = rule_clips();
    for (const char* voice : voice_sets) {
        const std::set<std::string> named =
            text_clips(std::filesystem::path(NAV_VOICE_TEXTS) / (std::string(voice) + ".txt"));
        for (const std::string& name : named)
            EXPECT_TRUE(expected.count(name) || name == "1sec") << voice << ": stale prompt " << name;
        for (const std::string& clip : expected) EXPECT_TRUE(named.count(clip)) << voice << ": no text for " << clip;
    }
}

}  // namespace
