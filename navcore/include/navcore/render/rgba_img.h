#pragma once
// A 32-bit image in memory: pixels of four bytes r, g, b, a, row after row.
// The image value of the product properties, of point markers and of
// textures. Its pixel bytes are counted in image_bytes_in_use for as long as
// it holds them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "navcore/heap_allocator.h"
#include "navcore/shared_ptr.h"

namespace navcore {

struct Rgba_pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba_pixel&, const Rgba_pixel&) = default;
};

class Rgba_img {
public:
    // Sides above this are refused wherever an image is made from outside
    // data (files, properties), before anything is allocated.
    static constexpr int32_t max_side = 4096;

    Rgba_img() = default;  // empty: width and height 0, no pixels
    // width x height pixels, all zero. Negative sides count as 0.
    Rgba_img(int32_t width, int32_t height);
    Rgba_img(const Rgba_img& other);
    Rgba_img(Rgba_img&& other) noexcept;
    Rgba_img& operator=(const Rgba_img& other);
    Rgba_img& operator=(Rgba_img&& other) noexcept;
    ~Rgba_img();

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Fully transparent columns after each row when the image is read pixel
    // by pixel (the gap between repeats of a texture); not stored.
    int32_t interval() const { return interval_; }
    void set_interval(int32_t interval) { interval_ = interval; }
    bool empty() const { return width_ == 0 && height_ == 0; }

    // Replaces the pixels by width x height zero pixels (interval 0).
    void assign(int32_t width, int32_t height);
    // Lets the pixels go: width and height 0.
    void clear();

    // Writes `width` pixels (four bytes r, g, b, a each) into row `row_num`,
    // which must lie below the height.
    void set_row(const uint8_t* row, int32_t row_num);
    // The pixel at (x, y); x may reach into the interval columns, which
    // read as fully transparent black. Out of range fails a check.
    Rgba_pixel pixel(int32_t x, int32_t y) const;
    // Stores a pixel, with the same check (images with interval 0 only).
    void set_pixel(int32_t x, int32_t y, Rgba_pixel p);

    // Pixel bytes held (width x height x 4).
    size_t byte_count() const { return pixels_.size() * sizeof(Rgba_pixel); }
    Rgba_pixel* pixels() { return pixels_.data(); }
    const Rgba_pixel* pixels() const { return pixels_.data(); }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(pixels_.data()); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t interval_ = 0;
    std::vector<Rgba_pixel, Heap_allocator<Rgba_pixel>> pixels_;
};

// A new image turned a quarter turn: width H, height W + interval, the
// source pixel (x, y) at column H - 1 - y, row x; the interval columns
// become transparent rows. The source reference is let go.
Shared_ptr<Rgba_img> rotated_image(Shared_ptr<Rgba_img> source);
// Every pixel takes the colour's r, g and b and keeps its alpha.
void fill_color(Rgba_img& image, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Scales alpha by the opacity (0..255; 255 leaves it) and premultiplies.
void apply_opacity(Rgba_img& image, int32_t opacity);

}  // namespace navcore
