#pragma once
// "zozodi.event.settings.submenu": asks the settings screens for one of
// their sub-menus (the two values name it; the settings screens give them
// their meaning). The main menu's first entry sends one to the current root.
#include <cstdint>

#include "zozodi/framework/CEvent.h"

namespace zozodi {

class CSettingsSubmenuEvent : public CEvent {
    ZOZODI_CLASS(CSettingsSubmenuEvent)
public:
    CSettingsSubmenuEvent() : CSettingsSubmenuEvent(0, 0) {}
    CSettingsSubmenuEvent(uint8_t first, uint8_t second) : m_First(first), m_Second(second) {
        m_Flags |= flagStateMachine;
    }

    uint8_t m_First = 0;
    uint8_t m_Second = 0;
};

}  // namespace zozodi
