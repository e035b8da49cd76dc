#pragma once
// The on-screen keyboard's frame, state machine and its one state: presses,
// slides and releases on the keyboard become characters, deletions and
// layout changes handed to the typing screen through KeyboardLayouts. A held
// delete key repeats (first after 500 ms, then every 100 ms); a multi-tap
// key waits 1000 ms for a further press before its character is typed. Both
// run on delayed events the keyboard posts to its root's queue, timed by
// that queue's clock.
//
// A press starts a new chain: a delayed event still queued from an earlier
// press is moved to the new time rather than posted a second time, so that
// one chain runs at a time.
//
// "MainThread" only.
#include <cstdint>

#include "navcore/mutex.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/search/CKeyboardDrawer.h"

namespace zozodi {

// "zozodi.event.keyboard.longpress": a held delete key is due to repeat.
class CKeyboardLongPressEvent : public CEvent {
    ZOZODI_CLASS(CKeyboardLongPressEvent)
public:
    CKeyboardLongPressEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.keyboard.multiplepress": a multi-tap character is due.
class CKeyboardMultiplePressEvent : public CEvent {
    ZOZODI_CLASS(CKeyboardMultiplePressEvent)
public:
    CKeyboardMultiplePressEvent() { m_Flags |= flagStateMachine; }
    uint32_t m_Code = 0;
};

CRefPtr<CKeyboardLongPressEvent> keyboard_longpress_event_instance();
CRefPtr<CKeyboardMultiplePressEvent> keyboard_multiplepress_event_instance();

// The drawer every keyboard frame shares, made on first use.
CRefPtr<CKeyboardDrawer> shared_keyboard_drawer();

// "zozodi.frame.state.new_keyboard"
class CKeyboardState : public CFrameState {
    ZOZODI_CLASS(CKeyboardState)
public:
    static constexpr uint32_t kFirstRepeatMs = 500;
    static constexpr uint32_t kRepeatMs = 100;
    static constexpr uint32_t kMultiTapMs = 1000;

    CKeyboardState() = default;

    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    CKeyboardDrawer* keyboard() const;

private:
    bool hitTest(CPointF point);
    void press();
    bool release();
    void move(CPointF point);
    void onActiveButtons();
    void onLongPress();
    void onMultiplePress(uint32_t code);
    // Posts a shared delayed event, or moves it to the new time when it is
    // still queued.
    void schedule(const CRefPtr<CEvent>& event, bool& queued, uint32_t delayMs);
    void repaint(const CRectF& rect) const;
    bool capturing() const;

    CKeyboardDrawer::Hit m_Hit;
    CKeyboardDrawer::Hit m_Pending;
    int32_t m_HitArea = CKeyboardDrawer::none;
    uint64_t m_PreviousMask = ~uint64_t(0);
    bool m_bLongPressFired = false;
    bool m_bReleased = false;
    bool m_bMultiTapPending = false;
    bool m_bLongPressQueued = false;
    bool m_bMultiPressQueued = false;
    navcore::CMutex m_Lock;
};

// "zozodi.fsm.new_keyboard"
class CKeyboardFSM : public CFrameFSM {
    ZOZODI_CLASS(CKeyboardFSM)
public:
    // Draws with the shared drawer.
    CKeyboardFSM();
    // Draws with `drawer` (tests).
    explicit CKeyboardFSM(CRefPtr<CKeyboardDrawer> drawer);

    void getInitialState(CRefPtr<CFSMState>& state) override;
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;

    CKeyboardState* keyboardState() const { return m_State.get(); }

private:
    CRefPtr<CKeyboardDrawer> m_Drawer;
    CRefPtr<CKeyboardState> m_State;
};

// A hidden frame at `rect` running a started keyboard machine; the caller
// adds it to its root.
CRefPtr<CFrame> createKeyboardFrame(const CRectF& rect);
// The same with a machine of the caller's (tests).
CRefPtr<CFrame> createKeyboardFrame(const CRectF& rect, const CRefPtr<CKeyboardFSM>& machine);

}  // namespace zozodi
