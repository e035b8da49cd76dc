#pragma once
// The message sinks as the guidance rules drive them (TEXT-SINK-SHOW ...
// AUDIO-SINK-LENGTH), the debug banner and the view control values: Lisp's
// entry points, defined by register_guidance_functions.
#include <ecl/ecl.h>

namespace navcore {

cl_object lisp_text_sink_show(cl_object text);
cl_object lisp_text_sink_hide();
cl_object lisp_bitmap_sink_show();
cl_object lisp_bitmap_sink_hide();
cl_object lisp_bitmap_sink_clear();
cl_object lisp_bitmap_sink_push(cl_object image, cl_object pair, cl_object blink, cl_object opacity);
cl_object lisp_audio_sink_play();
cl_object lisp_audio_sink_stop();
cl_object lisp_audio_sink_clear();
cl_object lisp_audio_sink_push(cl_object name);
cl_object lisp_audio_sink_push_pause(cl_object seconds);
cl_object lisp_audio_sink_pop();
cl_object lisp_audio_sink_length(cl_object name);
cl_object lisp_update_debug_banner(cl_object text);
cl_object lisp_set_view_control_values(cl_object a, cl_object b);

// `x` as the one value of an engine function.
cl_object one_lisp_value(cl_object x);

}  // namespace navcore
