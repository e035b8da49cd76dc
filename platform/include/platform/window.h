#pragma once
// The program's one window, standing in for the device's top-level window,
// its screen device context and its message flow.
//
// The window shows a 16-bit RGB565 picture of its own size. Drawing happens
// elsewhere (in a memory surface); copy_from_surface() brings finished
// rectangles into the window, from any thread. Everything the window tells
// the program (pointer, keys, close box, expose, and the messages posted
// with post()) reaches one procedure as device-style messages, always on the
// UI thread: the thread that created the window and runs pump()/run().
//
// Two backends:
//   - headless: the window is memory; input is injected by tests; the
//     picture can be read back and written as PNG;
//   - SDL2: a real window. Other threads never draw: copied rectangles and
//     posted messages wake the UI thread (SDL user events), which updates
//     the window.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Message numbers, as the device's window procedure knows them.
constexpr uint32_t wm_destroy = 2;
constexpr uint32_t wm_paint = 15;
constexpr uint32_t wm_close = 16;
constexpr uint32_t wm_keydown = 0x0100;
constexpr uint32_t wm_keyup = 0x0101;
constexpr uint32_t wm_mousemove = 0x0200;
constexpr uint32_t wm_lbuttondown = 0x0201;
constexpr uint32_t wm_lbuttonup = 0x0202;
// The wheel: wParam's high 16 bits the signed delta (120 a notch, positive
// away from the user), lParam the pointer's position as for the buttons.
constexpr uint32_t wm_mousewheel = 0x020A;
// Our own: two fingers pinching. wParam: the phase (pinch_begin,
// pinch_change, pinch_end) in the low 8 bits and, from bit 8 on, the
// fingers' distance over their distance at the beginning in ten-
// thousandths; lParam the point between the fingers.
constexpr uint32_t wm_pinch = 0x0241;
constexpr uint32_t wm_user = 0x0400;

// Pointer messages carry the pixel position as x in the low 16 bits of
// lParam and y in the high 16 bits (unsigned).
constexpr intptr_t pointer_lparam(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}
constexpr int pointer_x(intptr_t lparam) { return static_cast<int>(static_cast<uint32_t>(lparam) & 0xFFFF); }
constexpr int pointer_y(intptr_t lparam) { return static_cast<int>((static_cast<uint32_t>(lparam) >> 16) & 0xFFFF); }

constexpr uintptr_t wheel_wparam(int delta) {
    return static_cast<uintptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16);
}
constexpr int wheel_delta(uintptr_t wparam) {
    return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(wparam) >> 16) & 0xFFFF));
}
constexpr int pinch_begin = 1;
constexpr int pinch_change = 2;
constexpr int pinch_end = 3;
// Ratios from 0 to about 1677 travel; a larger one is held there.
inline uintptr_t pinch_wparam(int phase, double ratio) {
    double units = ratio * 10000.0 + 0.5;
    if (!(units > 0)) units = 0;
    if (units > 16777215.0) units = 16777215.0;
    return static_cast<uintptr_t>((static_cast<uint32_t>(units) << 8) | static_cast<uint32_t>(phase & 0xFF));
}
constexpr int pinch_phase(uintptr_t wparam) { return static_cast<int>(wparam & 0xFF); }
constexpr double pinch_ratio(uintptr_t wparam) { return static_cast<double>((static_cast<uint32_t>(wparam) >> 8) & 0xFFFFFF) / 10000.0; }

enum class Window_kind {
    automatic,  // SDL2 when a display is there and SDL can use it, else headless
    headless,
    sdl,
};

struct Window_message {
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

class Window;
using Window_procedure = std::function<void(Window& window, const Window_message& message)>;

struct Window_config {
    int width = 480;
    int height = 272;
    std::string title = "window";
    Window_kind kind = Window_kind::automatic;
    bool always_on_top = false;  // above other programs' windows
};

class Window {
public:
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    virtual Window_kind kind() const = 0;

    // Any thread. Copies [x1, x2) x [y1, y2) of an RGB565 surface of the
    // window's size (rows `stride` bytes apart) into the window, clipped to it.
    void copy_from_surface(const uint8_t* pixels, int stride, int x1, int y1, int x2, int y2);
    // Any thread. What the window shows: 32-bit words 0x00RRGGBB (bytes B, G,
    // R, 0 in memory), rows top to bottom. False once destroyed.
    bool read_pixels(std::vector<uint32_t>& out) const;
    // The same as RGB565 words.
    std::vector<uint16_t> read_pixels_565() const;
    // Writes what the window shows as an 8-bit RGB PNG (native path).
    bool dump_png(const std::string& native_path) const;

    // Any thread: queues a message for the procedure. False once destroyed.
    bool post(uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);

    // UI thread.
    virtual void show(bool visible) = 0;
    // Brings the window in front of other programs' windows.
    virtual void raise() {}
    bool visible() const { return visible_; }
    // Handles what has arrived (input, posted messages, pending updates),
    // waiting at most `wait_ms` for something first (0xFFFFFFFF: no limit).
    // False once the window has been destroyed.
    virtual bool pump(uint32_t wait_ms) = 0;
    // Pumps until the window is destroyed.
    void run();
    // Ends the window: pump() returns false, posts fail, the picture stays readable.
    void destroy();
    bool destroyed() const;

    // As if the user did it (headless; SDL windows take them too): posted
    // like real input, handled by the next pump().
    void inject_pointer(uint32_t message, int x, int y) { post(message, message == wm_mousemove ? 0 : 1, pointer_lparam(x, y)); }
    void inject_wheel(int delta, int x, int y) { post(wm_mousewheel, wheel_wparam(delta), pointer_lparam(x, y)); }
    void inject_pinch(int phase, double ratio, int x, int y) { post(wm_pinch, pinch_wparam(phase, ratio), pointer_lparam(x, y)); }
    void inject_key(int virtual_key, bool down) { post(down ? wm_keydown : wm_keyup, uintptr_t(virtual_key), 0); }
    void inject_close() { post(wm_close); }

protected:
    Window(const Window_config& config, Window_procedure procedure);

    // Hands every message posted so far to the procedure, in order.
    void deliver_posted();
    void deliver(const Window_message& message);
    // The backend wakes its UI thread's wait.
    virtual void wake() = 0;
    // A copied rectangle waits to be shown.
    virtual void surface_changed() {}
    bool has_posted() const;
    // Waits until something is posted or `wait_ms` ran out (headless waiting).
    void wait_posted(uint32_t wait_ms);
    // The window's picture; guarded by picture_mutex().
    std::mutex& picture_mutex() const;
    const std::vector<uint16_t>& picture() const { return picture_; }
    // The dirty part since the last take, or false when nothing changed.
    bool take_dirty(int& x1, int& y1, int& x2, int& y2);

    bool visible_ = true;

private:
    struct Shared;
    const int width_;
    const int height_;
    Window_procedure procedure_;
    std::unique_ptr<Shared> shared_;
    std::vector<uint16_t> picture_;
};

// Null when the window cannot be made (a size outside 1..8192, SDL refused;
// logged). `procedure` may be empty (messages are then dropped).
std::unique_ptr<Window> create_window(const Window_config& config, Window_procedure procedure);

// Whether SDL video can be used here: a display is named in the environment
// and SDL's video initialises.
bool display_available();

// Virtual key codes delivered with wm_keydown / wm_keyup.
constexpr int vk_back = 0x08;
constexpr int vk_tab = 0x09;
constexpr int vk_control = 0x11;  // either Ctrl key
constexpr int vk_return = 0x0D;
constexpr int vk_escape = 0x1B;
constexpr int vk_space = 0x20;
constexpr int vk_left = 0x25;
constexpr int vk_up = 0x26;
constexpr int vk_right = 0x27;
constexpr int vk_down = 0x28;
constexpr int vk_f1 = 0x70;

}  // namespace platform
