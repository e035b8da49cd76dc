#pragma once
// PNG files (markers, textures) into RGBA images.
#include <cstddef>
#include <cstdint>

#include "navcore/render/rgba_img.h"
#include "navcore/shared_ptr.h"

namespace navcore {

// A PNG held in memory by the caller; the read position starts at `data`.
struct Png_input_state {
    Png_input_state(const uint8_t* bytes, size_t size) : data(bytes), gptr(bytes), length(size) {}
    const uint8_t* data;
    const uint8_t* gptr;  // read position
    size_t length;
};

// Decodes a truecolour PNG (RGB gets alpha 255; 16-bit samples are scaled
// to 8 bits). Throws E_libpng_error for damaged or truncated data, a side
// above Rgba_img::max_side, and "unsupported color type %x" for palette and
// grey images. A decoded image moves the read position to the end.
Shared_ptr<Rgba_img> read_png(Png_input_state& input);

}  // namespace navcore
