#pragma once
// Test helpers: turn any drawing surface into 8-bit RGBA, write it as PNG so
// that a reviewer can look at what a test drew, and compare it with a
// reference image kept in the source tree.
//
// Images the tests draw go to <build>/tests/<folder>/out/. References live
// in tests/<folder>/reference/ (<folder> is "graphics" unless the test
// program defines NAV_REFERENCE_FOLDER); run the tests with NAV_UPDATE_REFERENCE=1 to
// (re)write them from the current drawing, then look at them before
// committing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace graphtest {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // packed rows, 4 bytes per pixel

    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// RGB565 pixels widened to 8 bits per channel (alpha 255).
RgbaImage from565(const uint8_t* pixels, int width, int height, int stride);
RgbaImage fromRgba(const uint8_t* pixels, int width, int height, int stride);
// An RGB565 render target whose rows count upward (row 0 at the bottom),
// turned so that the top row comes first.
RgbaImage fromRenderTarget(const uint8_t* pixels, int width, int height, int stride);

bool writePng(const std::filesystem::path& file, const RgbaImage& image);
std::optional<RgbaImage> readPng(const std::filesystem::path& file);

// Where a test's drawing of that name goes.
std::filesystem::path outputPath(const std::string& name);

// Where the difference image of a failed comparison goes: beside the
// drawing, "<name>.diff.png" (differing pixels red over a faded drawing).
std::filesystem::path diffPath(const std::string& name);

// Writes the drawing to the output folder and compares it with the
// reference of the same name: a pixel differs when a channel is off by more
// than `tolerance`; at most `maxDifferingFraction` of the pixels may differ.
// A failed comparison also writes the difference image.
::testing::AssertionResult matchesReference(const std::string& name, const RgbaImage& image, int tolerance = 24,
                                            double maxDifferingFraction = 0.002);

// Counts pixels whose channels are off by more than `tolerance`.
size_t countDiffering(const RgbaImage& a, const RgbaImage& b, int tolerance);

}  // namespace graphtest
