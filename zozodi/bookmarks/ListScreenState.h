#pragma once
// The list page of the bookmark and track screens, the part both share:
// activation and deactivation of its root (caption, the map's position
// dispatch paused, the view mode put back), the scroll buttons with their
// held repetition, the rows, and the button bar. The derived states supply
// the store.
//
// A held scroll button pages once after 500 ms and then every 100 ms
// through the shared "zozodi.event.scrolling" event. The event is one
// object: a press while it is still queued from an earlier press would run
// two chains, so each press names the time its step is due, and a delivery
// earlier than that belongs to a chain that has ended and is dropped.
#include <cstdint>

#include "zozodi/bookmarks/ListScreenDrawer.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CScrollingEvent;

class ListScreenState : public CFrameState {
public:
    static constexpr uint32_t kFirstStepMs = 500;
    static constexpr uint32_t kRepeatMs = 100;

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;
    bool onKey(int32_t, int32_t, int32_t) override { return false; }

    int32_t pressedArea() const { return m_PressedArea; }
    bool held() const { return m_Held; }
    bool repeated() const { return m_Repeated; }

protected:
    ListScreenDrawer* listDrawer() const;
    // The caption pushed while the page is current.
    virtual const char* caption() const = 0;
    // The list's page start becomes the store's first item.
    virtual void showFirstPage() = 0;
    // Deletes the item of the family's delete event; false for other events.
    virtual bool deleteItemOf(CEvent* event) = 0;
    // Posts the show-on-map event of the item under `point`; nothing when no
    // item lies there. The row selection is cleared either way.
    virtual void showItemAt(CPointF point) = 0;
    virtual void pageBack() = 0;
    virtual void pageOn() = 0;
    virtual void setSelectedRow(int32_t row) = 0;
    virtual int32_t rowAt(CPointF point) const = 0;
    // A bar item beyond Back and To map.
    virtual void barItem(int32_t) {}

private:
    void activate();
    void deactivate();
    void scrolled(CScrollingEvent& event);
    int64_t now() const;

    int32_t m_PressedArea = -1;
    bool m_Held = false;
    bool m_Repeated = false;
    // When the step of the current press is due (the queue's clock).
    int64_t m_StepDue = 0;
};

}  // namespace zozodi
