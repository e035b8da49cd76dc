// The voice prompts made at build time against the clip names the message
// engine and the program's rule base can make: every message of every
// list, the distance table, THEN, the road sides and the route's finish.
// Each clip is a mono Ogg Vorbis file of every voice set in the build's
// program folder, the texts name no clip the rules never make, and no
// sequence of clips says a word twice in a row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// Every clip sequence of the message lists, one a line: "S list|clips"
// for a voice message (its distance as in200, the sides as left_3, a
// street name and a pause left out), "S+" for one that goes on with the
// following manoeuvre's words, and "F list|clips" for what a list says as
// the following manoeuvre (its own message for that, else its first voice
// message led by THEN).
constexpr const char* clip_sequences_form = R"(
(let ((lines '()))
  (labels ((clip-text (c)
             (cond ((member c '(:base-distance :basic-distance)) "in200")
                   ((eq c :point-direction) "left_3")
                   ((eq c :route-direction) "right_3_2")
                   ((stringp c) c)
                   ((and c (symbolp c)) (symbol-name c))
                   (t nil)))
           (clips (m)
             (process-items m)
             (format nil "~{~a~^ ~}" (remove nil (mapcar #'clip-text (static-clip-names m)))))
           (voices (templates)
             (remove-if-not #'(lambda (m) (typep m 'voice-message)) (mapcar #'make-message templates))))
    (dolist (entry (append (all-message-lists)
                           (list (cons "finish" *route-finish-messages*))))
      (let* ((name (princ-to-string (first entry)))
             (messages (voices (rest entry)))
             (only (find-if #'next-manoeuvre-only messages))
             (first-own (find-if-not #'next-manoeuvre-only messages)))
        (dolist (m messages)
          (unless (next-manoeuvre-only m)
            (push (format nil "~:[S~;S+~] ~a|~a" (member :next-manoeuvre (flatten (items m))) name (clips m))
                  lines)))
        (cond (only (push (format nil "F ~a|~a" name (clips only)) lines))
              (first-own (let ((text (clips first-own)))
                           (push (format nil "F ~a|~:[THEN ~;~]~a" name (eql 0 (search "THEN" text)) text)
                                 lines)))))))
  (format nil "~{~a~^~%~}" (nreverse lines)))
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

// The words of each clip of a voice text.
std::map<std::string, std::string> clip_texts(const std::filesystem::path& text) {
    std::map<std::string, std::string> out;
    std::ifstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        out[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return out;
}

// Every sequence of clips the lists can play, alone or going on with any
// list's words for the following manoeuvre, is heard in both languages
// without a word said twice in a row ("съезд съезд с круга").
TEST_F(Voice_prompts, EveryClipSequenceIsHeardWithoutADoubledWord) {
    open(navtest::rules_scene(navtest::scenes::straight));
    const std::string table =
        LispThread::instance().get<std::string>([] { return navtest::eval_to_string(clip_sequences_form); });
    struct Sequence {
        std::string list;
        std::vector<std::string> clips;
        bool goes_on = false;
    };
    std::vector<Sequence> own, following;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        const size_t space = line.find(' '), bar = line.find('|');
        ASSERT_NE(bar, std::string::npos) << line;
        const std::string kind = line.substr(0, space);
        Sequence s{line.substr(space + 1, bar - space - 1), {}, kind == "S+"};
        std::istringstream clips(line.substr(bar + 1));
        for (std::string clip; clips >> clip;) s.clips.push_back(clip);
        (kind == "F" ? following : own).push_back(s);
    }
    ASSERT_GT(own.size(), 100u) << table;
    ASSERT_GT(following.size(), 20u) << table;

    for (const char* voice : voice_sets) {
        SCOPED_TRACE(voice);
        const std::map<std::string, std::string> texts =
            clip_texts(std::filesystem::path(NAV_VOICE_TEXTS) / (std::string(voice) + ".txt"));
        auto heard = [&](const std::vector<std::string>& clips) {
            std::string sentence;
            for (const std::string& clip : clips) {
                auto it = texts.find(clip);
                EXPECT_NE(it, texts.end()) << "no text for " << clip;
                sentence += (sentence.empty() ? "" : " ") + (it == texts.end() ? clip : it->second);
            }
            return sentence;
        };
        auto doubled = [](const std::string& sentence) {
            std::istringstream in(sentence);
            std::string last;
            for (std::string word; in >> word; last = word)
                if (word == last) return word;
            return std::string();
        };
        int checked = 0;
        for (const Sequence& s : own) {
            std::vector<std::vector<std::string>> played;
            if (!s.goes_on) played.push_back(s.clips);
            for (const Sequence& f : s.goes_on ? following : std::vector<Sequence>{}) {
                played.push_back(s.clips);
                played.back().insert(played.back().end(), f.clips.begin(), f.clips.end());
            }
            for (const std::vector<std::string>& clips : played) {
                const std::string sentence = heard(clips);
                EXPECT_EQ(doubled(sentence), "") << s.list << ": \"" << sentence << "\"";
                ++checked;
            }
        }
        EXPECT_GT(checked, 500);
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
