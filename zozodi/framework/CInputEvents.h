#pragma once
// Input events: touch-screen pointer, keys and joystick. Nothing in the
// program builds keyboard or joystick events itself; they exist for
// handlers and for creation by name.
#include <cstdint>

#include "zozodi/framework/CEvent.h"
#include "zozodi/graphics/CPointF.h"

namespace zozodi {

// "zozodi.event.mouse"
class CMouseEvent : public CEvent {
    ZOZODI_CLASS(CMouseEvent)
public:
    enum Kind : int32_t { none = 0, press = 1, release = 2, move = 3 };

    int32_t m_Kind = none;
    CPointF m_Point{0, 0};  // millimetres in the logical drawing area
};

// "zozodi.event.keyboard": three values handed unchanged to the keyboard
// receiver of a frame's state machine.
class CKeyboardEvent : public CEvent {
    ZOZODI_CLASS(CKeyboardEvent)
public:
    int32_t m_Arg1 = 0;
    int32_t m_Arg2 = 0;
    int32_t m_Arg3 = 0;
};

// "zozodi.event.joystick": a state-machine event.
class CJoystickEvent : public CEvent {
    ZOZODI_CLASS(CJoystickEvent)
public:
    CJoystickEvent() { m_Flags |= flagStateMachine; }
    int32_t m_Arg1 = -1;
    int32_t m_Arg2 = -1;
};

}  // namespace zozodi
