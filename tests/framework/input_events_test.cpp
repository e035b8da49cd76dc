// Input events as their factories build them.
#include <gtest/gtest.h>

#include "zozodi/framework/CInputEvents.h"

namespace {

using namespace zozodi;

// Builds each event through its registry key and checks the field defaults; only the joystick
// event, whose two arguments start at -1, carries the state-machine flag, so a state machine
// ignores mouse and keyboard events.
TEST(InputEvents, FactoriesGiveTheDocumentedValues) {
    CRefPtr<CMouseEvent> mouse;
    assignCast(mouse, BuildByName("zozodi.event.mouse"));
    ASSERT_TRUE(mouse);
    EXPECT_EQ(mouse->m_Kind, 0);
    EXPECT_EQ(mouse->m_Point.x, 0.0f);
    EXPECT_EQ(mouse->m_Point.y, 0.0f);
    EXPECT_FALSE(mouse->isStateMachineEvent());

    CRefPtr<CKeyboardEvent> key;
    assignCast(key, BuildByName("zozodi.event.keyboard"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->m_Arg1 | key->m_Arg2 | key->m_Arg3, 0);
    EXPECT_FALSE(key->isStateMachineEvent());

    CRefPtr<CJoystickEvent> stick;
    assignCast(stick, BuildByName("zozodi.event.joystick"));
    ASSERT_TRUE(stick);
    EXPECT_EQ(stick->m_Arg1, -1);
    EXPECT_EQ(stick->m_Arg2, -1);
    EXPECT_TRUE(stick->isStateMachineEvent());
    EXPECT_TRUE(isKindOf(stick.get(), &CEvent::classInfo()));
}

}  // namespace
