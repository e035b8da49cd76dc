#include "zozodi/graphics/CGraphImageLoader.h"

#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "platform/log.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/graphics/CGraphLayer.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

namespace {

struct PngInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Everything the decoder changes after setjmp lives here, outside the
// function that calls setjmp, so that it is still sound after an error jumps back.
struct PngState {
    PngInput input{};
    std::vector<png_bytep> rows;
    char message[160] = {};
};

void readData(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (length > in->size - in->pos) png_error(png, "read past the end of the data");
    std::memcpy(out, in->data + in->pos, length);
    in->pos += length;
}

void onError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Decodes into `image`; false on any libpng error (the image may then hold
// pixels the caller must drop).
bool decodePng(CGraphImage& image, PngState& state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = info ? png_create_info_struct(png) : nullptr;
    if (!info || !endInfo) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &endInfo);
        return false;
    }
    png_set_read_fn(png, &state.input, readData);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    const int colourType = png_get_color_type(png, info);
    if (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
        // Palette and grey images are not used by the program's resources.
        png_destroy_read_struct(&png, &info, &endInfo);
        return true;
    }
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");

    try {
        image.allocate(int32_t(width), int32_t(height));
        state.rows.resize(height);
    } catch (const std::bad_alloc&) {
        png_destroy_read_struct(&png, &info, &endInfo);
        throw;
    }
    for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = image.getPixels() + size_t(y) * width * 4;
    png_read_image(png, state.rows.data());
    png_read_end(png, endInfo);
    png_destroy_read_struct(&png, &info, &endInfo);
    image.endAccess();
    return true;
}

void decodeRaw(CGraphImage& image, const CGraphBuffer& record) {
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
            PngState state;
            state.input = {static_cast<const uint8_t*>(data), size, 0};
            if (!decodePng(image, state)) {
                platform::log_printf("CGraphImage::decode(): damaged PNG data (%s)", state.message);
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
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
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
