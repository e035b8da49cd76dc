// The message sinks for the guidance rules. Every sink function does
// nothing and answers NIL (AUDIO-SINK-LENGTH 0) unless the environment's
// Route_nav has all three of its sinks; the sink pointers are read without
// a lock, as they are set before the guidance thread runs.
//
// Audio operations run guarded, as the device's exception guard ran them:
// whatever the application's sink throws is reported quietly and the call
// goes on as if it had returned. PLAY, PUSH and LENGTH (and the bitmap's
// SHOW and PUSH) also log a standard exception and answer NIL (0).
#include "sink_functions.h"

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "navcore/assert.h"
#include "navcore/ecl.h"
#include "navcore/env.h"
#include "navcore/exception_reporter.h"
#include "navcore/route_nav.h"
#include "navcore/street_name.h"
#include "platform/log.h"

namespace navcore {
namespace {

// The environment's Route_nav when its three sinks are connected.
Route_nav* connected() {
    Route_nav* nav = Env_ref::get().route_nav.get();
    return nav && nav->audio_sink && nav->bitmap_sink && nav->text_sink ? nav : nullptr;
}

// The text of a standard exception the guarded call caught; none when it
// returned or threw something else (reported all the same).
template <class Op>
std::optional<std::string> guarded_audio(const char* what, Op&& op) {
    try {
        op();
        return std::nullopt;
    } catch (const std::exception& e) {
        report_exception(std::string("audio sink ") + what + ": " + e.what());
        return std::string(e.what());
    } catch (...) {
        report_exception(std::string("audio sink ") + what + ": unknown exception");
        return std::nullopt;
    }
}

// Parses like the C library: leading blanks and a sign, digits up to the
// first other character; 0 when there are none.
obj_id edge_id_of(const String& text) { return obj_id(std::strtoll(text.c_str(), nullptr, 10)); }

template <class Body>
cl_object sink_function(const char* name, Body&& body) {
    return one_lisp_value(run_engine_function(name, std::forward<Body>(body)));
}

}  // namespace

cl_object lisp_text_sink_show(cl_object text) {
    return sink_function("TEXT-SINK-SHOW", [&] {
        Route_nav* nav = connected();
        if (!nav) return ECL_NIL;
        const obj_id edge = edge_id_of(ecl_base_string_to_string(text));
        const String name = street_name(edge);
        if (!name.empty()) nav->text_sink->show(name);
        nav->text_sink->set_edge(edge);
        return ECL_T;
    });
}

cl_object lisp_text_sink_hide() {
    return sink_function("TEXT-SINK-HIDE", [&] {
        Route_nav* nav = connected();
        if (!nav) return ECL_NIL;
        nav->text_sink->hide();
        return ECL_T;
    });
}

cl_object lisp_bitmap_sink_show() {
    return sink_function("BITMAP-SINK-SHOW", [&] {
        Route_nav* nav = connected();
        if (!nav) return ECL_NIL;
        try {
            nav->bitmap_sink->show();
        } catch (const std::exception& e) {
            platform::log_printf("static_bitmap_sink__show(): '%s'", e.what());
            return ECL_NIL;
        }
        return ECL_T;
    });
}

cl_object lisp_bitmap_sink_hide() {
    return sink_function("BITMAP-SINK-HIDE", [&] {
        Route_nav* nav = connected();
        if (!nav) return ECL_NIL;
        nav->bitmap_sink->hide();
        return ECL_T;
    });
}

cl_object lisp_bitmap_sink_clear() {
    return sink_function("BITMAP-SINK-CLEAR", [&] {
        Route_nav* nav = connected();
        if (!nav) return ECL_NIL;
        nav->bitmap_sink->clear();
        return ECL_T;
    });
}

cl_object lisp_bitmap_sink_push(cl_object image, cl_object pair, cl_object blink, cl_object opacity) {
    return sink_function("BITMAP-SINK-PUSH", [&] {
        Route_nav* nav = connected();
        if (!nav) return ECL_NIL;
        // The pair (distance . text) is read first, whatever the image:
        // any real distance, a string text; another object fails here.
        if (!ECL_CONSP(pair)) navcore_assertion_failed("false", __FILE__, __LINE__);
        const String text = ecl_base_string_to_string(ECL_CONS_CDR(pair));
        const double distance = double(ecl_number_to_float(ECL_CONS_CAR(pair)));
        const bool blinking = blink != ECL_NIL;
        NAVCORE_ASSERT(ECL_FIXNUMP(opacity));
        const uint8_t alpha = uint8_t(ecl_fixnum(opacity) & 0xFF);
        try {
            Bitmap_sink& sink = *nav->bitmap_sink;
            if (ECL_FIXNUMP(image)) {
                const int32_t id = int32_t(ecl_fixnum(image));
                sink.push_id(id, distance, blinking, alpha);
                sink.push_id_text(id, text, blinking, alpha);
            } else if (ECL_SINGLE_FLOAT_P(image)) {
                sink.push_to_route("IDB_TOROUTE", double(ecl_single_float(image)));
            } else if (ECL_STRINGP(image)) {
                sink.push_named(ecl_base_string_to_string(image), distance, alpha);
            }
        } catch (const std::exception& e) {
            platform::log_printf("static_bitmap_sink__push(): '%s'", e.what());
            return ECL_NIL;
        }
        return ECL_T;
    });
}

cl_object lisp_audio_sink_play() {
    return sink_function("AUDIO-SINK-PLAY", [&] {
        Route_nav* nav = connected();
        if (!nav) return ECL_NIL;
        if (auto failure = guarded_audio("play", [&] { nav->audio_sink->play(); })) {
            platform::log_printf("static_audio_sink__play(): '%s'", failure->c_str());
            return ECL_NIL;
        }
        return ECL_T;
    });
}

cl_object lisp_audio_sink_stop() {
    return sink_function("AUDIO-SINK-STOP", [&] {
        Route_nav* nav = connected();
        if (!nav) return ECL_NIL;
        guarded_audio("stop", [&] { nav->audio_sink->stop(); });
        return ECL_T;
    });
}

cl_object lisp_audio_sink_clear() {
    return sink_function("AUDIO-SINK-CLEAR", [&] {
        Route_nav* nav = connected();
        if (!nav) return ECL_NIL;
        guarded_audio("clear", [&] { nav->audio_sink->clear(); });
        return ECL_T;
    });
}

cl_object lisp_audio_sink_push(cl_object name) {
    return sink_function("AUDIO-SINK-PUSH", [&] {
        Route_nav* nav = connected();
        if (!nav) return ECL_NIL;
        const String clip = ecl_base_string_to_string(name);
        try {
            if (auto failure = guarded_audio("push", [&] { nav->audio_sink->push(clip); })) {
                platform::log_printf("static_audio_sink__push(%s): '%s'", clip.c_str(), failure->c_str());
                return ECL_NIL;
            }
        } catch (const std::exception& e) {
            platform::log_printf("static_audio_sink__push(%s): '%s'", clip.c_str(), e.what());
            return ECL_NIL;
        }
        return ECL_T;
    });
}

cl_object lisp_audio_sink_push_pause(cl_object seconds) {
    return sink_function("AUDIO-SINK-PUSH-PAUSE", [&] {
        Route_nav* nav = connected();
        if (!nav) return ECL_NIL;
        const int32_t ms = int32_t(ecl_number_to_float(seconds) * 1000.0f);
        guarded_audio("push_pause", [&] { nav->audio_sink->push_pause(ms); });
        return ECL_T;
    });
}

cl_object lisp_audio_sink_pop() {
    return sink_function("AUDIO-SINK-POP", [&] {
        Route_nav* nav = connected();
        if (!nav) return ECL_NIL;
        guarded_audio("pop", [&] { nav->audio_sink->pop(); });
        return ECL_T;
    });
}

cl_object lisp_audio_sink_length(cl_object name) {
    return sink_function("AUDIO-SINK-LENGTH", [&] {
        Route_nav* nav = connected();
        if (!nav) return ecl_make_fixnum(0);
        String clip;
        int32_t length = 0;
        try {
            clip = ecl_base_string_to_string(name);
            if (auto failure = guarded_audio("length", [&] { length = nav->audio_sink->length(clip); })) {
                platform::log_printf("static_audio_sink__length(%s): '%s'", clip.c_str(), failure->c_str());
                return ecl_make_fixnum(0);
            }
        } catch (const std::exception& e) {
            platform::log_printf("static_audio_sink__length(%s): '%s'", clip.c_str(), e.what());
            return ecl_make_fixnum(0);
        }
        return ecl_make_fixnum(length);
    });
}

cl_object lisp_update_debug_banner(cl_object text) {
    return sink_function("UPDATE-DEBUG-BANNER", [&] {
        if (Shared_ptr<Route_nav> nav = Env_ref::get().route_nav) {
            String banner = ecl_base_string_to_string(text);
            Mutex_guard guard(nav->route_lock);
            nav->debug_banner = std::move(banner);
        }
        return text;
    });
}

cl_object lisp_set_view_control_values(cl_object a, cl_object b) {
    return sink_function("SET-VIEW-CONTROL-VALUES", [&] {
        // Converted, second first, and left: nothing shows them.
        if (b != ECL_NIL) ecl_number_to_float(b);
        if (a != ECL_NIL) ecl_number_to_float(a);
        return ECL_T;
    });
}

}  // namespace navcore
