#pragma once
// Audio_sink: where guidance sends voice prompts. The application
// implements it (its voice playback); guidance builds a prompt of clips and
// pauses and plays it. Clip names are the rules' clip names; times are
// milliseconds. Called on the guidance thread "route_nav".
#include <cstdint>

#include "navcore/engine_string.h"

namespace navcore {

class Audio_sink {
public:
    virtual ~Audio_sink() = default;
    // The playing time of a clip, ms (0 when it cannot be played).
    virtual int32_t length(const String& name) = 0;
    // Appends a clip to the pending prompt.
    virtual void push(const String& name) = 0;
    virtual void push_pause(int32_t ms) = 0;
    // Removes the item appended last.
    virtual void pop() = 0;
    // Empties the pending prompt.
    virtual void clear() = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
};

}  // namespace navcore
