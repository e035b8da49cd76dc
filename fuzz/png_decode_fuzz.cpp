// Arbitrary bytes as a PNG file, through the application's loader and the
// engine's read_png: neither ends the process or reads outside the data,
// the loader gives an empty or a whole image, and read_png a whole image or
// E_libpng_error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "navcore/errors.h"
#include "navcore/render/png_reader.h"
#include "zozodi/graphics/CGraphImage.h"
#include "zozodi/graphics/CGraphImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zozodi::CGraphImage image;
    zozodi::decodeImageData(image, data, size, 1);
    const bool empty = image.getWidth() == 0 && image.getHeight() == 0 && image.getPixels() == nullptr;
    const bool whole = image.getWidth() > 0 && image.getHeight() > 0 && image.getPixels() != nullptr;
    if (!empty && !whole) std::abort();
    if (whole) {
        // Touch the last pixel: the buffer must be as large as the size says.
        volatile uint8_t last = image.getPixels()[size_t(image.getWidth()) * image.getHeight() * 4 - 1];
        (void)last;
    }
    try {
        navcore::Png_input_state input(data, size);
        navcore::Shared_ptr<navcore::Rgba_img> decoded = navcore::read_png(input);
        if (decoded->width() <= 0 || decoded->height() <= 0) std::abort();
        volatile uint8_t last = decoded->bytes()[decoded->byte_count() - 1];
        (void)last;
    } catch (const navcore::E_libpng_error&) {
    }
    return 0;
}
