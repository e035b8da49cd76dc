// Route_nav's message commit: which key point's messages are due, what the
// rules are told of passed key points, and hiding every sink.
#include <cmath>
#include <exception>
#include <string>

#include "guidance_lisp.h"
#include "navcore/assert.h"
#include "navcore/ecl.h"
#include "navcore/env.h"
#include "navcore/exception_reporter.h"
#include "navcore/render/product_props.h"
#include "navcore/route_nav.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace navcore {
namespace {

// The Lisp names the commit works through: the starred ones are variables it sets or reads, and
// the others are functions it calls with call_lisp.
Lisp_symbol current_language{"*CURRENT-LANGUAGE*"}, current_voice{"*CURRENT-VOICE*"},
    current_key_point_distance{"*CURRENT-KEY-POINT-DISTANCE*"}, message_reset_distance{"*MESSAGE-RESET-DISTANCE*"},
    hide_all_messages{"HIDE-ALL-MESSAGES"}, reset_messages{"RESET-MESSAGES"}, update_hint_index{"UPDATE-HINT-INDEX"},
    commit_messages_function{"COMMIT-MESSAGES"};

// The calling thread's priority level, raised for the commit and put back
// however it ends.
class Priority_raise {
public:
    // The current level is saved before the new one is set, so the destructor can restore it.
    explicit Priority_raise(int level)
        : thread_(platform::get_current_thread()), saved_(platform::get_thread_priority_level(thread_)) {
        platform::set_thread_priority_level(thread_, level);
    }
    // Runs on every way out of commit_messages, including early returns and exceptions, so the
    // thread does not keep the raised level.
    ~Priority_raise() { platform::set_thread_priority_level(thread_, saved_); }
    // Copying is deleted so that one saved level is restored exactly once.
    Priority_raise(const Priority_raise&) = delete;
    Priority_raise& operator=(const Priority_raise&) = delete;

private:
    platform::Handle thread_;
    int saved_;
};

// Runs one sink call and turns a std::exception into a report, so one failing sink does not stop
// the calls after it. Other exception types still propagate.
template <class Call>
void guarded_sink_call(const char* what, Call&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        report_exception(std::string("Route_nav::hide_all_sinks(): ") + what + ": " + e.what());
    }
}

}  // namespace

void Route_nav::hide_all_sinks() {
    // All three sinks must be present or none is touched. audio_sink is only checked here and is
    // never hidden.
    if (!audio_sink || !bitmap_sink || !text_sink) return;
    guarded_sink_call("text hide", [this] { text_sink->hide(); });
    guarded_sink_call("bitmap clear", [this] { bitmap_sink->clear(); });
    guarded_sink_call("bitmap hide", [this] { bitmap_sink->hide(); });
}

// Picks the first manoeuvre, from the next one onward, that has messages and is pass_final. It
// then gives the Lisp side the language, voice and distance, resets key points left behind and
// runs COMMIT-MESSAGES for the chosen one.
void Route_nav::commit_messages() {
    // Level 1 holds for the whole commit, and Priority_raise puts the old level back however the
    // commit ends.
    Priority_raise priority(1);
    if (!current_route_ref.valid) navcore_assertion_failed("current_route_ref.valid", __FILE__, __LINE__);
    double dist = 0;
    // dist starts as the distance to the next manoeuvre, and the loop adds the length of each
    // manoeuvre it skips. For example, dist 120 with a 300 m manoeuvre kp that has no messages and
    // a qualifying kp+1 leaves dist at 420.
    const int32_t kp = next_manoeuvre_index(current_route_ref, &dist);
    const int32_t n = int32_t(manoeuvres.size());
    int32_t commit_kp = -1;
    // A negative index, or one equal to n, means no manoeuvre is left, so commit_kp stays -1 and
    // only the reset step below can run.
    if (kp >= 0 && kp != n) {
        for (int32_t i = kp; i < n; ++i) {
            const Manoeuvre& m = manoeuvres[size_t(i)];
            if (m.has_messages && m.pass_final) {
                commit_kp = i;
                break;
            }
            dist += m.length;
        }
    }
    // Without product props the language is empty and the voice is "female".
    String language, voice = "female";
    if (const Product_props* props = Env_ref::get().product_props) {
        language = props->system.voice_language.peek();
        voice = props->system.voice_name.peek();
    }
    set_lisp_value(current_language.get(), make_lisp_string(std::string_view(language.data(), language.size())));
    set_lisp_value(current_voice.get(), make_lisp_string(std::string_view(voice.data(), voice.size())));
    // On the last manoeuvre a negative distance is replaced by 5 m, so the rules still see a small
    // positive distance.
    if (last_commited_kp_.load() + 1 == n && dist < 0) dist = 5.0;
    // The distance is truncated toward zero, so 12.9 becomes 12.
    set_lisp_value(current_key_point_distance.get(), ecl_make_fixnum(cl_fixnum(std::trunc(dist))));

    // This runs only when the next manoeuvre lies past the last committed one. The old messages
    // are hidden, and key points far enough behind are reset and dropped.
    if (kp > last_commited_kp_.load()) {
        call_lisp(hide_all_messages.get(), ecl_make_fixnum(last_commited_kp_.load()));
        int32_t reset_distance = 0;
        // reset_distance stays 0 if the Lisp variable cannot be read, which resets every key point
        // before kp.
        read_lisp_int(message_reset_distance, reset_distance);
        for (auto it = active_key_points.begin(); it != active_key_points.end();) {
            // For example, with a reset distance of 2 and kp 7, points up to 4 are reset while 5
            // and 6 stay active.
            if (*it + reset_distance < kp) {
                call_lisp(reset_messages.get(), ecl_make_fixnum(*it));
                // erase returns the following element, which keeps the loop valid while it removes
                // entries.
                it = active_key_points.erase(it);
            } else {
                ++it;
            }
        }
        // The message count is cleared before the index moves on, so the count always belongs to
        // the stored index.
        last_commited_kp_messages_.exchange(0);
        last_commited_kp_.exchange(kp);
    }
    // When no key point is due, the hiding and resetting above still happen, but nothing is
    // committed.
    if (commit_kp == -1) return;
    active_key_points.insert(commit_kp);
    // A repeated commit of the same key point keeps its count, and the new count is added to it.
    if (last_commited_kp_.load() != commit_kp) {
        last_commited_kp_messages_.exchange(0);
        last_commited_kp_.exchange(commit_kp);
    }
    try {
        if (commit_kp < n) {
            const int32_t h = manoeuvres[size_t(commit_kp)].route_point_index;
            // A negative or out-of-range route point index gives p4 -1, so u falls back to h.
            const int32_t p4 = h >= 0 && size_t(h) < route_points.size() ? route_points[size_t(h)].hint_param4 : -1;
            const int32_t u = p4 == -1 ? h : p4;
            platform::log_printf("update_hint_index(): hint index %d, ui index %d, result %d", h, p4, u);
            // If UPDATE-HINT-INDEX does not complete, the commit is skipped.
            if (!call_lisp(update_hint_index.get(), ecl_make_fixnum(u)).completed) return;
        }
        Lisp_call r = call_lisp(commit_messages_function.get(), ecl_make_fixnum(commit_kp),
                                ecl_make_fixnum(cl_fixnum(std::trunc(dist))));
        int32_t count = 0;
        // The count is added only when the call completed and its value converted to an int.
        if (r.completed && lisp_to_int(r.value, "COMMIT-MESSAGES", count)) last_commited_kp_messages_.fetch_add(count);
        Ecl::instance().gc(false);
    } catch (const std::exception& e) {
        platform::log_printf("commit_messages(): exception '%s' in commit-messages", e.what());
    }
}

}  // namespace navcore
