#pragma once
// The events the typing screens share with the on-screen keyboard: the
// request to choose the keyboard's language, and the notice that the keys
// allowed next have changed. State-machine events without fields, one
// shared instance each, made on first use and kept to exit.
#include "zozodi/framework/CEvent.h"

namespace zozodi {

// "zozodi.keyboard.language.select.event"
class CKeyboardLanguageSelectEvent : public CEvent {
    ZOZODI_CLASS(CKeyboardLanguageSelectEvent)
public:
    CKeyboardLanguageSelectEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.keyboard.active_buttons.event"
class CKeyboardActiveButtonsEvent : public CEvent {
    ZOZODI_CLASS(CKeyboardActiveButtonsEvent)
public:
    CKeyboardActiveButtonsEvent() { m_Flags |= flagStateMachine; }
};

CRefPtr<CKeyboardLanguageSelectEvent> keyboard_language_select_event_instance();
CRefPtr<CKeyboardActiveButtonsEvent> active_buttons_event_instance();

}  // namespace zozodi
