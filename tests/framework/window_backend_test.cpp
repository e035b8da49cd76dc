/*
 * Drives the platform window layer in its headless kind, which needs no display. Injected and
 * posted messages reach the window procedure only when the owner pumps or runs the loop. Copied
 * RGB565 rectangles are clipped to the window and can be read back or written out as PNG. The
 * automatic kind falls back to headless when no display can be reached. Tests that change DISPLAY,
 * WAYLAND_DISPLAY or SDL_VIDEODRIVER set them back to what they found.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "support/temp_dir.h"

namespace {

using platform::Window;
using platform::Window_message;

// Keeps every message its procedure receives, in arrival order. The procedure captures this, so
// the recorder must outlive the window that calls it.
struct Recorder {
    std::vector<Window_message> seen;
    platform::Window_procedure procedure() {
        return [this](Window&, const Window_message& m) { seen.push_back(m); };
    }
};

// Returns null when the window cannot be created, which RefusesSizesNoScreenHas relies on.
std::unique_ptr<Window> headless(int w, int h, Recorder& recorder) {
    platform::Window_config config;
    config.width = w;
    config.height = h;
    config.kind = platform::Window_kind::headless;
    return platform::create_window(config, recorder.procedure());
}

TEST(HeadlessWindow, InjectedInputReachesTheProcedureInOrderOnPump) {
    Recorder rec;
    auto window = headless(320, 240, rec);
    ASSERT_TRUE(window);
    window->inject_pointer(platform::wm_lbuttondown, 10, 200);
    window->inject_pointer(platform::wm_mousemove, 319, 239);
    window->inject_pointer(platform::wm_lbuttonup, 0, 0);
    window->inject_key(platform::vk_return, true);
    window->inject_close();
    EXPECT_TRUE(rec.seen.empty());  // nothing runs before the UI thread pumps
    // One pump delivers all five queued messages in the order they were injected.
    ASSERT_TRUE(window->pump(0));
    ASSERT_EQ(rec.seen.size(), 5u);
    EXPECT_EQ(rec.seen[0].message, platform::wm_lbuttondown);
    // pointer_x and pointer_y unpack the coordinates that inject_pointer packed into lparam.
    EXPECT_EQ(platform::pointer_x(rec.seen[0].lparam), 10);
    EXPECT_EQ(platform::pointer_y(rec.seen[0].lparam), 200);
    EXPECT_EQ(rec.seen[1].message, platform::wm_mousemove);
    EXPECT_EQ(platform::pointer_x(rec.seen[1].lparam), 319);
    EXPECT_EQ(platform::pointer_y(rec.seen[1].lparam), 239);
    EXPECT_EQ(rec.seen[2].message, platform::wm_lbuttonup);
    EXPECT_EQ(rec.seen[3].message, platform::wm_keydown);
    // An injected key press arrives as wm_keydown, with the key code in wparam.
    EXPECT_EQ(rec.seen[3].wparam, uintptr_t(platform::vk_return));
    EXPECT_EQ(rec.seen[4].message, platform::wm_close);
}

TEST(HeadlessWindow, PostFromAnotherThreadWakesTheWaitingPumpAndDestroyEndsTheLoop) {
    Recorder rec;
    platform::Window_config config;
    config.kind = platform::Window_kind::headless;
    std::unique_ptr<Window> window;
    // The procedure destroys the window on wm_destroy; that is what lets run() return.
    window = platform::create_window(config, [&](Window& w, const Window_message& m) {
        rec.seen.push_back(m);
        if (m.message == platform::wm_destroy) w.destroy();
    });
    // Posts from a second thread while the main thread waits inside run().
    std::thread poster([&] {
        window->post(platform::wm_user + 101, 0, 0);
        window->post(platform::wm_destroy);
    });
    window->run();  // returns once the procedure destroyed the window
    // Joined before the checks, so both posts have completed.
    poster.join();
    ASSERT_EQ(rec.seen.size(), 2u);
    EXPECT_EQ(rec.seen[0].message, platform::wm_user + 101);
    // After destruction, a post is refused and a pump reports that the loop is over.
    EXPECT_FALSE(window->post(platform::wm_paint));
    EXPECT_FALSE(window->pump(0));
}

TEST(HeadlessWindow, CopiedRectanglesAreClippedAndReadBack) {
    Recorder rec;
    auto window = headless(8, 4, rec);
    std::vector<uint16_t> surface(8 * 4, 0xF800);  // red, rows of 16 bytes
    // The 8 x 4 window takes 20 x 20 from x 6, y 2. Clipping leaves the columns 6 to 7 of rows 2
    // to 3, so four pixels turn red.
    window->copy_from_surface(reinterpret_cast<const uint8_t*>(surface.data()), 16, 6, 2, 20, 20);
    const std::vector<uint16_t> shown = window->read_pixels_565();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(shown[y * 8 + x], (x >= 6 && y >= 2) ? 0xF800 : 0) << x << "," << y;
    std::vector<uint32_t> wide;
    ASSERT_TRUE(window->read_pixels(wide));
    // The 32-bit read gives 0xRRGGBB, so full red in RGB565, 0xF800, widens to 0xFF0000 at pixel
    // (7, 2).
    EXPECT_EQ(wide[2 * 8 + 7], 0xFF0000u);
    EXPECT_EQ(wide[0], 0u);
    // A stride too small for the window is refused.
    window->copy_from_surface(reinterpret_cast<const uint8_t*>(surface.data()), 8, 0, 0, 8, 4);
    EXPECT_EQ(window->read_pixels_565()[0], 0);
}

TEST(HeadlessWindow, DumpsThePictureAsPng) {
    Recorder rec;
    auto window = headless(5, 3, rec);
    std::vector<uint16_t> surface(5 * 3, 0x07E0);  // green
    // A stride of 10 bytes is exactly 5 pixels of 2 bytes.
    window->copy_from_surface(reinterpret_cast<const uint8_t*>(surface.data()), 10, 0, 0, 5, 3);
    navtest::TempDir tmp;
    const std::string file = (tmp.path() / "frame.png").string();
    ASSERT_TRUE(window->dump_png(file));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads the file back through libpng's simplified API, converted to 8-bit RGB, so the first
    // three bytes are the first pixel.
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 3u);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 255);
    EXPECT_EQ(rgb[2], 0);
    // A path inside a folder that does not exist makes the dump fail with false.
    EXPECT_FALSE(window->dump_png((tmp.path() / "no such folder" / "x.png").string()));
}

TEST(HeadlessWindow, IsWhatAutomaticGivesWithoutADisplay) {
    const char* saved = std::getenv("DISPLAY");
    const std::string display = saved ? saved : "";
    unsetenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string waylandDisplay = wayland ? wayland : "";
    unsetenv("WAYLAND_DISPLAY");
    // With both display variables unset, no display counts as available.
    EXPECT_FALSE(platform::display_available());
    platform::Window_config config;  // automatic
    auto window = platform::create_window(config, {});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->kind(), platform::Window_kind::headless);
    // Only variables that were set before are restored; ones that were unset stay unset.
    if (saved) setenv("DISPLAY", display.c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", waylandDisplay.c_str(), 1);
}

// A display that cannot be reached gives no window rather than one of SDL's
// invisible fallbacks; automatic then goes on headless.
TEST(HeadlessWindow, IsWhatAutomaticGivesWhenTheDisplayCannotBeReached) {
    // The optional tells an unset variable apart from one set to an empty string, so restoring can
    // unset it again.
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    } saved[] = {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}, {"SDL_VIDEODRIVER", {}}};
    for (Saved& s : saved)
        if (const char* v = std::getenv(s.name)) s.value = v;
    setenv("DISPLAY", ":4093", 1);  // no server there
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");

    EXPECT_FALSE(platform::display_available());
    platform::Window_config config;
    auto automatic = platform::create_window(config, {});
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->kind(), platform::Window_kind::headless);
    // Asking for the SDL kind outright gives no window, rather than a headless one.
    config.kind = platform::Window_kind::sdl;
    EXPECT_FALSE(platform::create_window(config, {}));

    for (const Saved& s : saved) {
        if (s.value)
            setenv(s.name, s.value->c_str(), 1);
        else
            unsetenv(s.name);
    }
}

TEST(HeadlessWindow, RefusesSizesNoScreenHas) {
    Recorder rec;
    // A zero width and an oversized height are both refused with null.
    EXPECT_FALSE(headless(0, 240, rec));
    EXPECT_FALSE(headless(320, 100000, rec));
}

}  // namespace
