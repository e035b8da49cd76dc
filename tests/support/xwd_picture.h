#pragma once
// Pictures as the X server gives them back: xwd window dumps read into
// 0x00RRGGBB pixels, and the channel difference the tests compare with.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace navtest {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB, rows top to bottom

    uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// An X window dump: a big-endian header of 25 words and the window name,
// the colour table (12 bytes an entry), then the rows. Only 32-bit
// TrueColor dumps are read; anything else gives nothing, with the reason in
// `why` when it is given.
std::optional<RgbPicture> read_xwd(const std::string& file, std::string* why = nullptr);

// The largest difference of one colour channel of two 0x00RRGGBB pixels.
int channel_diff(uint32_t a, uint32_t b);

}  // namespace navtest
