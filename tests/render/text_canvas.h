#pragma once
// What the text tests draw on: an RGB565 render target (row 0 at the
// bottom) with the program folder pointed at the build tree's, where the
// fonts are installed.
#include <agg_rendering_buffer.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/support/surface_image.h"
#include "platform/paths.h"

namespace texttest {

struct Canvas {
    Canvas(int w, int h, uint16_t fill = 0)
        : width(w), height(h), pixels(size_t(w) * h, fill), buffer(reinterpret_cast<uint8_t*>(pixels.data()), w, h, w * 2) {}
    uint16_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    size_t count_not(uint16_t value) const {
        size_t n = 0;
        for (uint16_t p : pixels) n += p != value;
        return n;
    }
    graphtest::RgbaImage image() const {
        return graphtest::fromRenderTarget(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 2);
    }
    int width, height;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
};

// Points the program folder at the build tree's for the life of the object.
struct Program_folder {
    Program_folder() : kept(platform::app_directory()) { platform::set_app_directory(std::string(NAV_BINARY_DIR) + "/apps"); }
    ~Program_folder() { platform::set_app_directory(kept); }
    std::string kept;
};

}  // namespace texttest
