#pragma once
// Pictures as the program gives them back: PNG files (the screenshots the
// program writes) read into 0x00RRGGBB pixels, the shape xwd_picture reads
// the X server's window dumps into, so that both compare alike.
#include <optional>
#include <string>

#include "support/xwd_picture.h"

namespace navtest {

// A PNG file of any colour type, its alpha dropped; nothing when the file
// cannot be read, with libpng's reason in `why` when it is given.
std::optional<RgbPicture> read_png(const std::string& file, std::string* why = nullptr);

}  // namespace navtest
