#include "navcore/render/rgba_img.h"

#include <utility>

#include "navcore/render/image_bytes.h"

namespace navcore {

Rgba_img::Rgba_img(int32_t width, int32_t height) { assign(width, height); }

Rgba_img::Rgba_img(const Rgba_img& other)
    : width_(other.width_), height_(other.height_), interval_(other.interval_), pixels_(other.pixels_) {
    add_image_bytes(static_cast<int64_t>(byte_count()));
}

Rgba_img::Rgba_img(Rgba_img&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      interval_(std::exchange(other.interval_, 0)),
      pixels_(std::move(other.pixels_)) {
    other.pixels_.clear();  // the bytes moved with their count
}

Rgba_img& Rgba_img::operator=(const Rgba_img& other) {
    if (this != &other) {
        Rgba_img copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Rgba_img& Rgba_img::operator=(Rgba_img&& other) noexcept {
    if (this != &other) {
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
    clear();
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Rgba_pixel{});
    width_ = width;
    height_ = height;
    add_image_bytes(static_cast<int64_t>(byte_count()));
}

void Rgba_img::clear() {
    add_image_bytes(-static_cast<int64_t>(byte_count()));
    decltype(pixels_)().swap(pixels_);
    width_ = 0;
    height_ = 0;
    interval_ = 0;
}

}  // namespace navcore
