/*
 * Implements the parts of Window that every backend shares: an RGB565 picture copied in from
 * surfaces, the rectangle that has changed, a queue of posted messages, and PNG export.
 * create_window picks the backend. Any thread may copy into the picture or post a message; each
 * does so under its own mutex in Shared and then calls the backend's surface_changed() or wake().
 * The pumping thread takes the dirty rectangle and the queued messages, and hands the messages to
 * the procedure. destroy() only sets a flag and wakes any waiters; posting and delivering stop
 * once they see it.
 */
#include "platform/window.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/log.h"
#include "window_backends.h"

namespace platform {

struct Window::Shared {
    mutable std::mutex queue_mutex;
    std::condition_variable queue_cv;
    std::deque<Window_message> queue;
    // Set by destroy() and read without a lock by post, the waits and deliver_posted.
    std::atomic<bool> destroyed{false};

    mutable std::mutex picture_mutex;
    bool dirty = false;
    // The union of every area copied since the last take_dirty, half-open as [x1,x2) by [y1,y2).
    int dirty_x1 = 0, dirty_y1 = 0, dirty_x2 = 0, dirty_y2 = 0;
};

namespace {

constexpr int max_side = 8192;

// Widens each field by repeating its top bits in its low bits, so 0x1F becomes 0xFF and 0 stays 0;
// the result is 0xRRGGBB.
uint32_t widen(uint16_t p) {
    const uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

}  // namespace

Window::Window(const Window_config& config, Window_procedure procedure)
    : width_(config.width),
      height_(config.height),
      procedure_(std::move(procedure)),
      shared_(std::make_unique<Shared>()),
      picture_(size_t(config.width) * size_t(config.height), 0) {}

Window::~Window() = default;

void Window::copy_from_surface(const uint8_t* pixels, int stride, int x1, int y1, int x2, int y2) {
    // The source rows must hold at least a full picture row, at two bytes per pixel.
    if (!pixels || stride < width_ * 2) return;
    // Clipped to the picture; for example, (-5,0,20,10) on a picture 16 wide copies x 0 to 16.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width_);
    y2 = std::min(y2, height_);
    if (x1 >= x2 || y1 >= y2) return;
    {
        std::lock_guard<std::mutex> lock(shared_->picture_mutex);
        for (int y = y1; y < y2; ++y)
            std::memcpy(&picture_[size_t(y) * width_ + x1], pixels + size_t(y) * stride + size_t(x1) * 2,
                        size_t(x2 - x1) * 2);
        Shared& s = *shared_;
        if (!s.dirty) {
            s.dirty = true;
            s.dirty_x1 = x1, s.dirty_y1 = y1, s.dirty_x2 = x2, s.dirty_y2 = y2;
        } else {
            // Grows the rectangle to cover the new one: (0,0,4,4) and then (10,2,12,8) give
            // (0,0,12,8).
            s.dirty_x1 = std::min(s.dirty_x1, x1), s.dirty_y1 = std::min(s.dirty_y1, y1);
            s.dirty_x2 = std::max(s.dirty_x2, x2), s.dirty_y2 = std::max(s.dirty_y2, y2);
        }
    }
    surface_changed();
}

// Callers must hold picture_mutex(). Taking the rectangle clears it, so each change is reported
// once.
bool Window::take_dirty(int& x1, int& y1, int& x2, int& y2) {
    Shared& s = *shared_;
    if (!s.dirty) return false;
    s.dirty = false;
    x1 = s.dirty_x1, y1 = s.dirty_y1, x2 = s.dirty_x2, y2 = s.dirty_y2;
    return true;
}

std::mutex& Window::picture_mutex() const { return shared_->picture_mutex; }

bool Window::read_pixels(std::vector<uint32_t>& out) const {
    std::lock_guard<std::mutex> lock(shared_->picture_mutex);
    out.resize(picture_.size());
    std::transform(picture_.begin(), picture_.end(), out.begin(), widen);
    // The pixels are copied either way; false only says that the window has been destroyed.
    return !destroyed();
}

std::vector<uint16_t> Window::read_pixels_565() const {
    std::lock_guard<std::mutex> lock(shared_->picture_mutex);
    return picture_;
}

bool Window::dump_png(const std::string& native_path) const {
    std::vector<uint32_t> pixels;
    read_pixels(pixels);
    FILE* file = std::fopen(native_path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(size_t(width_) * 3);
    // Read after png's error longjmp returns here, so kept in memory.
    volatile bool ok = false;
    // libpng reports an error by longjmp back to this setjmp, which then returns nonzero; the rest
    // is skipped and ok stays false.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width_), png_uint_32(height_), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const uint32_t p = pixels[size_t(y) * width_ + x];
                row[size_t(x) * 3] = png_byte(p >> 16);
                row[size_t(x) * 3 + 1] = png_byte(p >> 8);
                row[size_t(x) * 3 + 2] = png_byte(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    // Frees whatever was created, passing null for any part that never was.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // A failed close can lose buffered output, so it also counts as failure.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) log_printf("Window::dump_png(%s): not written", native_path.c_str());
    return ok;
}

// Fails only after destroy(); otherwise the message is queued behind earlier posts.
bool Window::post(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (destroyed()) return false;
    {
        std::lock_guard<std::mutex> lock(shared_->queue_mutex);
        shared_->queue.push_back({message, wparam, lparam});
    }
    shared_->queue_cv.notify_one();
    wake();
    return true;
}

bool Window::has_posted() const {
    std::lock_guard<std::mutex> lock(shared_->queue_mutex);
    return !shared_->queue.empty();
}

void Window::wait_posted(uint32_t wait_ms) {
    std::unique_lock<std::mutex> lock(shared_->queue_mutex);
    auto ready = [&] { return !shared_->queue.empty() || destroyed(); };
    if (wait_ms == 0xFFFFFFFFu)
        shared_->queue_cv.wait(lock, ready);
    else
        shared_->queue_cv.wait_for(lock, std::chrono::milliseconds(wait_ms), ready);
}

void Window::deliver_posted() {
    std::deque<Window_message> taken;
    {
        std::lock_guard<std::mutex> lock(shared_->queue_mutex);
        // Takes every queued message at once, so the procedure runs without the queue lock and may
        // post again; those new messages wait for the next call.
        taken.swap(shared_->queue);
    }
    for (const Window_message& m : taken) {
        // Once the window is destroyed, the rest of the taken messages are dropped.
        if (destroyed()) break;
        deliver(m);
    }
}

void Window::deliver(const Window_message& message) {
    if (procedure_) procedure_(*this, message);
}

void Window::run() {
    // pump returns false once the window is destroyed, which ends the loop.
    while (pump(0xFFFFFFFFu)) {
    }
}

void Window::destroy() {
    shared_->destroyed.store(true);
    shared_->queue_cv.notify_all();
    wake();
}

bool Window::destroyed() const { return shared_->destroyed.load(); }

std::unique_ptr<Window> create_window(const Window_config& config, Window_procedure procedure) {
    // Each side must be between 1 and max_side pixels.
    if (config.width < 1 || config.height < 1 || config.width > max_side || config.height > max_side) {
        log_printf("create_window(%d, %d): no window of that size", config.width, config.height);
        return nullptr;
    }
    if (config.kind == Window_kind::headless) return create_headless_window(config, std::move(procedure));
    if (config.kind == Window_kind::sdl) return create_sdl_window(config, std::move(procedure));
    // Automatic: a display that SDL cannot use after all leaves the program
    // headless rather than without a window.
    if (display_available()) {
        // The procedure is copied here rather than moved, so the headless fallback still has it if
        // SDL fails.
        if (std::unique_ptr<Window> window = create_sdl_window(config, procedure)) return window;
        log_printf("create_window(): no SDL window, going on headless");
    }
    return create_headless_window(config, std::move(procedure));
}

}  // namespace platform
