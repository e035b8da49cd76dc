/*
 * Opens the silent sink: a Queued_wave_out whose consume does nothing, pacing blocks by the given
 * speed.
 */
#include "wave_out_backends.h"
#include "wave_out_queued.h"

namespace platform {

std::unique_ptr<Wave_out> open_null_wave_out(const Wave_format& format, Wave_done_callback callback, void* context,
                                             double speed) {
    return std::make_unique<Queued_wave_out>(format, callback, context, speed);
}

}  // namespace platform
