#pragma once
// "zozodi.event.onmapcursor": the map cursor was set; not a state-machine
// event. The map screens send it with the box under the cursor, the
// context menus turn it into their menu events; it lives beside the box so
// that both sides can build it.
#include "zozodi/framework/CEvent.h"
#include "zozodi/route/CCursorBox.h"

namespace zozodi {

class COnMapCursorEvent : public CEvent {
    ZOZODI_CLASS(COnMapCursorEvent)
public:
    COnMapCursorEvent() = default;
    explicit COnMapCursorEvent(const CCursorBox& box) : m_Box(box) {}
    CCursorBox m_Box;
};

}  // namespace zozodi
