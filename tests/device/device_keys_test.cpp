// The window's keys that stand for the device's delete, search and back
// keys.
#include <gtest/gtest.h>

#include "platform/window.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/framework/CInputEvents.h"

namespace {

using zozodi::CKeyboardEvent;

TEST(DeviceKeys, BackspaceReturnAndEscapeAreDeleteSearchAndBack) {
    const struct {
        int key;
        int32_t code;
    } cases[] = {
        {platform::vk_back, CKeyboardEvent::keyDelete},
        {platform::vk_return, CKeyboardEvent::keySearch},
        {platform::vk_escape, CKeyboardEvent::keyBack},
        {platform::vk_space, 0},
        {platform::vk_control, 0},
        {'A', 0},
    };
    for (const auto& c : cases) EXPECT_EQ(zozodi::device_key_code(c.key), c.code) << c.key;
}

}  // namespace
