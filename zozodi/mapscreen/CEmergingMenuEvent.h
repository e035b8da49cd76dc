#pragma once
// "zozodi.event.menu.emerging": opens the emerging menu of the map screen,
// or closes it when it is open. Made by name (or by the clock panel's tap)
// it carries show 1 and sequence 0; the menu's own closing timers carry
// show 0 and the menu's sequence number, so that a newer timer makes the
// older ones stale.
#include <cstdint>

#include "zozodi/framework/CEvent.h"

namespace zozodi {

class CEmergingMenuEvent : public CEvent {
    ZOZODI_CLASS(CEmergingMenuEvent)
public:
    CEmergingMenuEvent() { m_Flags |= flagStateMachine; }
    CEmergingMenuEvent(uint8_t show, int32_t sequence) : CEmergingMenuEvent() {
        m_Show = show;
        m_Sequence = sequence;
    }
    uint8_t m_Show = 1;
    int32_t m_Sequence = 0;
};

}  // namespace zozodi
