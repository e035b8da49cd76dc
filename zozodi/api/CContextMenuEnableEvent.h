#pragma once
// "zozodi.event.contextmenuenable": switches the map screen's context menu
// on (1) or off (0). Sent by the remote control into the map root's queue;
// the map context menu reacts to it. Not a state-machine event.
#include <cstdint>

#include "zozodi/framework/CEvent.h"

namespace zozodi {

class CContextMenuEnableEvent : public CEvent {
    ZOZODI_CLASS(CContextMenuEnableEvent)
public:
    // Built by name it enables.
    explicit CContextMenuEnableEvent(uint8_t enable = 1) : m_bEnable(enable) {}

    uint8_t m_bEnable;
};

}  // namespace zozodi
