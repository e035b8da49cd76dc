// The SDL window on a virtual X server (registered in appshell.cmake to run
// under xvfb-run): a known frame copied into the window must be what the X
// server shows, read back with xwd. Skipped when run any other way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "support/temp_dir.h"
#include "support/x_pointer.h"
#include "support/xwd_picture.h"
#include "support/slowness.h"

namespace {

using navtest::channel_diff;

TEST(SdlWindowUnderXvfb, ShowsTheSurface) {
    if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R SdlWindow.UnderXvfb)";
    ASSERT_TRUE(platform::display_available());

    constexpr int w = 320, h = 240;
    platform::Window_config config;
    config.width = w;
    config.height = h;
    config.title = "navtest-window-" + std::to_string(getpid());
    config.kind = platform::Window_kind::sdl;
    auto window = platform::create_window(config, {});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->kind(), platform::Window_kind::sdl);

    // Quadrants in red, green, blue and white with a grey ramp along the top.
    std::vector<uint16_t> surface(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t p = y < h / 2 ? (x < w / 2 ? 0xF800 : 0x07E0) : (x < w / 2 ? 0x001F : 0xFFFF);
            if (y < 8) p = uint16_t((x * 31 / w) << 11 | (x * 63 / w) << 5 | (x * 31 / w));
            surface[size_t(y) * w + x] = p;
        }
    // Copied from another thread, as the main thread does.
    std::thread painter([&] {
        window->copy_from_surface(reinterpret_cast<const uint8_t*>(surface.data()), w * 2, 0, 0, w, h);
    });
    painter.join();

    std::vector<uint32_t> expected;
    window->read_pixels(expected);
    navtest::TempDir tmp;
    const std::string dump = (tmp.path() / "window.xwd").string();
    const std::string command = std::string(std::getenv("NAV_XWD")) + " -silent -name '" + config.title + "' -out '" + dump + "'";
    size_t differing = expected.size();
    std::optional<navtest::RgbPicture> shown;
    bool dumped = false;
    // The X server shows the frame once the UI thread has pumped and the
    // window is mapped; until then xwd finds no window or an old picture. A
    // loaded machine can take seconds for that, so poll with a wide ceiling.
    for (int attempt = 0; attempt < 300 && differing != 0; ++attempt) {
        window->pump(20);
        if (std::system(command.c_str()) != 0) continue;
        dumped = true;
        std::string why;
        shown = navtest::read_xwd(dump, &why);
        ASSERT_TRUE(shown) << why;
        ASSERT_EQ(shown->width, w);
        ASSERT_EQ(shown->height, h);
        differing = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            if (channel_diff(shown->rgb[i], expected[i]) > 8) ++differing;
    }
    ASSERT_TRUE(dumped) << "xwd never found the window: " << command;
    EXPECT_EQ(differing, 0u);
    // SDL widens 16-bit colours its own way; full red and white stay close to full.
    EXPECT_LE(channel_diff(shown->rgb[size_t(h / 4) * w + w / 4], 0xFF0000u), 8);
    EXPECT_LE(channel_diff(shown->rgb[size_t(3 * h / 4) * w + 3 * w / 4], 0xFFFFFFu), 8);
}

// Wheel clicks sent to the window by xdotool (button 4 away from the user,
// 5 towards) come as wm_mousewheel with +120 and -120.
TEST(SdlWindowUnderXvfb, WheelClicksArriveAsWheelMessages) {
    if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R SdlWindow.UnderXvfb)";
    if (const std::string missing = navtest::XPointer::missing(); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(platform::display_available());
    platform::Window_config config;
    config.width = 320;
    config.height = 240;
    config.title = "navtest-wheel-" + std::to_string(getpid());
    config.kind = platform::Window_kind::sdl;
    std::vector<int> deltas;
    auto window = platform::create_window(config, [&](platform::Window&, const platform::Window_message& m) {
        if (m.message == platform::wm_mousewheel) deltas.push_back(platform::wheel_delta(m.wparam));
    });
    ASSERT_TRUE(window);
    navtest::XPointer pointer(config.title);
    // The window has to be mapped before xdotool finds it: pump meanwhile.
    std::thread sender([&] {
        pointer.wheel(1, 100, 100);
        pointer.wheel(-1, 100, 100);
    });
    const auto until = std::chrono::steady_clock::now() + navtest::patient(std::chrono::seconds(60));
    while (deltas.size() < 2 && std::chrono::steady_clock::now() < until) window->pump(20);
    sender.join();
    for (int i = 0; i < 10; ++i) window->pump(20);
    EXPECT_EQ(deltas, (std::vector<int>{120, -120}));
}

}  // namespace
