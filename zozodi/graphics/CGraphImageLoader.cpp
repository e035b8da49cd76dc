/*
 * Decodes PNG bytes or a raw RGBA record into a CGraphImage, and maps a PNG file read-only to
 * decode it in place. For PNG data the decoder sizes the image through a callback that allocates
 * it and returns the pixel pointer to fill. Any failure, out of memory included, ends in
 * allocate(0, 0), leaving the image empty. loadImageFile resolves the path, opens, stats and maps
 * the file, then hands the mapping to decodeImageData before unmapping it.
 */
#include "zozodi/graphics/CGraphImageLoader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

#include "navcore/render/png_decoder.h"
#include "platform/log.h"
#include "platform/regular_file.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/graphics/CGraphLayer.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

namespace {

void decodeRaw(CGraphImage& image, const CGraphBuffer& record) {
    // Empty, negative or oversized sides return before allocate, so the image is left untouched.
    if (!record.pixels || record.width <= 0 || record.height <= 0 || uint32_t(record.width) > kMaxImageSide ||
        uint32_t(record.height) > kMaxImageSide)
        return;
    image.allocate(record.width, record.height);
    const size_t rowBytes = size_t(record.width) * 4;
    // The stride is not used: rows are taken as packed.
    std::memcpy(image.getPixels(), record.pixels, rowBytes * size_t(record.height));
    image.endAccess();
}

}  // namespace

void decodeImageData(CGraphImage& image, const void* data, size_t size, int kind) {
    if (!data) return;
    try {
        if (kind == kImagePng) {
            const navcore::Png_decode_result result =
                navcore::decode_png_rgba(static_cast<const uint8_t*>(data), size, [&image](uint32_t width, uint32_t height) {
                    image.allocate(int32_t(width), int32_t(height));
                    return image.getPixels();
                });
            if (result.status == navcore::Png_decode_result::ok) {
                image.endAccess();
            } else {
                // Palette and grey images are not used by the program's
                // resources: they leave the image empty like damaged data.
                if (result.status == navcore::Png_decode_result::damaged)
                    platform::log_printf("CGraphImage::decode(): damaged PNG data (%s)", result.message);
                // Frees whatever the callback already allocated, so a half-decoded image is not
                // kept.
                image.allocate(0, 0);
            }
        } else if (kind == kImageRawRgba && size >= sizeof(CGraphBuffer)) {
            decodeRaw(image, *static_cast<const CGraphBuffer*>(data));
        }
    } catch (const std::bad_alloc&) {
        platform::log_printf("CGraphImage::decode(): out of memory");
        image.allocate(0, 0);
    }
}

void loadImageFile(CGraphImage& image, const CString& path, int kind) {
    if (kind != kImagePng) return;
    CPath absolute(path);
    absolute.makeAbsolute();
    if (!file_exists(absolute)) return;
    const std::string native = native_path(absolute);
    const int fd = platform::open_regular_file(native, O_RDONLY);
    if (fd < 0) return;
    struct stat st {};
    // Only regular, non-empty files are mapped; anything else leaves the image as it was.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const size_t size = size_t(st.st_size);
        void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (view != MAP_FAILED) {
            decodeImageData(image, view, size, kImagePng);
            ::munmap(view, size);
        }
    }
    ::close(fd);
}

}  // namespace zozodi
