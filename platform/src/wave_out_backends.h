#pragma once
// The backends behind wave_out_open.
#include <memory>
#include <string>

#include "platform/wave_out.h"

namespace platform {

std::unique_ptr<Wave_out> open_null_wave_out(const Wave_format& format, Wave_done_callback callback, void* context,
                                             double speed);
// `opening` numbers the file: 1 writes `path` itself.
std::unique_ptr<Wave_out> open_wav_file_wave_out(const Wave_format& format, Wave_done_callback callback,
                                                 void* context, const std::string& path, uint64_t opening);
std::unique_ptr<Wave_out> open_sdl_wave_out(const Wave_format& format, Wave_done_callback callback, void* context);

}  // namespace platform
