#pragma once
// Input events: touch-screen pointer, keys and joystick. The window's
// delete, search and back keys arrive as keyboard events; nothing in the
// program builds joystick events itself.
#include <cstdint>

#include "zozodi/framework/CEvent.h"
#include "zozodi/graphics/CPointF.h"

namespace zozodi {

// "zozodi.event.mouse"
class CMouseEvent : public CEvent {
    ZOZODI_CLASS(CMouseEvent)
public:
    // A cancel ends a press without a release's effect (a second finger
    // turned it into a pinch); a frame that does not know it leaves it
    // unhandled and the root frees the pointer.
    enum Kind : int32_t { none = 0, press = 1, release = 2, move = 3, cancel = 4 };

    int32_t m_Kind = none;
    CPointF m_Point{0, 0};  // millimetres in the logical drawing area
};

// "zozodi.event.mapzoom": the wheel or two fingers zoom the map about a
// point. The factor multiplies the scale and is gathered since the
// gesture began (a notch away from the user 0.8, towards 1.25; fingers
// twice as far apart 0.5). A notch is all three phases at once. Posted to
// the current screen's queue; the map screen's machine acts on it.
class CMapZoomEvent : public CEvent {
    ZOZODI_CLASS(CMapZoomEvent)
public:
    enum Phase : uint32_t { begin = 1, change = 2, end = 4 };
    static constexpr float kNotchAway = 0.8f;
    static constexpr float kNotchTowards = 1.25f;
    float m_Factor = 1.0f;
    CPointF m_Point{0, 0};  // millimetres
    uint32_t m_Phase = 0;
};

// "zozodi.event.keyboard": three values handed unchanged to the keyboard
// receiver of a frame's state machine.
class CKeyboardEvent : public CEvent {
    ZOZODI_CLASS(CKeyboardEvent)
public:
    // A device key: action 1 (pressed), key kind 0 and one of these codes.
    // The window's Backspace, Return and Escape arrive as these.
    static constexpr int32_t kActionPressed = 1;
    static constexpr int32_t kDeviceKey = 0;
    enum DeviceCode : int32_t { keyDelete = 1, keySearch = 3, keyBack = 8 };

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
