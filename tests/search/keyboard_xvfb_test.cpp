// The on-screen keyboard in a real window of a virtual X server: the
// pointer helper taps two keys where the keyboard draws them, and the
// typing screen receives the two characters. Skipped when run any other
// way (ctest -R Keyboard.UnderXvfb runs it under xvfb-run).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/window.h"
#include "search/keyboard_fixture.h"
#include "support/x_pointer.h"
#include "support/slowness.h"

namespace keyboardtest {
namespace {

class KeyboardUnderXvfb : public KeyboardTest {};

TEST_F(KeyboardUnderXvfb, TwoTappedKeysAreTyped) {
    if (const std::string missing = navtest::XPointer::missing(); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(platform::display_available());
    build("En");
    // 400 x 320 pixels for the 100 x 80 mm screen of the fixture.
    platform::Window_config config;
    config.width = 400;
    config.height = 320;
    config.title = "navtest-keyboard-" + std::to_string(getpid());
    config.kind = platform::Window_kind::sdl;
    const float mmPerPixel = 0.25f;
    auto window = platform::create_window(config, [&](platform::Window&, const platform::Window_message& m) {
        const CPointF at{float(platform::pointer_x(m.lparam)) * mmPerPixel,
                         float(platform::pointer_y(m.lparam)) * mmPerPixel};
        if (m.message == platform::wm_lbuttondown) root->dispatchMouse(1, at);
        if (m.message == platform::wm_lbuttonup) root->dispatchMouse(2, at);
        if (m.message == platform::wm_mousemove && m.wparam != 0) root->dispatchMouse(3, at);
    });
    ASSERT_TRUE(window);
    navtest::XPointer pointer(config.title);
    pointer.setScale(100, 80, 400, 320);
    const CPointF q = keyCentre(0), w = keyCentre(1);
    bool sent = false;
    std::thread finger([&] { sent = pointer.tapMm(q.x, q.y) && pointer.tapMm(w.x, w.y); });
    const auto until = std::chrono::steady_clock::now() + navtest::patient(std::chrono::seconds(60));
    while (typed.calls.size() < 2 && std::chrono::steady_clock::now() < until) window->pump(20);
    finger.join();
    for (int i = 0; i < 10; ++i) window->pump(20);
    EXPECT_TRUE(sent) << pointer.lastOutput();
    EXPECT_EQ(typed.calls, (std::vector<std::string>{"Q", "W"}));
    EXPECT_FALSE(frame->isCapturing());
}

}  // namespace
}  // namespace keyboardtest
