#pragma once
// The repetition of a held page button on the address search's lists: one
// page 500 ms after the press and then one every 100 ms until the press
// ends; a press released before the first repetition pages once, on the
// release.
//
// Each press has its own scrolling event, posted again for every
// repetition; a page acts only on the event of its press that is still
// held, so that an earlier press's event still on its way round the queue
// starts no second chain.
#include <cstdint>

#include "zozodi/framework/AnimationEvents.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CListScrollRepeat {
public:
    static constexpr uint32_t kFirstRepeatMs = 500;
    static constexpr uint32_t kNextRepeatMs = 100;

    // A page button is pressed: its repetition starts.
    void press(CFrameState& page, int32_t direction) {
        m_Event = CRefPtr<CScrollingEvent>(new CScrollingEvent);
        m_Event->m_Direction = direction;
        m_bScrolling = true;
        m_bRepeated = false;
        page.postEvent(CRefPtr<CEvent>(m_Event.get()), kFirstRepeatMs);
    }
    // The press ends; true when it never repeated (the release pages once).
    bool release() {
        const bool once = m_bScrolling && !m_bRepeated;
        m_bScrolling = false;
        return once;
    }
    // An event that re-entered the page: true, with the direction to page,
    // when it is the held press's repetition (posted again for the next).
    bool repeat(CFrameState& page, CEvent* event, int32_t& direction) {
        if (!m_bScrolling || !event || event != m_Event.get()) return false;
        direction = m_Event->m_Direction;
        m_bRepeated = true;
        page.postEvent(CRefPtr<CEvent>(m_Event.get()), kNextRepeatMs);
        return true;
    }
    bool scrolling() const { return m_bScrolling; }

private:
    CRefPtr<CScrollingEvent> m_Event;
    bool m_bScrolling = false;
    bool m_bRepeated = false;
};

}  // namespace zozodi
