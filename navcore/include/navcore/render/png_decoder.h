#pragma once
// The one PNG decoder of the program: libpng over a memory buffer, with an
// error function so that damaged data is a failed decode and never the end
// of the process, a read callback that reports a short stream to libpng,
// 16-bit samples scaled to 8 bits, and sides capped before any pixel memory
// is taken. The engine's read_png and the application's image loader are
// both built on it; they differ only in how they report a failure.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace navcore {

// Larger images are refused before anything is allocated: markers,
// textures and icons are small.
constexpr uint32_t png_max_side = 4096;

struct Png_decode_result {
    enum Status {
        ok,
        damaged,                 // libpng refused the data; `message` says why
        unsupported_colour_type  // not RGB or RGB with alpha; `colour_type` says which
    };
    Status status = damaged;
    int colour_type = -1;
    uint32_t width = 0;
    uint32_t height = 0;
    char message[160] = {};
};

// Called once the header has been read and accepted: returns the first
// byte of width x height pixels of four bytes r, g, b, a, rows packed top
// row first. It may throw; the decoder then cleans up and rethrows.
using Png_pixel_allocator = std::function<uint8_t*(uint32_t width, uint32_t height)>;

// Decodes a truecolour PNG (RGB gets alpha 255). The pixels are only whole
// when the status is ok.
Png_decode_result decode_png_rgba(const uint8_t* data, size_t size, const Png_pixel_allocator& allocate);

}  // namespace navcore
