// Arbitrary bytes as a PNG file: the decoder never ends the process or
// reads outside the data, and what it gives is empty or whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
    return 0;
}
