/*
 * Decodes an in-memory PNG with libpng into 8-bit RGBA pixels, held in a buffer from a
 * caller-supplied allocator. libpng reads through a cursor over the input. It reports errors by
 * longjmp back into decode, which then frees the libpng structures and marks the result damaged.
 * Only RGB and RGBA images are accepted. 16-bit samples are scaled down, RGB gets an opaque alpha
 * byte, and interlaced images are combined into full rows.
 */
#include "navcore/render/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace navcore {
namespace {

struct Png_input {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Everything the decoder changes after setjmp lives here, outside the
// function that calls setjmp, so that it is still sound after an error
// jumps back.
struct Png_state {
    Png_input input{};
    Png_decode_result result;
    std::vector<png_bytep> rows;
};

void read_data(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<Png_input*>(png_get_io_ptr(png));
    // Written as size minus pos so the test cannot overflow, since pos never passes size.
    if (length > in->size - in->pos) png_error(png, "read past the end of the data");
    std::memcpy(out, in->data + in->pos, length);
    in->pos += length;
}

void on_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<Png_state*>(png_get_error_ptr(png));
    // The text goes into the fixed result buffer, cut to fit; png_longjmp does not return.
    std::snprintf(state->result.message, sizeof state->result.message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Chunks libpng does not know are left to libpng.
int on_unknown_chunk(png_structp, png_unknown_chunkp) { return 0; }

void decode(Png_state& state, const Png_pixel_allocator& allocate) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    if (!png) {
        std::snprintf(state.result.message, sizeof state.result.message, "png_create_read_struct() failed");
        return;
    }
    png_infop info = png_create_info_struct(png);
    png_infop end_info = info ? png_create_info_struct(png) : nullptr;
    if (!info || !end_info) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::snprintf(state.result.message, sizeof state.result.message, "png_create_info_struct() failed");
        return;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &end_info);
        state.result.status = Png_decode_result::damaged;
        return;
    }
    png_set_read_fn(png, &state.input, read_data);
    png_set_read_user_chunk_fn(png, nullptr, on_unknown_chunk);
    // Images larger than this fail in png_read_info through on_error and end up marked damaged.
    png_set_user_limits(png, png_max_side, png_max_side);
    png_read_info(png, info);

    state.result.colour_type = png_get_color_type(png, info);
    if (state.result.colour_type != PNG_COLOR_TYPE_RGB && state.result.colour_type != PNG_COLOR_TYPE_RGB_ALPHA) {
        png_destroy_read_struct(&png, &info, &end_info);
        state.result.status = Png_decode_result::unsupported_colour_type;
        return;
    }
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
    png_set_packing(png);
    if (state.result.colour_type == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // After the transforms each pixel must be four bytes, so an image 100 pixels wide needs 400
    // bytes a row.
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");

    uint8_t* pixels = nullptr;
    // An exception from the allocator or from resize frees the libpng structures and is passed on
    // to the caller.
    try {
        pixels = allocate(width, height);
        state.rows.resize(height);
    } catch (...) {
        png_destroy_read_struct(&png, &info, &end_info);
        throw;
    }
    // Rows run top to bottom at a stride of width*4 in the allocator's buffer.
    for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = pixels + size_t(y) * width * 4;
    png_read_image(png, state.rows.data());
    png_read_end(png, end_info);
    png_destroy_read_struct(&png, &info, &end_info);
    state.result.width = width;
    state.result.height = height;
    state.result.status = Png_decode_result::ok;
}

}  // namespace

Png_decode_result decode_png_rgba(const uint8_t* data, size_t size, const Png_pixel_allocator& allocate) {
    Png_state state;
    state.input = {data, data ? size : 0, 0};
    // Without data nothing is decoded and only the message is set.
    if (!data) {
        std::snprintf(state.result.message, sizeof state.result.message, "no data");
        return state.result;
    }
    decode(state, allocate);
    return state.result;
}

}  // namespace navcore
