/*
 * Turns test drawing surfaces, either RGB565 or 32-bit with any row stride and in the
 * render-target case stored bottom-up, into packed 8-bit RGBA images, and reads and writes those
 * images as PNG through libpng's simplified API. matchesReference drives the comparison. It first
 * writes the drawing to the out folder, then either rewrites the reference (when
 * NAV_UPDATE_REFERENCE starts with '1') or reads it back. Otherwise it checks that both images
 * have the same size, counts the differing pixels with countDiffering and, when too many differ,
 * writes a difference image. outputPath and diffPath share one out folder built from
 * NAV_BINARY_DIR and NAV_REFERENCE_FOLDER.
 */
#include "graphics/support/surface_image.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The test folder whose drawings these are: each test program that uses the
// helpers keeps its references under its own folder.
#ifndef NAV_REFERENCE_FOLDER
#define NAV_REFERENCE_FOLDER "graphics"
#endif

namespace graphtest {

namespace fs = std::filesystem;

// Red sits in the top 5 bits, green in the middle 6 and blue in the low 5; each row starts stride
// bytes after the previous one, so any row padding is skipped.
RgbaImage from565(const uint8_t* pixels, int width, int height, int stride) {
    RgbaImage out{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(pixels + size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const unsigned p = row[x];
            const unsigned r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
            uint8_t* o = &out.rgba[(size_t(y) * width + x) * 4];
            // The top bits are repeated into the low bits so that the full range reaches 255: red
            // 31 gives 248|7 = 255, green 63 gives 252|3 = 255, and 0 stays 0.
            o[0] = uint8_t((r << 3) | (r >> 2));
            o[1] = uint8_t((g << 2) | (g >> 4));
            o[2] = uint8_t((b << 3) | (b >> 2));
            o[3] = 255;
        }
    }
    return out;
}

// Copies width*4 bytes per row and drops the padding between rows, keeping the source's channel
// order.
RgbaImage fromRgba(const uint8_t* pixels, int width, int height, int stride) {
    RgbaImage out{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        std::memcpy(&out.rgba[size_t(y) * width * 4], pixels + size_t(y) * stride, size_t(width) * 4);
    return out;
}

// A folder creation error is ignored here; it surfaces as png_image_write_to_file returning 0. Row
// stride 0 lets libpng take the packed width*4 rows that RgbaImage keeps.
bool writePng(const fs::path& file, const RgbaImage& image) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, file.c_str(), 0, image.rgba.data(), 0, nullptr) != 0;
}

// Setting the format after begin_read makes libpng convert any stored format to 8-bit RGBA, so
// PNG_IMAGE_SIZE is width*height*4. The libpng state is freed by hand only when finish_read fails.
std::optional<RgbaImage> readPng(const fs::path& file) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) return std::nullopt;
    png.format = PNG_FORMAT_RGBA;
    RgbaImage out{int(png.width), int(png.height), std::vector<uint8_t>(PNG_IMAGE_SIZE(png))};
    if (!png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return out;
}

// Converts in source order and then copies the rows in reverse into the copy: with height 3,
// output rows 0, 1 and 2 come from converted rows 2, 1 and 0.
RgbaImage fromRenderTarget(const uint8_t* pixels, int width, int height, int stride) {
    RgbaImage upward = from565(pixels, width, height, stride);
    RgbaImage out = upward;
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(&upward.rgba[size_t(height - 1 - y) * row], row, &out.rgba[size_t(y) * row]);
    return out;
}

fs::path diffPath(const std::string& name) {
    return fs::path(NAV_BINARY_DIR) / "tests" / NAV_REFERENCE_FOLDER / "out" / (name + ".diff.png");
}

namespace {

// Any channel beyond the tolerance, alpha included as in countDiffering, turns the pixel pure red.
// Other pixels fade to 128 + v/4, so 0 becomes 128 and 255 becomes 191. Alpha is forced to 255,
// and a failed write is ignored.
void writeDifference(const std::string& name, const RgbaImage& expected, const RgbaImage& image, int tolerance) {
    RgbaImage diff = image;
    for (size_t i = 0; i + 3 < diff.rgba.size() && i + 3 < expected.rgba.size(); i += 4) {
        bool differs = false;
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(expected.rgba[i + c]) - int(image.rgba[i + c])) > tolerance) differs = true;
        if (differs) {
            diff.rgba[i] = 255;
            diff.rgba[i + 1] = diff.rgba[i + 2] = 0;
        } else {
            for (int c = 0; c < 3; ++c) diff.rgba[i + c] = uint8_t(128 + image.rgba[i + c] / 4);
        }
        diff.rgba[i + 3] = 255;
    }
    writePng(diffPath(name), diff);
}

}  // namespace

fs::path outputPath(const std::string& name) {
    return fs::path(NAV_BINARY_DIR) / "tests" / NAV_REFERENCE_FOLDER / "out" / (name + ".png");
}

// The break counts each pixel at most once. Only the whole pixels common to both buffers are
// compared.
size_t countDiffering(const RgbaImage& a, const RgbaImage& b, int tolerance) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        for (int c = 0; c < 4; ++c) {
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
                ++n;
                break;
            }
        }
    }
    return n;
}

::testing::AssertionResult matchesReference(const std::string& name, const RgbaImage& image, int tolerance,
                                            double maxDifferingFraction) {
    // Written first, so the drawing is on disk whether the check passes, fails or finds no
    // reference.
    const fs::path out = outputPath(name);
    if (!writePng(out, image)) return ::testing::AssertionFailure() << "cannot write " << out;
    const fs::path ref = fs::path(NAV_SOURCE_DIR) / "tests" / NAV_REFERENCE_FOLDER / "reference" / (name + ".png");
    if (const char* update = std::getenv("NAV_UPDATE_REFERENCE"); update && *update == '1') {
        if (!writePng(ref, image)) return ::testing::AssertionFailure() << "cannot write " << ref;
        return ::testing::AssertionSuccess() << "reference rewritten";
    }
    const auto expected = readPng(ref);
    if (!expected)
        return ::testing::AssertionFailure() << "no reference " << ref << " (drawing in " << out
                                             << "; NAV_UPDATE_REFERENCE=1 writes it)";
    if (expected->width != image.width || expected->height != image.height)
        return ::testing::AssertionFailure() << "size " << image.width << "x" << image.height << " differs from "
                                             << expected->width << "x" << expected->height;
    const size_t differing = countDiffering(*expected, image, tolerance);
    // Truncated: with the default 0.002 on 480x272, 261.12 becomes 261 allowed pixels, and exactly
    // 261 still passes.
    const size_t allowed = size_t(maxDifferingFraction * double(image.width) * image.height);
    if (differing > allowed) {
        writeDifference(name, *expected, image, tolerance);
        return ::testing::AssertionFailure() << differing << " pixels differ from " << ref << " (allowed " << allowed
                                             << "); drawing in " << out << ", difference in " << diffPath(name);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace graphtest
