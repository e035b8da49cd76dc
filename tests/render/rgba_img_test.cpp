// RGBA images and the PNG reader: what markers and textures are made of.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "navcore/errors.h"
#include "navcore/render/image_bytes.h"
#include "navcore/render/png_reader.h"
#include "navcore/render/rgba_img.h"
#include "render/png_test_image.h"

namespace navcore {
namespace {

// Decodes an in-memory PNG by passing the vector's data pointer and size to read_png through a
// Png_input_state; any decoding failure reaches the caller as an exception.
Shared_ptr<Rgba_img> decode(const std::vector<uint8_t>& bytes) {
    Png_input_state input(bytes.data(), bytes.size());
    return read_png(input);
}

// The text of the E_libpng_error that decoding throws, or "" when it
// decodes.
std::string decode_error(const std::vector<uint8_t>& bytes) {
    // Only E_libpng_error is caught, so any other exception escapes and fails the calling test
    // instead of being read as a decoding error.
    try {
        decode(bytes);
    } catch (const E_libpng_error& e) {
        return e.what();
    }
    // An empty result marks a successful decode, so callers test the text with find or empty().
    return "";
}

// 8-bit RGB gains an opaque alpha of 255, RGBA keeps its four samples per pixel, and a freshly
// decoded image has interval 0.
TEST(PngReader, DecodesTruecolourImagesAndScalesSixteenBitSamples) {
    Shared_ptr<Rgba_img> rgb = decode(navtest::encode_png(1, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30}));
    ASSERT_EQ(rgb->width(), 1);
    ASSERT_EQ(rgb->height(), 1);
    EXPECT_EQ(rgb->pixel(0, 0), (Rgba_pixel{10, 20, 30, 255}));
    EXPECT_EQ(rgb->interval(), 0);

    Shared_ptr<Rgba_img> rgba =
        decode(navtest::encode_png(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4, 250, 251, 252, 0}));
    EXPECT_EQ(rgba->pixel(0, 0), (Rgba_pixel{1, 2, 3, 4}));
    EXPECT_EQ(rgba->pixel(1, 0), (Rgba_pixel{250, 251, 252, 0}));

    // 16-bit samples become their high byte (rounded), not two bytes each.
    Shared_ptr<Rgba_img> deep = decode(
        navtest::encode_png(1, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x1000, 0x2000, 0xFFFF, 0x8080, 0, 0x0101, 0xFEFE, 0xFFFF}));
    ASSERT_EQ(deep->width(), 1);
    ASSERT_EQ(deep->height(), 2);
    // In the second row, 0, 0x0101 and 0xFEFE are repeated byte pairs, so they map to 0, 1 and
    // 0xFE however the scaling rounds, and 0xFFFF stays fully opaque.
    EXPECT_EQ(deep->pixel(0, 0), (Rgba_pixel{0x10, 0x20, 0xFF, 0x80}));
    EXPECT_EQ(deep->pixel(0, 1), (Rgba_pixel{0, 1, 0xFE, 0xFF}));
}

// Each refused colour type must name its standard PNG code (3, 0 or 4) in the message; the check
// is a substring match, so extra context around it is allowed.
TEST(PngReader, RefusesOtherColourTypesWithTheirNumber) {
    struct Case {
        int colour_type;
        std::vector<uint16_t> samples;
        const char* text;
    } cases[] = {
        {PNG_COLOR_TYPE_PALETTE, {1}, "unsupported color type 3"},
        {PNG_COLOR_TYPE_GRAY, {7}, "unsupported color type 0"},
        {PNG_COLOR_TYPE_GRAY_ALPHA, {7, 9}, "unsupported color type 4"},
    };
    // The sample lists follow the colour type on a 1 x 1 image at 8 bits: one palette index or
    // grey value, or two samples for grey plus alpha.
    for (const Case& c : cases) {
        const std::string error = decode_error(navtest::encode_png(1, 1, c.colour_type, 8, c.samples));
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
}

// Each of the five bad inputs must throw E_libpng_error with "libpng-error" in its text; a reader
// that ended the process would stop the whole test binary.
TEST(PngReader, DamagedDataIsAnErrorAndNeverEndsTheProcess) {
    const std::vector<uint8_t> good = navtest::solid_rgba_png(8, 8, 10, 20, 30, 255);
    ASSERT_FALSE(good.empty());
    // Keeps only the first half of the bytes, so the stream ends before the reader has everything
    // it needs.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> bad_crc = good;
    bad_crc[29] ^= 0xFF;  // the header chunk's checksum
    std::vector<uint8_t> bad_signature = good;
    // Byte 1 lies inside the eight-byte PNG signature, so the file no longer starts with it.
    bad_signature[1] = 'X';
    // The claimed size is 70000 x 70000 = 4.9 billion pixels, about 19.6 GB at four bytes per RGBA
    // pixel.
    const std::vector<uint8_t> huge = navtest::with_sides(good, 70000, 70000);
    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
    } cases[] = {{"truncated", &truncated},
                 {"bad crc", &bad_crc},
                 {"bad signature", &bad_signature},
                 {"70000 x 70000", &huge},
                 {"empty", nullptr}};
    for (const Case& c : cases) {
        // The empty case carries a null pointer, so it reads this local empty vector and decoding
        // gets a zero-length input.
        const std::vector<uint8_t> none;
        const std::string error = decode_error(c.bytes ? *c.bytes : none);
        EXPECT_NE(error.find("libpng-error"), std::string::npos) << c.what << ": " << error;
    }
    // The whole image is still read after all that.
    EXPECT_EQ(decode(good)->pixel(7, 7), (Rgba_pixel{10, 20, 30, 255}));
}

// image_bytes_in_use is read before and after the failing decode. Equal values mean that no pixel
// storage stayed counted.
TEST(PngReader, RefusesAHugeHeaderBeforeAllocating) {
    const std::vector<uint8_t> huge = navtest::with_sides(navtest::solid_rgba_png(4, 4, 0, 0, 0, 255), 70000, 70000);
    const int64_t before = image_bytes_in_use();
    EXPECT_FALSE(decode_error(huge).empty());
    EXPECT_EQ(image_bytes_in_use(), before);
}

// The channels encode position: red is x, green is y, blue is 10 * y + x, alpha 255. For example,
// pixel (2, 1) is {2, 1, 12, 255}.
Rgba_img numbered(int32_t w, int32_t h) {
    Rgba_img image(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            image.set_pixel(x, y, Rgba_pixel{uint8_t(x), uint8_t(y), uint8_t(10 * y + x), 255});
    return image;
}

// Returns true only when f throws E_assertion_failed; other exceptions propagate, and a normal
// return gives false.
bool fails_check(const std::function<void()>& f) {
    try {
        f();
    } catch (const E_assertion_failed&) {
        return true;
    }
    return false;
}

// With 3 columns and interval 2, x = 3 and x = 4 read back as all-zero pixels. x = 5, which is
// width plus interval, a negative x and y = 2 fail the index check.
TEST(RgbaImg, IntervalColumnsReadTransparentAndIndicesAreChecked) {
    Rgba_img image = numbered(3, 2);
    image.set_interval(2);
    EXPECT_EQ(image.pixel(2, 1), (Rgba_pixel{2, 1, 12, 255}));
    EXPECT_EQ(image.pixel(3, 0), (Rgba_pixel{}));
    EXPECT_EQ(image.pixel(4, 1), (Rgba_pixel{}));
    EXPECT_TRUE(fails_check([&] { image.pixel(5, 0); }));
    EXPECT_TRUE(fails_check([&] { image.pixel(-1, 0); }));
    EXPECT_TRUE(fails_check([&] { image.pixel(0, 2); }));

    // Twelve bytes are three RGBA pixels, one full row of the 3-wide image.
    const uint8_t row[12] = {9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7};
    image.set_row(row, 1);
    EXPECT_EQ(image.pixel(1, 1), (Rgba_pixel{8, 8, 8, 8}));
    // Row 0 still holds its numbered value, so set_row changed only row 1.
    EXPECT_EQ(image.pixel(0, 0), (Rgba_pixel{0, 0, 0, 255}));
    try {
        image.set_row(row, 2);
        ADD_FAILURE() << "set_row at the height was taken";
    } catch (const E_assertion_failed& e) {
        // The check message carries the failed condition's text, which is matched here as a
        // substring.
        EXPECT_NE(std::string(e.what()).find("row_num < m_height"), std::string::npos);
    }
}

// A 3 x 2 image turns into 2 x 3, and pixel (x, y) moves to (1 - y, x). For example, source (0, 0)
// ends at (1, 0).
TEST(RgbaImg, QuarterTurnMovesEveryPixelAndTurnsTheIntervalIntoRows) {
    Shared_ptr<Rgba_img> source(new Rgba_img(numbered(3, 2)));
    Shared_ptr<Rgba_img> turned = rotated_image(source);
    ASSERT_EQ(turned->width(), 2);
    ASSERT_EQ(turned->height(), 3);
    for (int32_t x = 0; x < 3; ++x)
        for (int32_t y = 0; y < 2; ++y) EXPECT_EQ(turned->pixel(2 - 1 - y, x), source->pixel(x, y)) << x << "," << y;
    EXPECT_EQ(turned->pixel(1, 0), (Rgba_pixel{0, 0, 0, 255}));

    // A 2-wide image with interval 1 turns into a 1 x 3 image with interval 0, and its third row
    // reads as all zeros.
    Shared_ptr<Rgba_img> gapped(new Rgba_img(numbered(2, 1)));
    gapped->set_interval(1);
    Shared_ptr<Rgba_img> turned_gap = rotated_image(gapped);
    ASSERT_EQ(turned_gap->width(), 1);
    ASSERT_EQ(turned_gap->height(), 3);
    EXPECT_EQ(turned_gap->interval(), 0);
    EXPECT_EQ(turned_gap->pixel(0, 2), (Rgba_pixel{}));
}

// With opacity 255 and alpha 128, red becomes 200 * 128 >> 8 = 100, so colour is multiplied by
// alpha. Opacity 200 on alpha 255 gives alpha 200 and red 156. Opacity 0 clears the pixel.
TEST(RgbaImg, OpacityScalesAlphaAndPremultiplies) {
    struct Case {
        int32_t opacity;
        Rgba_pixel in, out;
    } cases[] = {
        {255, {200, 100, 50, 255}, {200, 100, 50, 255}},
        {255, {200, 100, 50, 128}, {100, 50, 25, 128}},
        {255, {200, 100, 50, 0}, {0, 0, 0, 0}},
        {200, {200, 100, 50, 255}, {200 * 200 >> 8, 100 * 200 >> 8, 50 * 200 >> 8, 200}},
        {0, {200, 100, 50, 255}, {0, 0, 0, 0}},
        {900, {200, 100, 50, 128}, {100, 50, 25, 128}},  // out of range: as 255
    };
    // A fresh 1 x 1 image for each case keeps one case's result out of the next.
    for (const Case& c : cases) {
        Rgba_img image(1, 1);
        image.set_pixel(0, 0, c.in);
        apply_opacity(image, c.opacity);
        EXPECT_EQ(image.pixel(0, 0), c.out) << c.opacity << " " << int(c.in.a);
    }
}

// fill_color sets red, green and blue on every pixel and leaves each alpha as it was. Its fourth
// argument, 10, shows in neither checked pixel.
TEST(RgbaImg, FillColourKeepsAlpha) {
    Rgba_img image = numbered(2, 2);
    image.set_pixel(1, 1, Rgba_pixel{1, 2, 3, 40});
    fill_color(image, 7, 8, 9, 10);
    EXPECT_EQ(image.pixel(0, 0), (Rgba_pixel{7, 8, 9, 255}));
    EXPECT_EQ(image.pixel(1, 1), (Rgba_pixel{7, 8, 9, 40}));
}

}  // namespace
}  // namespace navcore
