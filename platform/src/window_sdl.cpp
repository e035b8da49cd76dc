// The SDL2 window. SDL wants one thread for the display: the UI thread that
// made the window and pumps it. Other threads only copy into the picture and
// post; both push one wake-up event, and the UI thread then updates the
// texture from the picture's dirty part and presents it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/log.h"
#include "window_backends.h"

namespace platform {

namespace {

// SDL falls back to drivers that show nothing ("offscreen", "dummy") when it
// cannot reach the display. A window there is one nobody sees, so they count
// only when the user names them in SDL_VIDEODRIVER; otherwise the caller goes
// on headless and says so.
bool init_display_video() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log_printf("create_window(): SDL video not available: %s", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool shows_nothing = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (shows_nothing && !(asked && std::strstr(asked, driver))) {
        log_printf("create_window(): SDL reached no display (only its %s driver)", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

// Losing the X server ends the program through exit() by default, from
// whichever thread touched the display, while the others still run. On the
// window's own connection (the UI thread's) the loss is only noted: Xlib then
// answers every call there with an error and no wait, and the next pump
// closes the program the orderly way, settings saved. SDL's second
// connection carries wake-ups from other threads and cannot be kept from
// exiting, so a loss seen there ends the process at once, without running
// exit handlers under threads that still use what they destroy.
std::atomic<bool> display_lost{false};
std::atomic<Display*> watched_display{nullptr};

void note_display_lost(Display*, void*) { display_lost.store(true); }

int on_display_io_error(Display* display) {
    display_lost.store(true);
    if (display == watched_display.load()) {
        log_printf("Sdl_window: the display connection is lost");
        return 0;
    }
    log_printf("Sdl_window: the display connection is lost off the UI thread, ending the process");
    flush_log();
    std::_Exit(1);
}

void watch_display_connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched_display.store(info.info.x11.display);
    XSetIOErrorExitHandler(info.info.x11.display, note_display_lost, nullptr);
    XSetIOErrorHandler(on_display_io_error);
}

int virtual_key(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return vk_f1 + (key - SDLK_F1);
    switch (key) {
        case SDLK_BACKSPACE: return vk_back;
        case SDLK_TAB: return vk_tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return vk_return;
        case SDLK_ESCAPE: return vk_escape;
        case SDLK_SPACE: return vk_space;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return vk_control;
        case SDLK_LEFT: return vk_left;
        case SDLK_UP: return vk_up;
        case SDLK_RIGHT: return vk_right;
        case SDLK_DOWN: return vk_down;
        default: return 0;
    }
}

class Sdl_window : public Window {
public:
    Sdl_window(const Window_config& config, Window_procedure procedure) : Window(config, std::move(procedure)) {}

    ~Sdl_window() override {
        // SDL's teardown waits for the server's answers, which never come
        // from a lost display: the process is ending, its objects stay.
        if (display_lost.load()) return;
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open(const Window_config& config) {
        if (!init_display_video()) return false;
        video_ = true;
        log_printf("create_window(): SDL video driver %s", SDL_GetCurrentVideoDriver());
        wake_event_ = SDL_RegisterEvents(1);
        if (wake_event_ == Uint32(-1)) return false;
        window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width(),
                                   height(), SDL_WINDOW_SHOWN | (config.always_on_top ? SDL_WINDOW_ALWAYS_ON_TOP : 0));
        // The software renderer needs nothing of the display but a framebuffer,
        // so the window works the same on a virtual X server.
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_)
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width(), height());
        if (!texture_) {
            log_printf("create_window(): SDL cannot make the window: %s", SDL_GetError());
            return false;
        }
        display_lost.store(false);
        watch_display_connection(window_);
        update_texture(0, 0, width(), height());
        present();
        return true;
    }

    Window_kind kind() const override { return Window_kind::sdl; }

    void show(bool visible) override {
        visible_ = visible;
        if (display_lost.load()) return;
        if (visible) {
            SDL_ShowWindow(window_);
            SDL_RaiseWindow(window_);
        } else {
            SDL_HideWindow(window_);
        }
    }

    void raise() override {
        if (visible_ && !display_lost.load()) SDL_RaiseWindow(window_);
    }

    bool pump(uint32_t wait_ms) override {
        if (destroyed()) return false;
        if (display_lost.load()) return pump_without_display(wait_ms);
        SDL_Event event;
        int got;
        // Waits are cut into slices: a wait that loses the display inside SDL
        // would otherwise poll the dead connection for ever.
        if (wait_ms == 0 || has_posted())
            got = SDL_PollEvent(&event);
        else
            got = SDL_WaitEventTimeout(&event, int(std::min<uint32_t>(wait_ms, longest_wait_ms)));
        while (got && !destroyed() && !display_lost.load()) {
            handle(event);
            got = SDL_PollEvent(&event);
        }
        if (display_lost.load()) return pump_without_display(0);
        deliver_posted();
        if (!destroyed()) show_changes();
        return !destroyed();
    }

protected:
    void wake() override {
        if (display_lost.load()) return;  // the pump waits on the queue alone then
        if (wake_pending_.exchange(true)) return;
        SDL_Event event{};
        event.type = wake_event_;
        if (SDL_PushEvent(&event) < 0) wake_pending_.store(false);
    }

    void surface_changed() override { wake(); }

private:
    static constexpr uint32_t longest_wait_ms = 500;

    // The program closes as if the user closed the window; SDL is not touched
    // again until the window is destroyed.
    bool pump_without_display(uint32_t wait_ms) {
        if (!close_sent_) {
            close_sent_ = true;
            log_printf("Sdl_window: the display is gone, closing");
            deliver({wm_close, 0, 0});
        } else {
            wait_posted(wait_ms);
        }
        deliver_posted();
        return !destroyed();
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                deliver({wm_close, 0, 0});
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    deliver({wm_close, 0, 0});
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    update_texture(0, 0, width(), height());
                    present();
                    deliver({wm_paint, 0, 0});
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touch arrives here too: SDL turns the first finger into the
                // mouse; not while two fingers pinch.
                if (event.button.which == SDL_TOUCH_MOUSEID && fingers_.size() >= 2) break;
                if (event.button.button == SDL_BUTTON_LEFT)
                    deliver({event.type == SDL_MOUSEBUTTONDOWN ? wm_lbuttondown : wm_lbuttonup,
                             event.type == SDL_MOUSEBUTTONDOWN ? 1u : 0u, clamped(event.button.x, event.button.y)});
                break;
            case SDL_MOUSEMOTION:
                if (event.motion.which == SDL_TOUCH_MOUSEID && fingers_.size() >= 2) break;
                deliver({wm_mousemove, (event.motion.state & SDL_BUTTON_LMASK) ? 1u : 0u,
                         clamped(event.motion.x, event.motion.y)});
                break;
            case SDL_MOUSEWHEEL: {
                if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
                int y = event.wheel.y;
                if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
                if (y == 0) break;
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                deliver({wm_mousewheel, wheel_wparam(std::clamp(y, -273, 273) * 120), clamped(mx, my)});
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                on_finger(event.tfinger);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (int vk = virtual_key(event.key.keysym.sym))
                    deliver({event.type == SDL_KEYDOWN ? wm_keydown : wm_keyup, uintptr_t(vk), 0});
                break;
            default:
                if (event.type == wake_event_) wake_pending_.store(false);
                break;
        }
    }

    // Two fingers make a pinch: its beginning when the second comes down,
    // its changes as they move, its end when one lifts. Further fingers
    // are not followed.
    void on_finger(const SDL_TouchFingerEvent& f) {
        const float px = f.x * float(width()), py = f.y * float(height());
        auto found = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& g) { return g.id == f.fingerId; });
        if (f.type == SDL_FINGERDOWN) {
            if (found != fingers_.end() || fingers_.size() >= 2) return;
            fingers_.push_back({f.fingerId, px, py});
            if (fingers_.size() == 2) {
                pinch_start_ = finger_distance();
                deliver({wm_pinch, pinch_wparam(pinch_begin, 1.0), finger_centre()});
            }
            return;
        }
        if (found == fingers_.end()) return;
        if (f.type == SDL_FINGERMOTION) {
            found->x = px;
            found->y = py;
            if (fingers_.size() == 2 && pinch_start_ > 0)
                deliver({wm_pinch, pinch_wparam(pinch_change, finger_distance() / pinch_start_), finger_centre()});
            return;
        }
        if (fingers_.size() == 2) {
            const double ratio = pinch_start_ > 0 ? finger_distance() / pinch_start_ : 1.0;
            deliver({wm_pinch, pinch_wparam(pinch_end, ratio), finger_centre()});
        }
        fingers_.erase(found);
    }
    double finger_distance() const {
        return std::hypot(double(fingers_[0].x - fingers_[1].x), double(fingers_[0].y - fingers_[1].y));
    }
    intptr_t finger_centre() const {
        return clamped(int((fingers_[0].x + fingers_[1].x) / 2), int((fingers_[0].y + fingers_[1].y) / 2));
    }

    intptr_t clamped(int x, int y) const {
        return pointer_lparam(std::clamp(x, 0, width() - 1), std::clamp(y, 0, height() - 1));
    }

    void show_changes() {
        int x1, y1, x2, y2;
        {
            std::lock_guard<std::mutex> lock(picture_mutex());
            if (!take_dirty(x1, y1, x2, y2)) return;
        }
        update_texture(x1, y1, x2, y2);
        present();
    }

    void update_texture(int x1, int y1, int x2, int y2) {
        std::lock_guard<std::mutex> lock(picture_mutex());
        const SDL_Rect rect{x1, y1, x2 - x1, y2 - y1};
        SDL_UpdateTexture(texture_, &rect, &picture()[size_t(y1) * width() + x1], width() * 2);
    }

    void present() {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    bool video_ = false;
    bool close_sent_ = false;
    struct Finger {
        SDL_FingerID id;
        float x, y;  // window pixels
    };
    std::vector<Finger> fingers_;
    double pinch_start_ = 0;
    Uint32 wake_event_ = 0;
    std::atomic<bool> wake_pending_{false};
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};

}  // namespace

std::unique_ptr<Window> create_sdl_window(const Window_config& config, Window_procedure procedure) {
    auto window = std::make_unique<Sdl_window>(config, std::move(procedure));
    if (!window->open(config)) return nullptr;
    return window;
}

bool display_available() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland)) return false;
    if (!init_display_video()) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

}  // namespace platform
