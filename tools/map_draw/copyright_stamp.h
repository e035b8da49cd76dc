#pragma once
// A line of attribution in the bottom-right corner of an RGBA picture:
// dark text on a pale band, drawn with FreeType from the program folder's
// font (DejaVu Sans), else the system's.
#include <cstdint>
#include <string>
#include <vector>

namespace map_draw {

// False when no font could be loaded (the picture is left as it was).
bool stampCopyright(std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, const std::string& utf8);

}  // namespace map_draw
