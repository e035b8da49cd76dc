/*
 * Keeps a width-by-height grid of Rgba_pixel values in row order, plus a count of interval columns
 * that read back as default pixels but are not stored. Every constructor, assignment, assign,
 * clear and the destructor adds or subtracts byte_count() through add_image_bytes, so a shared
 * tally always rises and falls in matching pairs. Free functions turn an image a quarter turn, set
 * its colour channels, and scale its alpha by an opacity while premultiplying the colours.
 */
#include "navcore/render/rgba_img.h"

#include <cstring>
#include <utility>

#include "navcore/assert.h"

#include "navcore/render/image_bytes.h"

namespace navcore {

// assign adds this image's bytes to the tally once the pixels are allocated.
Rgba_img::Rgba_img(int32_t width, int32_t height) { assign(width, height); }

Rgba_img::Rgba_img(const Rgba_img& other)
    : width_(other.width_), height_(other.height_), interval_(other.interval_), pixels_(other.pixels_) {
    // The copy adds its own bytes, and the source's count stays as it was, so two images now hold
    // two counts.
    add_image_bytes(static_cast<int64_t>(byte_count()));
}

// A move takes the pixels without touching the tally and leaves the source 0×0 with no interval.
Rgba_img::Rgba_img(Rgba_img&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      interval_(std::exchange(other.interval_, 0)),
      pixels_(std::move(other.pixels_)) {
    other.pixels_.clear();  // the bytes moved with their count
}

Rgba_img& Rgba_img::operator=(const Rgba_img& other) {
    if (this != &other) {
        // The copy adds the new bytes, the move assignment subtracts this image's old bytes, and
        // the emptied copy subtracts nothing when it is destroyed, so the net change is other's
        // bytes minus the old ones.
        Rgba_img copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Rgba_img& Rgba_img::operator=(Rgba_img&& other) noexcept {
    if (this != &other) {
        // This subtraction must come before the fields are overwritten, because byte_count() reads
        // the current state.
        add_image_bytes(-static_cast<int64_t>(byte_count()));
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        interval_ = std::exchange(other.interval_, 0);
        pixels_ = std::move(other.pixels_);
        other.pixels_.clear();
    }
    return *this;
}

Rgba_img::~Rgba_img() { add_image_bytes(-static_cast<int64_t>(byte_count())); }

void Rgba_img::assign(int32_t width, int32_t height) {
    // clear() subtracts the old bytes first and resets the interval to 0.
    clear();
    // Negative sizes become 0, so assign(-3, 5) gives a 0×5 image with no pixels.
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Rgba_pixel{});
    width_ = width;
    height_ = height;
    add_image_bytes(static_cast<int64_t>(byte_count()));
}

void Rgba_img::clear() {
    add_image_bytes(-static_cast<int64_t>(byte_count()));
    // Swapping with an empty vector also frees the capacity, which clear() on the vector would
    // keep.
    decltype(pixels_)().swap(pixels_);
    width_ = 0;
    height_ = 0;
    interval_ = 0;
}

}  // namespace navcore

namespace navcore {

// Copies exactly width_ pixels. row must hold width_ * sizeof(Rgba_pixel) bytes, and only row_num
// is checked.
void Rgba_img::set_row(const uint8_t* row, int32_t row_num) {
    const int32_t m_height = height_;
    NAVCORE_ASSERT(row_num < m_height);
    NAVCORE_ASSERT(row_num >= 0);
    std::memcpy(pixels_.data() + static_cast<size_t>(row_num) * static_cast<size_t>(width_), row,
                static_cast<size_t>(width_) * sizeof(Rgba_pixel));
}

// x may run into the interval columns. With width 10 and interval 2, x = 11 passes the assert and
// returns a default pixel.
Rgba_pixel Rgba_img::pixel(int32_t x, int32_t y) const {
    const int32_t m_width = width_, m_height = height_, m_interval = interval_;
    NAVCORE_ASSERT(x >= 0 && x < (int)(m_width + m_interval) && y >=0 && y < (int)m_height);
    if (x >= m_width) return Rgba_pixel{};
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

void Rgba_img::set_pixel(int32_t x, int32_t y, Rgba_pixel p) {
    const int32_t m_width = width_, m_height = height_, m_interval = interval_;
    NAVCORE_ASSERT(x >= 0 && x < (int)(m_width + m_interval) && y >=0 && y < (int)m_height);
    // Interval columns are not stored: writing there would reach into the
    // next row.
    NAVCORE_ASSERT(x < m_width);
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] = p;
}

// Source pixel (x, y) goes to (h-1-y, x) in an h-wide, span-high result. Interval columns become
// stored rows of default pixels, and the result has no interval. With w 3, interval 1 and h 2, the
// result is 2×4, and (0,0) lands at (1,0).
Shared_ptr<Rgba_img> rotated_image(Shared_ptr<Rgba_img> source) {
    const Rgba_img& src = *source;
    const int32_t w = src.width(), h = src.height(), span = w + src.interval();
    Shared_ptr<Rgba_img> turned(new Rgba_img(h, span));
    for (int32_t x = 0; x < span; ++x)
        for (int32_t y = 0; y < h; ++y) turned->set_pixel(h - 1 - y, x, src.pixel(x, y));
    // Drops this function's reference to the source before the result is returned.
    source = Shared_ptr<Rgba_img>();
    return turned;
}

// The alpha argument is unnamed and ignored: only r, g and b are written, over width × height
// pixels.
void fill_color(Rgba_img& image, uint8_t r, uint8_t g, uint8_t b, uint8_t) {
    Rgba_pixel* p = image.pixels();
    for (size_t i = 0, n = static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()); i < n; ++i) {
        p[i].r = r;
        p[i].g = g;
        p[i].b = b;
    }
}

// Alpha is scaled by (opacity+1)/256. Every pixel whose alpha is neither 0 nor 255 then has its
// colours premultiplied by alpha/256, even at opacity 255.
void apply_opacity(Rgba_img& image, int32_t opacity) {
    // The value comes from a style file: keep it to its range.
    opacity = opacity < 0 ? 0 : opacity > 255 ? 255 : opacity;
    Rgba_pixel* p = image.pixels();
    for (size_t i = 0, n = static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()); i < n; ++i) {
        Rgba_pixel& px = p[i];
        // Opacity 128 with alpha 200 gives (129*200)>>8 = 100.
        if (opacity != 255) px.a = static_cast<uint8_t>(((opacity + 1) * px.a) >> 8);
        if (px.a == 255) continue;
        if (px.a == 0) {
            px.r = px.g = px.b = 0;
            continue;
        }
        // Premultiplying r 255 by alpha 128 gives 32640>>8 = 127.
        px.r = static_cast<uint8_t>((px.r * px.a) >> 8);
        px.g = static_cast<uint8_t>((px.g * px.a) >> 8);
        px.b = static_cast<uint8_t>((px.b * px.a) >> 8);
    }
}

}  // namespace navcore
