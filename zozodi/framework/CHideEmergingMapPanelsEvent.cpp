/*
 * Registers the shared hide-panels event and arms it: shared builds the single instance on first
 * use, and arm sets its delay and every field before each post.
 */
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CHideEmergingMapPanelsEvent, CEvent, "zozodi.event.nav2d.hideemergingmappanels")

CRefPtr<CHideEmergingMapPanelsEvent> CHideEmergingMapPanelsEvent::shared() {
    // Never released: senders on any screen may post it until the end.
    static CRefPtr<CHideEmergingMapPanelsEvent>* instance =
        new CRefPtr<CHideEmergingMapPanelsEvent>(new CHideEmergingMapPanelsEvent);
    return *instance;
}

void CHideEmergingMapPanelsEvent::arm(uint64_t nowMs, uint32_t delayMs, int32_t flag, const float rect[4],
                                      intptr_t value) {
    setDelay(delayMs, nowMs);
    m_Flag = flag;
    // A null rect zeroes all four values instead of keeping the previous sender's.
    for (int i = 0; i < 4; ++i) m_Rect[i] = rect ? rect[i] : 0.0f;
    m_Value = value;
}

}  // namespace zozodi
