#pragma once
// The main thread and the window surface. "MainThread" runs run(): each pass
// dispatches mainEQ, lets the application step the current screen's queue
// and repaints what has been marked dirty, then waits 40 ms. The same object
// owns the pending redraw area (pixels of the window), paints it into the
// window graph context through the application object, copies the result
// into the window, and turns the window's pointer messages into mouse events
// in millimetres.
//
// Locks: the loop lock is held for one pass and for the synchronous handling
// of a press or release; the region lock guards the pending area alone, so a
// redraw request never waits for a pass. Order: loop lock, then region lock.
#include <atomic>
#include <cstdint>
#include <functional>

#include "navcore/mutex.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CWinHandle.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CRedrawRegion.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"

namespace platform {
class Window;
}

namespace zozodi {

class CMainThreadProc : public CRunnable {
public:
    // The pause at the end of every pass.
    static constexpr uint32_t passWaitMs = 40;
    // Waits between passes (default: on the wake event, at most `ms`). Tests
    // inject their own, advancing their clock instead of sleeping.
    using Pacer = std::function<void(uint32_t ms)>;

    // Dispatches mainEQ.
    CMainThreadProc();
    // Dispatches the given queue (tests).
    explicit CMainThreadProc(CEventQueue& queue);
    ~CMainThreadProc() override;
    CMainThreadProc(const CMainThreadProc&) = delete;
    CMainThreadProc& operator=(const CMainThreadProc&) = delete;

    // Set by the shell before the thread starts.
    void setWindow(platform::Window* window) { m_Window = window; }
    void setGraphContext(const CRefPtr<CGraphContext_WinCE_GDI_AGG_565>& gc);
    const CRefPtr<CGraphContext_WinCE_GDI_AGG_565>& graphContext() const { return m_GC; }
    void setPacer(Pacer pacer) { m_Pacer = std::move(pacer); }

    // The main loop; returns 0 once stopped.
    int run() override;
    // Ends run() after its current pass (the program itself never stops the
    // main thread; owners that end it, such as tests, do).
    void requestStop() override;
    // One pass without the pause.
    void runPass();

    // Window pixel coordinates, from the UI thread. A move is posted to the
    // queue; a press or release is handed to the application object at once,
    // and a repaint it asked for is copied to the window before returning.
    void pointerMoved(int x, int y);
    void pointerPressed(int x, int y);
    void pointerReleased(int x, int y);
    // The wheel (delta 120 a notch, positive away from the user) and a
    // pinch (phase platform::pinch_begin, _change, _end; the fingers'
    // distance over the first): the map-zoom event to the current screen's
    // queue. A pinch beginning during a press ends the press with a cancel.
    void wheelTurned(int delta, int x, int y);
    void pinched(int phase, double ratio, int x, int y);

    // Any thread. A rectangle in millimetres; the pixels it touches (widened
    // by rounding) join the pending area.
    void requestRedraw(const CRectF& rect);
    // Any thread. The whole surface.
    void requestFullRedraw();
    // Repaints and copies the pending area; under the loop lock.
    void paint();

    bool hasPendingRedraw();
    bool isFullRedrawPending();
    // The pending area's rectangles (tests and diagnostics).
    template <class Fn>
    void forEachPendingRect(Fn&& fn) {
        navcore::Mutex_guard guard(m_RegionLock);
        m_Pending.forEachRect(fn);
    }

protected:
    virtual void onBeforePaint() {}
    virtual void onAfterPaint() {}

private:
    void pointerToApp(int32_t kind, int x, int y);
    void postMapZoom(float factor, int x, int y, uint32_t phase);
    CPointF toMm(int x, int y);
    void paintIfPending();

    std::atomic<bool> m_Stop{false};
    navcore::CMutex m_LoopLock;
    CRedrawRegion m_Pending;
    navcore::CMutex m_RegionLock;
    bool m_bFullRedraw = false;
    CRefPtr<CWinHandle> m_Wake;
    platform::Window* m_Window = nullptr;
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> m_GC;
    CEventQueue& m_Queue;
    Pacer m_Pacer;
    bool m_bPressed = false;  // between a press and its release or cancel
};

}  // namespace zozodi
