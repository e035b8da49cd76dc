/*
 * The main loop and the paint path. run() repeats runPass, which dispatches the queue, steps the
 * application and paints if needed, then waits on the wake event or the pacer. requestRedraw turns
 * millimetre rectangles into pixel edges and grows m_Pending under the region lock. paint takes
 * the pending area out, draws each rectangle clipped through the application object, then copies
 * the same pixel rectangles to the window. Pointer input is converted to millimetres through the
 * graph context.
 */
#include "zozodi/framework/CMainThreadProc.h"

#include <algorithm>
#include <cmath>

#include "navcore/errors.h"
#include "platform/event.h"
#include "platform/wait.h"
#include "platform/window.h"
#include "zozodi/base/CrashReport.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CInputEvents.h"
#include "zozodi/framework/MainThreadCall.h"

namespace zozodi {

namespace {

// A pixel edge as int. Rectangles far outside the surface (or not numbers at
// all) are kept within a range where the arithmetic that follows cannot
// overflow; the surface clips them anyway.
int toPixelEdge(double v) {
    // NaN is the only value for which v == v is false. Clamping to ±1e9 keeps right - left within
    // 2e9, which is below INT_MAX.
    if (!(v == v)) return 0;
    return int(std::clamp(v, -1e9, 1e9));
}

}  // namespace

CMainThreadProc::CMainThreadProc() : CMainThreadProc(mainEQ()) {}

CMainThreadProc::CMainThreadProc(CEventQueue& queue)
    : m_Wake(CWinHandle::createEvent(false, false)), m_Queue(queue) {}

CMainThreadProc::~CMainThreadProc() = default;

void CMainThreadProc::setGraphContext(const CRefPtr<CGraphContext_WinCE_GDI_AGG_565>& gc) {
    navcore::Mutex_guard guard(m_RegionLock);
    m_GC = gc;
}

int CMainThreadProc::run() {
    // The thread that dispatches mainEQ takes up the work other threads hand
    // to the main thread (remote-control commands that touch screens).
    const bool dispatchesMain = &m_Queue == &mainEQ();
    if (dispatchesMain) attach_main_thread();
    while (!m_Stop.load()) {
        runPass();
        // A stop requested during the pass skips the wait.
        if (m_Stop.load()) break;
        if (m_Pacer)
            m_Pacer(passWaitMs);
        else
            platform::wait_for(m_Wake->handle(), passWaitMs);
    }
    if (dispatchesMain) detach_main_thread();
    return 0;
}

void CMainThreadProc::requestStop() {
    m_Stop.store(true);
    // Setting the event ends the default wait early; an injected pacer is not woken by it.
    platform::event_set(m_Wake->handle());
}

void CMainThreadProc::runPass() {
    navcore::Mutex_guard loop(m_LoopLock);
    try {
        // Dispatching, stepping and then painting in that order means the paint shows this pass's
        // changes. A damaged-map error that report_damaged_map does not take is rethrown out of
        // runPass and run.
        m_Queue.dispatch();
        if (CRefPtr<CBaseApp> app = CBaseApp::getInstance()) app->step();
        paintIfPending();
    } catch (const navcore::E_store_db_error& e) {
        // A map found damaged by a screen is refused; the loop goes on.
        if (!report_damaged_map(e)) throw;
    }
}

void CMainThreadProc::paintIfPending() {
    if (hasPendingRedraw()) paint();
}

CPointF CMainThreadProc::toMm(int x, int y) {
    // Without a graph context, pixel values pass through unchanged as millimetres.
    if (!m_GC) return {float(x), float(y)};
    return m_GC->pixelToMm(float(x), float(y));
}

void CMainThreadProc::pointerMoved(int x, int y) {
    navcore::Mutex_guard loop(m_LoopLock);
    CRefPtr<CMouseEvent> event(new CMouseEvent());
    event->m_Kind = CMouseEvent::move;
    event->m_Point = toMm(x, y);
    m_Queue.post(CRefPtr<CEvent>(event));
}

void CMainThreadProc::pointerPressed(int x, int y) { pointerToApp(CMouseEvent::press, x, y); }

void CMainThreadProc::pointerReleased(int x, int y) { pointerToApp(CMouseEvent::release, x, y); }

void CMainThreadProc::pointerToApp(int32_t kind, int x, int y) {
    navcore::Mutex_guard loop(m_LoopLock);
    if (kind == CMouseEvent::press) m_bPressed = true;
    if (kind == CMouseEvent::release || kind == CMouseEvent::cancel) m_bPressed = false;
    CRefPtr<CMouseEvent> mouse(new CMouseEvent());
    mouse->m_Kind = kind;
    mouse->m_Point = toMm(x, y);
    if (CRefPtr<CBaseApp> app = CBaseApp::getInstance()) {
        CRefPtr<CEvent> event(mouse);
        app->handle(event);
    }
    // paint locks the loop lock again on this same thread while it is still held here.
    paintIfPending();
}

void CMainThreadProc::postMapZoom(float factor, int x, int y, uint32_t phase) {
    CRefPtr<CBaseApp> app = CBaseApp::getInstance();
    // Without an application or a current root, the zoom is dropped. Callers hold the loop lock.
    if (!app || !app->currentRoot()) return;
    CRefPtr<CMapZoomEvent> zoom(new CMapZoomEvent());
    zoom->m_Factor = factor;
    zoom->m_Point = toMm(x, y);
    zoom->m_Phase = phase;
    app->currentRoot()->queue().post(CRefPtr<CEvent>(zoom));
}

void CMainThreadProc::wheelTurned(int delta, int x, int y) {
    if (delta == 0) return;
    const double notches = delta / 120.0;
    // For example, delta 240 gives 2 notches and a factor of kNotchAway squared, while -120 gives
    // 1/kNotchAway. One event carries begin, change and end together.
    const float factor = float(std::pow(double(CMapZoomEvent::kNotchAway), notches));
    navcore::Mutex_guard loop(m_LoopLock);
    postMapZoom(factor, x, y, CMapZoomEvent::begin | CMapZoomEvent::change | CMapZoomEvent::end);
}

void CMainThreadProc::pinched(int phase, double ratio, int x, int y) {
    // This runs before the lock is taken, because pointerToApp locks it itself.
    if (phase == platform::pinch_begin && m_bPressed) pointerToApp(CMouseEvent::cancel, x, y);
    // Fingers twice as far apart show the map twice as large.
    const float factor = ratio > 0.001 ? float(1.0 / ratio) : 1000.0f;
    navcore::Mutex_guard loop(m_LoopLock);
    // A ratio of 2 gives a factor of 0.5, and a ratio at or below 0.001 gives 1000. Begin always
    // posts 1, end carries the last factor with change, and any other phase posts nothing.
    switch (phase) {
        case platform::pinch_begin: postMapZoom(1.0f, x, y, CMapZoomEvent::begin); break;
        case platform::pinch_change: postMapZoom(factor, x, y, CMapZoomEvent::change); break;
        case platform::pinch_end: postMapZoom(factor, x, y, CMapZoomEvent::change | CMapZoomEvent::end); break;
        default: break;
    }
}

void CMainThreadProc::requestRedraw(const CRectF& r) {
    navcore::Mutex_guard guard(m_RegionLock);
    // Once a full redraw is pending, further rectangles add nothing.
    if (m_bFullRedraw || !m_GC) return;
    const CPointF p1 = m_GC->mmToPixel(r.x, r.y);
    const CPointF p2 = m_GC->mmToPixel(r.x + r.width, r.y + r.height);
    // Taking the min and max of both corners makes the edges independent of the direction of the
    // mapping.
    const double minX = std::min(p1.x, p2.x), maxX = std::max(p1.x, p2.x);
    const double minY = std::min(p1.y, p2.y), maxY = std::max(p1.y, p2.y);
    // Rounding outwards by half a pixel: a zero-size rectangle on a pixel
    // corner still repaints the pixel before it.
    int left = toPixelEdge(minX - 0.5), top = toPixelEdge(minY - 0.5);
    const int right = toPixelEdge(maxX + 0.5), bottom = toPixelEdge(maxY + 0.5);
    // Sizes are taken before left and top are clamped. For example, edges at -10 and 30 give left
    // 0 and width 40.
    int width = right - left, height = bottom - top;
    left = std::max(left, 0);
    top = std::max(top, 0);
    const CPointF size = m_GC->getSize();
    if (width > int(size.x)) width = int(size.x);
    if (height > int(size.y)) height = int(size.y);
    // A rectangle that, once capped, equals the surface replaces the area and marks a full redraw;
    // anything smaller is added to the area.
    if (width == int(size.x) && height == int(size.y)) {
        m_Pending.set(left, top, width, height);
        m_bFullRedraw = true;
    } else {
        m_Pending.add(left, top, width, height);
    }
}

void CMainThreadProc::requestFullRedraw() {
    navcore::Mutex_guard guard(m_RegionLock);
    if (!m_GC) return;
    const CPointF size = m_GC->getSize();
    m_Pending.set(0, 0, int(size.x), int(size.y));
    m_bFullRedraw = true;
}

bool CMainThreadProc::hasPendingRedraw() {
    navcore::Mutex_guard guard(m_RegionLock);
    return !m_Pending.isEmpty();
}

bool CMainThreadProc::isFullRedrawPending() {
    navcore::Mutex_guard guard(m_RegionLock);
    return m_bFullRedraw;
}

void CMainThreadProc::paint() {
    navcore::Mutex_guard loop(m_LoopLock);
    onBeforePaint();
    CRedrawRegion area;
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc;
    {
        // Requests from now on belong to the next paint.
        navcore::Mutex_guard guard(m_RegionLock);
        area.assign(m_Pending);
        m_Pending.release();
        m_bFullRedraw = false;
        // The graph context is copied under the lock, so drawing runs without it and requests made
        // meanwhile go to the next paint.
        gc = m_GC;
    }
    if (gc) {
        if (CRefPtr<CBaseApp> app = CBaseApp::getInstance()) {
            area.forEachRect([&](int x1, int y1, int x2, int y2) {
                const CPointF a = gc->pixelToMm(float(x1), float(y1));
                const CPointF b = gc->pixelToMm(float(x2), float(y2));
                // The pixel corners are mapped back to millimetres. Using min and fabs gives a
                // positive-size rectangle whatever the axes' direction.
                const CRectF rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
                gc->setClipRect(rect);
                app->draw(rect, *gc);
                return true;
            });
            gc->resetClip();
        }
        // Drawing happens even without a window; only the copy depends on it.
        if (m_Window) {
            const CGraphBuffer surface = gc->getSurface();
            area.forEachRect([&](int x1, int y1, int x2, int y2) {
                m_Window->copy_from_surface(surface.pixels, surface.stride, x1, y1, x2, y2);
                return true;
            });
        }
    }
    // This runs even when there is no graph context.
    onAfterPaint();
}

}  // namespace zozodi
