/*
 * Paints the map that a CRenderThreadProc renders on a "Renderer" thread, and turns drag and pinch
 * gestures into view changes. While a gesture runs, draw shows the last finished image, shifted by
 * the drag offset or scaled by the zoom factor. Releasing the gesture commits the change to the
 * view and requests a render, or leaves it pending under m_CommitLock when a render is running.
 * renderFinished, called back from the view, then applies any pending commit and ends the gesture.
 * When a render completes, it draws the overlays, flips and notifies listeners. The drawer also
 * gathers label keep-out rectangles, shows timed text messages, asks the auto-zoom curve for a
 * scale and renders again on map-dataset and traffic events.
 */
#include "zozodi/mapscreen/CNavcoreDrawer.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/wait.h"
#include "zozodi/base/CThread.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/HostState.h"
#include "zozodi/mapscreen/CNavParamsCalcBezier.h"
#include "zozodi/mapscreen/MapScreenHelpers.h"
#include "zozodi/online/CMainJamTransfer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CNavcoreDrawer, CDrawer, "zozodi.drawer.navcore")

namespace {

// The drawer the process reaches through instance(). Each constructor stores itself here, and a
// destructor clears it only if it still holds that drawer.
std::atomic<CNavcoreDrawer*>& theDrawer() {
    static std::atomic<CNavcoreDrawer*> drawer{nullptr};
    return drawer;
}

// The scale range that setScale clamps to and that setZoomFactor keeps base × factor inside.
constexpr float kMinScale = 500.0f;
constexpr float kMaxScale = 50000000.0f;

}  // namespace

CNavcoreDrawer::CNavcoreDrawer()
    : m_View(new CRenderThreadProc), m_AutoZoom(CNavParamsCalcBezier::instance()) {
    // clock and transferState are replaceable; by default they read the platform tick count and
    // the traffic transfer state.
    clock = [] { return platform::tick_count_ms(); };
    transferState = [] { return int32_t(CMainJamTransfer::instance().getState()); };
    // The listener is set before the thread starts, so the thread's first report already reaches
    // this drawer.
    m_View->setListener(this);
    m_bMapOpen.store(host_map_opened());
    platform::log_printf("CNavcoreDrawer::CNavcoreDrawer() creating render thread");
    m_pThread = CThread::create(m_View.get(), "Renderer", false, 0, 0);
    CMainJamTransfer::instance().add(this);
    m_Priority = 100;
    CMapDataset::instance().addListener(this);
    m_Enabled.store(1);
    theDrawer().store(this);
}

CNavcoreDrawer::~CNavcoreDrawer() {
    // Cleared first, then the dataset and transfer registrations are withdrawn, so no new events
    // come in while the thread is being stopped.
    m_Enabled.store(0);
    CMapDataset::instance().removeListener(this);
    CMainJamTransfer::instance().remove(this);
    // "Renderer" ends (withdrawing and destroying its renderer) before any
    // member goes: it calls back into this drawer.
    if (m_pThread && CThread::Destroy(m_pThread, true, 5000) != 0)
        platform::log_printf("CNavcoreDrawer::~CNavcoreDrawer(): Renderer did not end");
    m_View->setListener(nullptr);
    CNavcoreDrawer* self = this;
    // Clears the shared pointer only when it still points at this drawer; a newer drawer's entry
    // stays.
    theDrawer().compare_exchange_strong(self, nullptr);
}

CNavcoreDrawer* CNavcoreDrawer::instance() { return theDrawer().load(); }

// The anchor is stored as fractions of the rectangle. For example, anchor (0.5, 0.75) in {10, 20,
// 100, 80} gives (60, 80).
CPointF CNavcoreDrawer::anchorPoint(const CRectF& rect) const {
    const CPointF a = m_View->anchor();
    return {a.x * rect.width + rect.x, a.y * rect.height + rect.y};
}

void CNavcoreDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    // Nothing is painted until a map has been opened.
    if (!m_bMapOpen.load()) return;
    const CPointF px = gc.mmToPixel(rect.width, rect.height);
    // The view is resized when the rectangle changes or when the rotation chosen for the device
    // and user orientations differs from the one it renders with. Either case also pushes the
    // keep-out list again.
    const bool turn = CRenderThreadProc::decideRotate90(gc.deviceOrientation(), gc.userOrientation(), px.x, px.y);
    const bool sameRect = rect.x == m_LastRect.x && rect.y == m_LastRect.y && rect.width == m_LastRect.width &&
                          rect.height == m_LastRect.height;
    bool pushKeepOut = false;
    if (!sameRect || turn != m_View->rotated()) {
        m_View->resize(rect, gc);
        m_LastRect = rect;
        pushKeepOut = true;
        std::lock_guard<std::mutex> guard(m_RectLock);
        m_DrawRect = rect;
    }
    {
        std::lock_guard<std::mutex> guard(m_KeepOutLock);
        pushKeepOut = pushKeepOut || m_bKeepOutChanged;
        m_bKeepOutChanged = false;
    }
    if (pushKeepOut) m_View->setLabelKeepOut(labelKeepOut());
    // During a gesture the backdrop is painted first, so any part the shifted or shrunk image
    // leaves uncovered shows the backdrop.
    if (m_bDragging.load() || m_bZooming.load()) {
        const ColorF backdrop = map_backdrop_colors(ColorSettingsList::instance()).first;
        gc.setAntialias(false);
        gc.setFillColor(backdrop.r, backdrop.g, backdrop.b, backdrop.a);
        gc.fillRect(rect);
    }
    if (m_View->firstRender()) {
        // The first image is rendered on this thread before anything is shown.
        m_View->doRender(-1);
        m_View->clearFirstRender();
    }
    CRefPtr<CGraphLayer> shown = m_View->shownTarget();
    if (shown) {
        const float f = m_ZoomFactor.load();
        // Zoom preview. With the rectangle at the origin, f = 2, rect {0, 0, 100, 80} and anchor
        // (50, 60) give the smaller rectangle {25, 30, 50, 40}. That point sits at the same
        // fractions of both rectangles, so the anchor stays in place.
        if (m_bZooming.load() && f != 1.0f) {
            const CPointF p{m_View->anchor().x * m_LastRect.width + rect.x, m_View->anchor().y * m_LastRect.height + rect.y};
            // The factor multiplies the scale: above 1 the picture shrinks.
            if (f > 1.0f) {
                gc.blitLayerToWindow(shown, {(1 - 1 / f) * p.x + rect.x, (1 - 1 / f) * p.y + rect.y, rect.width / f, rect.height / f},
                                     rect);
            } else {
                gc.blitLayerToWindow(shown, rect, {rect.x + (1 - f) * p.x, rect.y + (1 - f) * p.y, rect.width * f, rect.height * f});
            }
        } else {
            // Drag preview: the finished image is shifted by the offset since the press.
            const float dx = m_bDragging.load() ? m_DragOffsetX.load() : 0.0f;
            const float dy = m_bDragging.load() ? m_DragOffsetY.load() : 0.0f;
            gc.copyLayer(shown, {rect.x, rect.y}, {rect.x - dx, rect.y - dy, rect.width, rect.height});
        }
    }
    drawMessages(rect, gc);
}

void CNavcoreDrawer::setLabelKeepOut(KeepOutKind kind, std::vector<CRectF> rects, const void* owner) {
    std::lock_guard<std::mutex> guard(m_KeepOutLock);
    // Each kind's list is replaced whole. The owner is recorded only for view widgets, so a view
    // can tell whether it was the last to set them.
    m_KeepOut[kind] = std::move(rects);
    if (kind == kViewWidgets) m_pViewWidgetsOwner = owner;
    m_bKeepOutChanged = true;
}

const void* CNavcoreDrawer::viewWidgetsOwner() {
    std::lock_guard<std::mutex> guard(m_KeepOutLock);
    return m_pViewWidgetsOwner;
}

std::vector<CRectF> CNavcoreDrawer::labelKeepOut() {
    std::lock_guard<std::mutex> guard(m_KeepOutLock);
    // Screen controls come first, then the view widgets.
    std::vector<CRectF> all = m_KeepOut[kScreenControls];
    all.insert(all.end(), m_KeepOut[kViewWidgets].begin(), m_KeepOut[kViewWidgets].end());
    return all;
}

// For example, 100 becomes 500.
void CNavcoreDrawer::setScale(float scale) { m_View->setScale(std::clamp(scale, kMinScale, kMaxScale)); }

void CNavcoreDrawer::setCenter(navcore::Map_point center) { m_View->setCenter(center); }

void CNavcoreDrawer::setViewMode(bool is3D) {
    m_View->setView3D(is3D);
    // Listeners are notified after the view has taken the new mode.
    notify(ViewModeChanged);
}

void CNavcoreDrawer::requestRender(bool urgent) {
    // Without an open map, no render is woken.
    if (!host_map_opened()) return;
    m_View->wake(urgent);
}

void CNavcoreDrawer::beginDrag(CPointF point) {
    const bool wasDragging = m_bDragging.load();
    // Pressed again while the commit's render is still running: that render is interrupted, and
    // the current offset becomes the base, so the image does not jump.
    if (wasDragging && m_View->isBusy()) {
        m_View->interrupt();
        m_PressOffset = {m_DragOffsetX.load(), m_DragOffsetY.load()};
    } else {
        m_View->waitIdle();
        m_PressOffset = {0, 0};
    }
    // DragStarted goes out only when no drag was already in progress.
    if (!wasDragging) notify(DragStarted);
    m_bDragging.store(true);
    m_PressPoint = point;
    // The map point under the finger is kept so the commit can put it under the release point.
    m_PressMapPoint = m_View->mapPointAt(point);
}

void CNavcoreDrawer::onDrag(CPointF point) {
    if (!m_bDragging.load()) return;
    // Offset = the base offset + the movement since the press. For example, base 3, press x 10,
    // finger at 15 gives 8.
    m_DragOffsetX.store(m_PressOffset.x + point.x - m_PressPoint.x);
    m_DragOffsetY.store(m_PressOffset.y + point.y - m_PressPoint.y);
}

void CNavcoreDrawer::endDrag() {
    {
        // Decided under the commit lock, as a zoom's release is: a render
        // that reports after this sees the pending commit.
        std::lock_guard<std::mutex> guard(m_CommitLock);
        if (!m_bDragging.load()) return;
        // While a render runs, the commit is left pending for renderFinished.
        if (m_View->isBusy()) {
            m_bCommitPending.store(true);
            // As for a zoom: the render woken here reports after the one
            // running and takes the commit.
            requestRender(true);
            return;
        }
        const float dx = m_DragOffsetX.load(), dy = m_DragOffsetY.load();
        // Only an offset outside the 2 × 2 square around zero moves the map.
        if (!CRectF::contains({-1, -1, 2, 2}, dx, dy)) {
            // The map point first touched ends under the release point.
            m_View->setPivotAndCenter({m_PressPoint.x + dx - m_PressOffset.x, m_PressPoint.y + dy - m_PressOffset.y},
                                      m_PressMapPoint);
            m_View->applyView();
            // The drag ends when this commit's render reports back.
            m_bCommitted.store(true);
            requestRender(true);
            return;
        }
        // A tap: 1 mm each way.
        m_bCommitted.store(false);
        m_bDragging.store(false);
        m_DragOffsetX.store(0);
        m_DragOffsetY.store(0);
    }
    notify(DragFinished);
}

void CNavcoreDrawer::beginZoom() {
    // A second pinch during the commit's render keeps the current factor as its starting point, as
    // beginDrag does for offsets.
    const bool wasZooming = m_bZooming.load();
    if (wasZooming && m_View->isBusy()) {
        m_View->interrupt();
        m_ZoomFactorAtPress.store(m_ZoomFactor.load());
    } else {
        m_View->waitIdle();
        m_ZoomFactorAtPress.store(1.0f);
        // A zoom committed but not yet rendered left its factor behind; the
        // base now holds it, so the new zoom starts from 1.
        m_ZoomFactor.store(1.0f);
        m_ZoomBaseScale.store(m_View->getScale());
    }
    if (!wasZooming) notify(ZoomStarted);
    m_bZooming.store(true);
}

void CNavcoreDrawer::setZoomFactor(float f) {
    if (!m_bZooming.load()) return;
    const float base = m_ZoomBaseScale.load();
    // Keeps base × f within range. For example, base 1000 and f 0.2 give 200, so f becomes 0.5.
    if (base * f < kMinScale) f = kMinScale / base;
    if (base * f > kMaxScale) f = kMaxScale / base;
    m_ZoomFactor.store(f);
}

void CNavcoreDrawer::endZoom() {
    // Decided under the commit lock, which the render's report of a zoom
    // also takes: a render that reports after this sees the pending commit.
    std::lock_guard<std::mutex> guard(m_CommitLock);
    if (!m_bZooming.load()) return;
    if (m_View->isBusy()) {
        m_bCommitPending.store(true);
        // The running render may have made its report already and only not
        // let go of the render lock yet: the render woken here reports
        // after it and takes the commit.
        requestRender(true);
        return;
    }
    // For example, base 10000 and factor 1.5 commit the scale 15000.
    m_View->setScale(m_ZoomFactor.load() * m_ZoomBaseScale.load());
    m_bCommitted.store(true);
    requestRender(true);
}

// Called back by the view when a render ends. It resolves a gesture first, then shows the image
// only if the render completed.
void CNavcoreDrawer::renderFinished(bool interrupted) {
    if (m_bDragging.load()) {
        {
            std::lock_guard<std::mutex> guard(m_CommitLock);
            // A drag released while this render ran: its last offset wins,
            // whether the render was interrupted or completed. The image of
            // the centre before is not shown.
            if (m_bCommitPending.exchange(false)) {
                const CRectF shown = drawRect();
                // The map point at the shown centre minus the offset becomes the new centre. For
                // example, rect {0, 0, 100, 80} with offset (10, -5) gives (40, 45).
                const CPointF centre{shown.x + shown.width / 2 - m_DragOffsetX.load(),
                                     shown.y + shown.height / 2 - m_DragOffsetY.load()};
                m_View->setCenter(m_View->mapPointAt(centre));
                m_bCommitted.store(true);
                requestRender(true);
                return;
            }
            // This is the report of the commit's own render. An interrupted one keeps the gesture
            // open; a completed one ends it.
            m_bCommitted.store(false);
            if (interrupted) return;
            m_bDragging.store(false);
            m_DragOffsetX.store(0);
            m_DragOffsetY.store(0);
        }
        notify(DragFinished);
    } else if (m_bZooming.load()) {
        {
            std::lock_guard<std::mutex> guard(m_CommitLock);
            // A zoom released while this render ran: its last factor wins,
            // whether the render was interrupted or completed. The image of
            // the scale before is not shown.
            if (m_bCommitPending.exchange(false)) {
                m_View->setScale(m_ZoomFactor.load() * m_ZoomBaseScale.load());
                m_bCommitted.store(true);
                requestRender(true);
                return;
            }
            m_bCommitted.store(false);
            if (interrupted) return;
            m_bZooming.store(false);
            m_ZoomFactor.store(1.0f);
            m_ZoomFactorAtPress.store(1.0f);
        }
        notify(ZoomEnded);
    }
    // A render that did not complete is never shown.
    if (interrupted) return;
    drawOverlays();
    m_View->flip();
    notify(RenderShown);
    // The main thread repaints the map's rectangle with the new image.
    CBaseApp::SetNeedsDisplay(drawRect());
}

void CNavcoreDrawer::notify(int32_t code) {
    std::vector<MapViewNotification*> chain;
    {
        std::lock_guard<std::mutex> guard(m_ListLock);
        // A copy, so callbacks run without m_ListLock held and can add or remove notifications.
        chain = m_Notify;
    }
    for (MapViewNotification* node : chain) {
        CListenerCalls::Call call;
        {
            // Removed since the copy: not called any more. The call is
            // entered under the lock, so a removal waits for it.
            std::lock_guard<std::mutex> guard(m_ListLock);
            if (std::find(m_Notify.begin(), m_Notify.end(), node) == m_Notify.end()) continue;
            call = m_NotifyCalls.enter(node);
        }
        // Muted nodes and nodes without a callback are skipped but stay in the list.
        if (!node->muted && node->callback) node->callback(code);
    }
}

void CNavcoreDrawer::addNotification(MapViewNotification* node) {
    std::lock_guard<std::mutex> guard(m_ListLock);
    // Newest first; a node already listed is not added again.
    if (std::find(m_Notify.begin(), m_Notify.end(), node) == m_Notify.end()) m_Notify.insert(m_Notify.begin(), node);
}

void CNavcoreDrawer::removeNotification(MapViewNotification* node) {
    {
        std::lock_guard<std::mutex> guard(m_ListLock);
        m_Notify.erase(std::remove(m_Notify.begin(), m_Notify.end(), node), m_Notify.end());
    }
    // Returns only after any call already entered on the node has finished.
    m_NotifyCalls.waitUntilIdle(node);
}

std::vector<MapViewNotification*> CNavcoreDrawer::notificationChain() {
    std::lock_guard<std::mutex> guard(m_ListLock);
    return m_Notify;
}

void CNavcoreDrawer::drawOverlays() {
    CRefPtr<CGraphContext> target = m_View->targetContext();
    if (!target) return;
    // Held for the whole walk: a removal waits until the overlay it removes
    // has finished drawing. An overlay may remove itself while it draws.
    std::lock_guard<std::recursive_mutex> guard(m_OverlayLock);
    // Walks a copy, so an erase does not disturb the loop; the listed check skips overlays removed
    // during the walk.
    const std::vector<CRefPtr<COptionalMapDrawer>> overlays = m_ViewListeners;
    for (const CRefPtr<COptionalMapDrawer>& overlay : overlays) {
        const bool listed = std::find(m_ViewListeners.begin(), m_ViewListeners.end(), overlay) != m_ViewListeners.end();
        if (listed && overlay->isVisible()) overlay->draw(*this, *target);
    }
}

void CNavcoreDrawer::addViewListener(const CRefPtr<COptionalMapDrawer>& overlay) {
    // Null is ignored. Newest first, with no duplicates.
    if (!overlay) return;
    std::lock_guard<std::recursive_mutex> guard(m_OverlayLock);
    if (std::find(m_ViewListeners.begin(), m_ViewListeners.end(), overlay) == m_ViewListeners.end())
        m_ViewListeners.insert(m_ViewListeners.begin(), overlay);
}

void CNavcoreDrawer::removeViewListener(COptionalMapDrawer* overlay) {
    // Declared before the guard, so it is destroyed after the guard unlocks. Destroying the
    // overlay's last reference then happens outside the lock.
    CRefPtr<COptionalMapDrawer> last;  // released after the lock
    std::lock_guard<std::recursive_mutex> guard(m_OverlayLock);
    for (auto it = m_ViewListeners.begin(); it != m_ViewListeners.end(); ++it)
        if (it->get() == overlay) {
            last = *it;
            m_ViewListeners.erase(it);
            return;
        }
}

void CNavcoreDrawer::showMessage(const std::vector<std::string>& lines, int64_t durationMs) {
    {
        std::lock_guard<std::mutex> guard(m_MessageLock);
        m_MessageLines = lines;
        m_MessageDuration = durationMs;
        // A start of 0 means the timer starts at the next paint. A duration of 0 keeps the message
        // until it is replaced.
        m_MessageShownSince = 0;
    }
    // An empty list clears the message without asking for a repaint.
    if (!lines.empty()) CBaseApp::SetNeedsDisplay(drawRect());
}

CRectF CNavcoreDrawer::drawRect() {
    std::lock_guard<std::mutex> guard(m_RectLock);
    return m_DrawRect;
}

void CNavcoreDrawer::setDrawRect(const CRectF& rect) {
    std::lock_guard<std::mutex> guard(m_RectLock);
    m_DrawRect = rect;
}

void CNavcoreDrawer::drawMessages(const CRectF& rect, CGraphContext& gc) {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> guard(m_MessageLock);
        if (m_MessageLines.empty()) return;
        if (m_MessageDuration != 0) {
            const int64_t now = clock();
            // For example, a duration of 3000 and a first paint at 10000 clear the message at the
            // first paint after 13000.
            if (m_MessageShownSince == 0) {
                m_MessageShownSince = now;
            } else if (now - m_MessageShownSince > m_MessageDuration) {
                m_MessageDuration = m_MessageShownSince = 0;
                m_MessageLines.clear();
                return;
            }
        }
        lines = m_MessageLines;
    }
    const ColorF text = theme_text_color(true);
    gc.setFillColor(text.r, text.g, text.b, text.a);
    const CPointF screen = gc.pixelToMm(gc.getSize().x, gc.getSize().y);
    const float count = float(lines.size());
    // count is at least 1 here. The line height is the smaller of half a line's share of the
    // rectangle and 10 % of the screen height. For example, 2 lines, height 80 and a 60 mm screen
    // give min(20, 6) = 6. Lines are 2h apart and the block is centred.
    const float h = std::min(rect.height / (2 * count), screen.y * 0.1f);
    float baseline = rect.y + rect.height / 2 - count * h / 2;
    for (const std::string& line : lines) {
        float size = h;
        const CString t(line.c_str());
        // Each line's font size is fitted to the width, and the line is centred horizontally by
        // the width returned.
        const float width = fit_font_size_to_width(gc, t, size, rect.width, 1.0f);
        gc.setTextPosition(rect.x + (rect.width - width) / 2, baseline);
        gc.showText(line.data(), line.size());
        baseline += 2 * h;
    }
}

bool CNavcoreDrawer::autoScale(float speedMs, bool remember) {
    float scale = 0;
    bool changed = false;
    // False when the auto-zoom step gives no advice. A new scale is set only when the step reports
    // a change, and it is clamped by setScale.
    if (!m_AutoZoom.step(speedMs, remember, m_View->is3D(), m_View->getScale(), scale, changed)) return false;
    if (changed) setScale(scale);
    return true;
}

void CNavcoreDrawer::onMapDatasetEvent(int32_t event) {
    if (event == MapOpened) {
        m_bMapOpen.store(true);
    } else if (event == MapWillBeDestroyed && m_bMapOpen.load()) {
        // A closing dataset stops the running render and waits for the thread to go idle before
        // the map counts as closed.
        m_View->interrupt();
        platform::sleep_ms(1);
        m_View->waitIdle();
        m_bMapOpen.store(false);
    }
}

void CNavcoreDrawer::onStatus(int kind) {
    // Renders on kind 0, or on kind 1 while the transfer state is 0. No render happens without an
    // open map or during a gesture, and the request is not urgent.
    if (kind != 0 && !(kind == 1 && transferState() == 0)) return;
    if (!m_bMapOpen.load() || m_bZooming.load() || m_bDragging.load()) return;
    requestRender(false);
}

}  // namespace zozodi
