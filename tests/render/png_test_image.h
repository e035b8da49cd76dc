#pragma once
// PNG files written by the tests: small images of any colour type and bit
// depth, and ways to damage them.
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace navtest {

// `samples` holds width * channels samples per row, each written with the
// given bit depth (8 or 16). An empty result when libpng refuses.
inline std::vector<uint8_t> encode_png(int width, int height, int colour_type, int bit_depth,
                                       const std::vector<uint16_t>& samples) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_bytep> pointers;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bit_depth, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{255, 0, 0}, {0, 0, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_write_info(png, info);
    const int channels = int(samples.size()) / (width * height);
    const int bytes_per_sample = bit_depth == 16 ? 2 : 1;
    rows.assign(size_t(height), std::vector<uint8_t>(size_t(width) * channels * bytes_per_sample));
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * channels; ++i) {
            const uint16_t v = samples[size_t(y) * width * channels + i];
            if (bytes_per_sample == 2) {
                rows[y][i * 2] = uint8_t(v >> 8);
                rows[y][i * 2 + 1] = uint8_t(v);
            } else {
                rows[y][i] = uint8_t(v);
            }
        }
    for (auto& r : rows) pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGBA PNG of one colour.
inline std::vector<uint8_t> solid_rgba_png(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint16_t> samples;
    for (int i = 0; i < width * height; ++i) samples.insert(samples.end(), {r, g, b, a});
    return encode_png(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, samples);
}

// The same PNG announcing other sides, with a valid header checksum.
inline std::vector<uint8_t> with_sides(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    for (int i = 0; i < 4; ++i) png[16 + i] = uint8_t(width >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) png[20 + i] = uint8_t(height >> (24 - 8 * i));
    const uLong crc = crc32(0, png.data() + 12, 17);  // chunk type and data
    for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace navtest
