#pragma once
// The audio output as the player sees it.
#include <cstdint>

#include "zozodi/base/CObjectBase.h"
#include "zozodi/device/CAudioTypes.h"

namespace zozodi {

class CAudioOutput : public virtual CObjectBase {
public:
    ~CAudioOutput() override = default;
    // Opens the device for the format (kept open when the format is unchanged
    // unless `force`); false when the device cannot be opened.
    virtual bool initOutput(const CAudioFormat& format, CAudioBufferSource* source, bool force) = 0;
    virtual void close() = 0;
    // Makes *slot a zero-filled buffer of `seconds` of audio in the current
    // format (reusing a large enough one); false when the device is not open
    // or memory runs out.
    virtual bool allocBuffer(CAudioBuffer** slot, int seconds) = 0;
    // False for a null or busy buffer.
    virtual bool freeBuffer(CAudioBuffer* buffer) = 0;
    virtual void wake() = 0;
    // Stops playing: every buffer with the device comes back as played.
    virtual void requestReset() = 0;
    // The device volume word: low 16 bits left, high 16 bits right.
    virtual void setVolume(uint32_t level) = 0;
    virtual uint32_t getVolume() = 0;
};

}  // namespace zozodi
