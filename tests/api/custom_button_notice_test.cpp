#include <gtest/gtest.h>

#include "zozodi/api/CApiEventQueue.h"
#include "zozodi/framework/AppEvents.h"

namespace {

// The framework's notice reaches remote clients: the remote-control layer
// connects itself when the program starts.
TEST(CustomButtonNotice, FrameworkPostReachesTheApiEventQueue) {
    auto& queue = zozodi::CApiEventQueue::instance();
    const uint32_t before = queue.currentTimestamp();
    zozodi::postCustomButtonPressed(zozodi::CString(""));
    EXPECT_EQ(queue.currentTimestamp(), before);
    zozodi::postCustomButtonPressed(zozodi::CString("route-home"));
    Json::Value result;
    ASSERT_TRUE(queue.collect(before + 1, result));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]["eventType"], "CustomButtonPressedEvent");
    EXPECT_EQ(result[0]["buttonId"], "route-home");
}

}  // namespace
