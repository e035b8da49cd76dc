#pragma once
// Msg_sink_provider: the application's factory of guidance's message
// sinks. Each call makes a new sink; guidance keeps the audio, bitmap and
// text sinks in Route_nav and the street-name sink in Route_nav_fix. A
// null sink pointer means "not connected".
#include "navcore/audio_sink.h"
#include "navcore/bitmap_sink.h"
#include "navcore/shared_ptr.h"
#include "navcore/street_name_sink.h"
#include "navcore/text_sink.h"

namespace navcore {

class Msg_sink_provider {
public:
    virtual ~Msg_sink_provider() = default;
    virtual Shared_ptr<Audio_sink> audio_sink() = 0;
    virtual Shared_ptr<Bitmap_sink> bitmap_sink() = 0;
    virtual Shared_ptr<Text_sink> text_sink() = 0;
    virtual Shared_ptr<Street_name_sink> street_name_sink() = 0;
};

// Connects the sinks of `provider` to the calling thread's environment's
// Route_nav, then to its Route_nav_fix; nothing when routing is disabled
// there or either object is missing. A null provider fails "px != 0".
// Called while guidance is installed, before its thread may run.
void connect_message_sinks(const Shared_ptr<Msg_sink_provider>& provider);

}  // namespace navcore
