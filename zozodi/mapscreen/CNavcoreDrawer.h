#pragma once
// "zozodi.drawer.navcore": the map screen's drawer. It does not draw the
// map itself: it owns the map view record with its thread "Renderer"
// (CRenderThreadProc), asks it to render, and at every paint copies the
// last finished image to the screen, moved while the user drags the map
// and stretched while a zoom button is held. It carries the drag, tap and
// zoom state, the auto-zoom step, the chain of on-map widgets it notifies
// (0 zoom started, 1 zoom ended, 2 drag started, 3 drag finished or tap,
// 4 render shown, 5 view mode changed), the overlays drawn into each
// finished image and a few message lines over the map.
//
// Threads: paint, pointer handling and the setters run on the main thread;
// renderFinished and the overlays on "Renderer"; the engine host's and the
// traffic transfer's notifications on theirs. The interaction state is made
// of atomics; the chain and the overlay list are walked on a copy taken
// under their lock, and a node or listener removed is never called again.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "navcore/geo_math.h"
#include "zozodi/base/CListenerCalls.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/host/IMapDatasetListener.h"
#include "zozodi/mapscreen/COptionalMapDrawer.h"
#include "zozodi/mapscreen/CRenderThreadProc.h"
#include "zozodi/mapscreen/MapViewScale.h"
#include "zozodi/online/IJamTransferListener.h"

namespace zozodi {

class CThread;

// A node of the notification chain.
struct MapViewNotification {
    std::function<void(int32_t code)> callback;
    bool muted = false;
};

class CNavcoreDrawer : public CDrawer,
                       public IRenderListener,
                       public IMapDatasetListener,
                       public IJamTransferListener {
    ZOZODI_CLASS(CNavcoreDrawer)
public:
    enum Code { ZoomStarted = 0, ZoomEnded = 1, DragStarted = 2, DragFinished = 3, RenderShown = 4, ViewModeChanged = 5 };

    CNavcoreDrawer();
    ~CNavcoreDrawer() override;

    // The one drawer of the process while it lives.
    static CNavcoreDrawer* instance();

    void draw(const CRectF& rect, CGraphContext& gc) override;

    void setScale(float scale);
    float getScale() { return m_View->getScale(); }
    void setCenter(navcore::Map_point center);
    void setViewMode(bool is3D);
    void requestRender(bool urgent);

    void beginDrag(CPointF point);
    void onDrag(CPointF point);
    void endDrag();
    void beginZoom();
    void setZoomFactor(float factor);
    void endZoom();
    bool dragging() const { return m_bDragging.load(); }
    // How far the image under a running drag is moved, mm.
    CPointF dragOffset() const { return {m_DragOffsetX.load(), m_DragOffsetY.load()}; }
    bool zooming() const { return m_bZooming.load(); }
    bool commitPending() const { return m_bCommitPending.load(); }
    float zoomFactor() const { return m_ZoomFactor.load(); }
    // The scale the running zoom multiplies.
    float zoomBaseScale() const { return m_ZoomBaseScale.load(); }

    // The notification chain, head first; a node added is the new head.
    // Nodes are called outside the chain's lock, on the notifying thread.
    // Once removeNotification has returned the node is not called again and
    // no other thread is inside its callback, so it may be destroyed; a node
    // removed from inside its own callback is still in that call (see
    // CListenerCalls).
    void addNotification(MapViewNotification* node);
    void removeNotification(MapViewNotification* node);
    // A copy of the chain, head first (diagnostics and tests).
    std::vector<MapViewNotification*> notificationChain();
    // Overlays drawn into each finished image, newest first; the list holds
    // a reference to each. Once removeViewListener has returned, the overlay
    // is never called again.
    void addViewListener(const CRefPtr<COptionalMapDrawer>& overlay);
    void removeViewListener(COptionalMapDrawer* overlay);

    // What covers the map (window millimetres), so that no label is placed
    // under it: the screen's own controls (kScreenControls: buttons,
    // scaler, clock) and the current view's widgets (kViewWidgets). Taken
    // by the next paint and the fresh renders after it.
    enum KeepOutKind { kScreenControls = 0, kViewWidgets = 1 };
    // `owner` names who set the view's widgets, so that a view coming back
    // finds out that another one replaced them.
    void setLabelKeepOut(KeepOutKind kind, std::vector<CRectF> rects, const void* owner = nullptr);
    std::vector<CRectF> labelKeepOut();
    const void* viewWidgetsOwner();

    // Lines over the map for `durationMs` after the first paint that shows
    // them (0: until replaced).
    void showMessage(const std::vector<std::string>& lines, int64_t durationMs);
    bool autoScale(float speedMs, bool remember);
    CAutoZoom& autoZoom() { return m_AutoZoom; }

    CRenderThreadProc& view() { return *m_View; }
    bool mapOpen() const { return m_bMapOpen.load(); }
    // The rectangle of the last paint (empty before the first).
    CRectF drawRect();
    // Another screen showing the map in part of its rectangle for a while
    // (the next paint of a new rectangle sets it again).
    void setDrawRect(const CRectF& rect);
    // The drawer's copy of the view's night flag.
    void setNight(bool night) { m_bNight.store(night); }
    bool night() const { return m_bNight.load(); }
    // The message lines' clock (ms); tests put their own.
    std::function<int64_t()> clock;

    // IRenderListener, IMapDatasetListener, IJamTransferListener.
    void renderFinished(bool interrupted) override;
    void onMapDatasetEvent(int32_t event) override;
    void onStatus(int kind) override;
    // The transfer's state (0 idle) for kind 1; tests put their own.
    std::function<int32_t()> transferState;

private:
    void notify(int32_t code);
    void drawOverlays();
    void commitDrag(CPointF pivot, navcore::Map_point center);
    void drawMessages(const CRectF& rect, CGraphContext& gc);
    CPointF anchorPoint(const CRectF& rect) const;

    CRefPtr<CRenderThreadProc> m_View;
    CThread* m_pThread = nullptr;
    CRectF m_LastRect;
    std::mutex m_RectLock;  // m_DrawRect: written by the paint, read on "Renderer"
    CRectF m_DrawRect{0, 0, -0.0f, -0.0f};
    std::atomic<bool> m_bNight{false};
    std::atomic<bool> m_bMapOpen{false};
    std::atomic<bool> m_bDragging{false};
    navcore::Map_point m_PressMapPoint;
    CPointF m_PressPoint;
    std::atomic<float> m_DragOffsetX{0}, m_DragOffsetY{0};
    CPointF m_PressOffset;
    std::atomic<bool> m_bZooming{false};
    std::atomic<float> m_ZoomBaseScale{1.0f};
    std::atomic<float> m_ZoomFactor{1.0f};
    std::atomic<float> m_ZoomFactorAtPress{1.0f};
    std::atomic<bool> m_bCommitPending{false};
    // Held by endDrag, endZoom and by a render's report of a drag or a zoom:
    // a release is either seen by the report as a pending commit or comes
    // after it.
    std::mutex m_CommitLock;
    std::atomic<bool> m_bCommitted{false};
    std::mutex m_ListLock;
    std::vector<MapViewNotification*> m_Notify;  // head first
    CListenerCalls m_NotifyCalls;
    std::recursive_mutex m_OverlayLock;  // held while the overlays draw
    std::vector<CRefPtr<COptionalMapDrawer>> m_ViewListeners;
    CAutoZoom m_AutoZoom;
    std::mutex m_MessageLock;
    std::vector<std::string> m_MessageLines;
    int64_t m_MessageDuration = 0;
    int64_t m_MessageShownSince = 0;
    float m_Anchor[2] = {0.5f, 0.5f};
    std::mutex m_KeepOutLock;
    std::vector<CRectF> m_KeepOut[2];
    const void* m_pViewWidgetsOwner = nullptr;
    bool m_bKeepOutChanged = false;
};

}  // namespace zozodi
