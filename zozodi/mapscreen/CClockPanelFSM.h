#pragma once
// "zozodi.fsm.framefsm.clockpanel": the clock panel's machine. A tick
// event one second apart keeps the face up to date while the map screen is
// active (the ticks go on while another screen is, without painting); a
// tap on the clock opens the emerging menu, or closes it when it is open.
// While another panel emerged over the clock, taps are ignored until the
// panels are hidden again.
//
// Everything runs on the main thread: the tick is a delayed event of the
// main queue, the rest comes through the map root's queue.
#include <cstdint>

#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/mapscreen/CClockPanelDrawer.h"

namespace zozodi {

// "zozodi.event.updatetime": the clock's tick. One instance for the whole
// run.
class CUpdateTimeEvent : public CEvent {
    ZOZODI_CLASS(CUpdateTimeEvent)
public:
    CUpdateTimeEvent() = default;
};

CRefPtr<CUpdateTimeEvent> updateTimeEvent();

class CClockPanelFSM : public CFrameFSM {
    ZOZODI_CLASS(CClockPanelFSM)
public:
    static constexpr uint32_t kTickMs = 1000;

    // `mainQueue`: where the tick circulates (the program's main queue).
    explicit CClockPanelFSM(CEventQueue* mainQueue = nullptr);

    void handle(CRefPtr<CEvent>& event) override;
    void getInitialState(CRefPtr<CFSMState>& state) override;
    bool onMouse(int32_t kind, CPointF point) override;
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;

    // Installs the machine for the tick on the main queue and posts the
    // first tick.
    void startTicking();

    bool active() const { return m_bActive; }
    bool tapsEnabled() const { return m_bTapsEnabled; }
    bool pressed() const { return m_bPressed; }

private:
    CClockPanelDrawer* clockDrawer() const;
    void armTick();
    void repaint();

    CEventQueue* m_MainQueue;
    bool m_bActive = true;
    bool m_bTapsEnabled = true;
    bool m_bPressed = false;
};

// The clock panel's frame at `rect`, ticking on `mainQueue` (null: the
// program's main queue) and reading the time from `time`.
CRefPtr<CFrame> createClockPanel(const CRectF& rect, CEventQueue* mainQueue = nullptr,
                                 LocalTimeSource time = system_local_time);

}  // namespace zozodi
