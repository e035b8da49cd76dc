#pragma once
// Where route guidance sends its spoken messages: a message is a sequence of
// recorded prompts and pauses, then played as a whole.
#include "zozodi/base/CString.h"

namespace zozodi {

class Audio_sink {
public:
    virtual ~Audio_sink() = default;
    // The prompt's duration in ms; 0 when it cannot be read.
    virtual int length(const CString& prompt) = 0;
    virtual void push(const CString& prompt) = 0;
    // Silence of the given length, in whole seconds (a rest is dropped).
    virtual void push_pause(int ms) = 0;
    virtual void pop() = 0;
    virtual void clear() = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
};

}  // namespace zozodi
