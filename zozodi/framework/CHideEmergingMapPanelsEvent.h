#pragma once
// "zozodi.event.nav2d.hideemergingmappanels": the one event through which
// the map screen's emerging panels coordinate (flag 0 asks every panel to
// close, 1 announces a panel that closed, 2 a panel that opened at the
// rectangle, 3 a press on a map widget; the value is the sender's tag, so
// that a panel ignores its own announcement: a panel that announces itself
// passes its machine's class record through senderTag). Screens on both sides of the
// map screen post it, so it lives with the framework. Senders arm the one
// shared instance and post it.
#include <cstdint>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/framework/CEvent.h"

namespace zozodi {

class CHideEmergingMapPanelsEvent : public CEvent {
    ZOZODI_CLASS(CHideEmergingMapPanelsEvent)
public:
    CHideEmergingMapPanelsEvent() { m_Flags |= flagStateMachine; }

    // The shared instance, made on first use and held for the whole run.
    static CRefPtr<CHideEmergingMapPanelsEvent> shared();
    // Post time now (ms), the delay, then the fields.
    void arm(uint64_t nowMs, uint32_t delayMs, int32_t flag, const float rect[4], intptr_t value);
    // The tag of a sender known by its class record; wide enough for the
    // record's address, so that no two senders share a tag.
    static intptr_t senderTag(const CClassInfo* record) { return reinterpret_cast<intptr_t>(record); }

    int32_t m_Flag = 0;
    float m_Rect[4] = {};  // x, y, w, h in millimetres
    intptr_t m_Value = 0;
};

}  // namespace zozodi
