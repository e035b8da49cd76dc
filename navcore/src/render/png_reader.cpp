/*
 * Decodes a PNG from the unread part of an input buffer into a new RGBA image. The image is sized
 * from the decoder's callback, and decoder failures become library errors.
 */
#include "navcore/render/png_reader.h"

#include <cstdio>

#include "navcore/errors.h"
#include "navcore/render/png_decoder.h"

namespace navcore {

Shared_ptr<Rgba_img> read_png(Png_input_state& input) {
    static_assert(png_max_side == static_cast<uint32_t>(Rgba_img::max_side));
    Shared_ptr<Rgba_img> image(new Rgba_img);
    // If the read pointer lies outside the buffer, the decoder gets zero bytes rather than a
    // wrapped-around length.
    const size_t remaining = input.gptr >= input.data && input.gptr <= input.data + input.length
                                 ? static_cast<size_t>(input.data + input.length - input.gptr)
                                 : 0;
    const Png_decode_result result =
        decode_png_rgba(input.gptr, remaining, [&image](uint32_t width, uint32_t height) {
            image->assign(static_cast<int32_t>(width), static_cast<int32_t>(height));
            return image->bytes();
        });
    switch (result.status) {
    case Png_decode_result::ok:
        // Success marks the whole buffer as consumed, even if the PNG ended before the buffer did.
        input.gptr = input.data + input.length;
        return image;
    case Png_decode_result::unsupported_colour_type: {
        char text[48];
        std::snprintf(text, sizeof text, "unsupported color type %x", static_cast<unsigned>(result.colour_type));
        throw E_libpng_error(text);
    }
    case Png_decode_result::damaged:
        break;
    }
    throw E_libpng_error(result.message);
}

}  // namespace navcore
