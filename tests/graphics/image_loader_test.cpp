/*
 * Tests the image decoding of CGraphContext_WinCE_GDI_AGG_565 using small PNGs built in memory
 * with libpng, plus raw RGBA buffers and files. encodePng writes a PNG of a chosen colour type,
 * bit depth and interlacing, and withWidth patches the header's width while keeping its checksum
 * valid. The Images fixture sets up a 64x32 context before each test. The tests expect RGB and
 * RGBA input to come out as 4-byte RGBA pixels. Every rejected input yields a non-null image with
 * zero size and no pixels, while a layer context yields no image at all.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/graphics/CGraphLayerContext_WinCE_GDI_AGG_565.h"

namespace {

using zozodi::CGraphImage;
using zozodi::CRefPtr;

// Encodes a small PNG: `samples` holds width * channels samples per row,
// each written with the given bit depth (8 or 16; 1 for packed grey).
std::vector<uint8_t> encodePng(int width, int height, int colourType, int bitDepth,
                               const std::vector<uint16_t>& samples, bool interlaced = false) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any write error. The structs are freed and an empty vector is
    // returned, and ADD_FAILURE records the failure without stopping the test.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "cannot encode the test image";
        return {};
    }
    // Each block libpng produces is appended to `out`, which is passed as the I/O pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Two palette entries, so palette samples must be 0 or 1.
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{255, 0, 0}, {0, 0, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_write_info(png, info);
    // Set after the header is written: each 1-bit sample is given as a whole byte and libpng packs
    // them, e.g. the 8 grey samples in one row.
    if (bitDepth < 8) png_set_packing(png);
    // The channel count comes from the sample count: a 2x1 RGB image with 6 samples gives 3.
    const int channels = int(samples.size()) / (width * height);
    const int bytesPerSample = bitDepth == 16 ? 2 : 1;
    std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(size_t(width) * channels * bytesPerSample));
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * channels; ++i) {
            const uint16_t v = samples[size_t(y) * width * channels + i];
            // 16-bit samples are stored high byte first, as PNG requires.
            if (bytesPerSample == 2) {
                rows[y][i * 2] = uint8_t(v >> 8);
                rows[y][i * 2 + 1] = uint8_t(v);
            } else {
                rows[y][i] = uint8_t(v);
            }
        }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The same PNG claiming another width, with a valid header checksum.
std::vector<uint8_t> withWidth(std::vector<uint8_t> png, uint32_t width) {
    // The width is the first field of IHDR, at bytes 16-19: an 8-byte signature, a 4-byte length
    // and the 4-byte type come before it.
    for (int i = 0; i < 4; ++i) png[16 + i] = uint8_t(width >> (24 - 8 * i));
    const uLong crc = crc32(0, png.data() + 12, 17);  // chunk type and data
    // The CRC follows the 13 data bytes, at offset 12 + 4 + 13 = 29.
    for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

class Images : public ::testing::Test {
protected:
    CRefPtr<zozodi::CGraphContext_WinCE_GDI_AGG_565> gc{new zozodi::CGraphContext_WinCE_GDI_AGG_565()};
    // init must succeed, or the test stops before any decoding.
    void SetUp() override { ASSERT_TRUE(gc->init(64, 32)); }

    CRefPtr<CGraphImage> decode(const std::vector<uint8_t>& bytes, int kind = zozodi::kImagePng) {
        return gc->decodeImage(bytes.data(), bytes.size(), kind);
    }
    // Assumes 4 bytes per pixel and rows of width*4 bytes, which the stride check of 8 for width 2
    // confirms.
    static std::vector<uint8_t> pixel(const CRefPtr<CGraphImage>& img, int x, int y) {
        const uint8_t* p = img->getPixels() + (size_t(y) * img->getWidth() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(Images, TruecolourImagesLoadWithTheirColours) {
    struct Case {
        const char* what;
        int colourType, bitDepth;
        std::vector<uint16_t> samples;  // 2 x 1 pixels
        std::vector<uint8_t> first, second;
        bool interlaced = false;
    };
    // The 16-bit cases expect each sample reduced to its high byte, e.g. 0xC8C8 gives 200 and
    // 0x0A0A gives 10. RGB input gets an alpha of 255.
    const std::vector<Case> cases = {
        {"RGB", PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 10, 20, 30}, {255, 0, 0, 255}, {10, 20, 30, 255}},
        {"RGBA keeps alpha", PNG_COLOR_TYPE_RGBA, 8, {200, 100, 50, 128, 1, 2, 3, 0}, {200, 100, 50, 128},
         {1, 2, 3, 0}},
        {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, {0xFFFF, 0, 0xC8C8, 0x0A0A, 0x1414, 0x1E1E}, {255, 0, 200, 255},
         {10, 20, 30, 255}},
        {"RGBA 16-bit", PNG_COLOR_TYPE_RGBA, 16, {0xC8C8, 0x6464, 0x3232, 0x8080, 0, 0, 0xFFFF, 0xFFFF},
         {200, 100, 50, 128}, {0, 0, 255, 255}},
        {"RGB interlaced", PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 10, 20, 30}, {255, 0, 0, 255}, {10, 20, 30, 255}, true},
    };
    for (const auto& c : cases) {
        const auto img = decode(encodePng(2, 1, c.colourType, c.bitDepth, c.samples, c.interlaced));
        ASSERT_EQ(img->getWidth(), 2) << c.what;
        ASSERT_EQ(img->getHeight(), 1) << c.what;
        EXPECT_EQ(img->getStride(), 8) << c.what;
        EXPECT_EQ(pixel(img, 0, 0), c.first) << c.what;
        EXPECT_EQ(pixel(img, 1, 0), c.second) << c.what;
    }
}

TEST_F(Images, LargerInterlacedImageKeepsEveryRow) {
    std::vector<uint16_t> samples;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x) samples.insert(samples.end(), {uint16_t(x * 20), uint16_t(y * 25), 7});
    const auto img = decode(encodePng(11, 9, PNG_COLOR_TYPE_RGB, 8, samples, true));
    ASSERT_EQ(img->getWidth(), 11);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(pixel(img, x, y), (std::vector<uint8_t>{uint8_t(x * 20), uint8_t(y * 25), 7, 255})) << x << "," << y;
}

TEST_F(Images, UnsupportedOrDamagedDataGivesAnEmptyImage) {
    const auto good = encodePng(4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<uint16_t>(48, 99));
    auto corrupt = good;
    corrupt[corrupt.size() / 2] ^= 0xFF;  // inside the image data: its checksum no longer matches
    auto badHeader = good;
    badHeader[16] = 0x7F;  // the header's checksum no longer matches
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Palette and grey colour types are expected to be rejected like damaged data. The 5000 and
    // 0x7F000000 widths belong to a 4x4 image whose header CRC is still valid, so only a size
    // check can refuse them.
    const std::vector<Case> cases = {
        {"palette", encodePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1})},
        {"grey", encodePng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 255})},
        {"grey 1-bit", encodePng(8, 1, PNG_COLOR_TYPE_GRAY, 1, {0, 1, 0, 1, 0, 1, 0, 1})},
        {"grey with alpha", encodePng(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0, 255, 255, 0})},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"corrupt data", corrupt},
        {"damaged header", badHeader},
        {"over the size cap", withWidth(good, 5000)},
        {"absurd width", withWidth(good, 0x7F000000)},
        {"not a PNG", std::vector<uint8_t>(100, 'x')},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        const auto img = decode(c.bytes);
        // Failure is reported as an empty image, not a null pointer.
        ASSERT_TRUE(img) << c.what;
        EXPECT_EQ(img->getWidth(), 0) << c.what;
        EXPECT_EQ(img->getHeight(), 0) << c.what;
        EXPECT_EQ(img->getPixels(), nullptr) << c.what;
    }
    // The PNG is valid, but kind 3 is not a known kind.
    EXPECT_EQ(decode(good, 3)->getWidth(), 0);  // unknown kind
    EXPECT_EQ(gc->decodeImage(nullptr, 10, zozodi::kImagePng)->getWidth(), 0);
}

TEST_F(Images, RawBufferRowsAreTakenAsPacked) {
    std::vector<uint8_t> pixels(3 * 2 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i);
    // The stride field is 100, yet the rows are read as width*4 = 12 bytes each, so the 24 source
    // bytes must match exactly.
    zozodi::CGraphBuffer record{3, 2, 100, pixels.data()};  // the stride is ignored
    const auto img = gc->decodeImage(&record, sizeof record, zozodi::kImageRawRgba);
    ASSERT_EQ(img->getWidth(), 3);
    ASSERT_EQ(img->getHeight(), 2);
    EXPECT_EQ(0, std::memcmp(img->getPixels(), pixels.data(), pixels.size()));
    // A zero width gives an empty image even when the pixel pointer is valid.
    zozodi::CGraphBuffer empty{0, 2, 0, pixels.data()};
    EXPECT_EQ(gc->decodeImage(&empty, sizeof empty, zozodi::kImageRawRgba)->getWidth(), 0);
}

TEST_F(Images, FilesLoadByAbsoluteOrProgramRelativePath) {
    navtest::TempDir dir;
    const auto bytes = encodePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    dir.write("res/icon.png", std::string(bytes.begin(), bytes.end()));
    dir.write("res/bad.png", "not a png");

    // An absolute path is used as given.
    EXPECT_EQ(gc->loadImage(zozodi::CString((dir.str() + "/res/icon.png").c_str()), zozodi::kImagePng)->getWidth(), 2);

    navtest::AppDirectoryGuard appDir;  // restores the program folder
    platform::set_app_directory(dir.str());
    // A relative path with backslashes is resolved against the program folder set just above.
    EXPECT_EQ(gc->loadImage("res\\icon.png", zozodi::kImagePng)->getWidth(), 2);
    EXPECT_EQ(gc->loadImage("res\\icon.png", zozodi::kImageRawRgba)->getWidth(), 0);  // files are PNG only
    EXPECT_EQ(gc->loadImage("res\\missing.png", zozodi::kImagePng)->getWidth(), 0);
    EXPECT_EQ(gc->loadImage("res\\bad.png", zozodi::kImagePng)->getWidth(), 0);
    EXPECT_EQ(gc->loadImage("res", zozodi::kImagePng)->getWidth(), 0);  // a folder
}

TEST_F(Images, OnlyTheWindowContextMakesImages) {
    std::vector<uint8_t> pixels(16 * 16 * 2);
    // The layer wraps 16x16 pixels at 2 bytes each, so the stride is 32.
    CRefPtr<zozodi::CGraphContext> layerContext(
        new zozodi::CGraphLayerContext_WinCE_GDI_AGG_565(pixels.data(), 16, 16, 32));
    const auto bytes = encodePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    // Unlike the window context, a layer context returns no image at all, not an empty one.
    EXPECT_FALSE(layerContext->decodeImage(bytes.data(), bytes.size(), zozodi::kImagePng));
    EXPECT_FALSE(layerContext->loadImage("icon.png", zozodi::kImagePng));
}

}  // namespace
