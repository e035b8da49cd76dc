#pragma once
// The map view record and the runnable of the thread "Renderer": it owns
// the screen's engine renderer (published in the engine environment while
// the thread runs), keeps two render targets of the view's size, renders
// into one whenever it is woken while a map is open and lets the screen
// show the other. The view fields (centre, pivot, anchor, scale, angle,
// display mode, route colours) are handed to the renderer before each
// render.
//
// Locks: the render lock is held for a whole render and while the targets
// are made again; the swap lock guards the index of the target being drawn
// against the paint (taken inside the render lock, never the other way);
// the apply lock guards the view fields against their transfer. Flags that
// both threads write are atomics.
//
// The renderer is made by the painting thread (the first resize) while
// "Renderer" may already be awake (a map opening or a position asks for a
// render before the first paint): both threads read it through an atomic
// pointer that is set only once the renderer is fully set up; the owning
// reference changes only under the render lock.
//
// Every position of this record is in the graph context's millimetres;
// only the renderer works in target pixels.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/mutex.h"
#include "navcore/render/render_manager.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CWinHandle.h"
#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/graphics/CGraphContext.h"
#include "zozodi/graphics/CGraphLayer.h"

namespace zozodi {

class ColorSettingsList;

// Told after each render, on "Renderer", inside the render lock. A render
// that did not complete (interrupted, or failed) reports interrupted: it is
// never shown.
class IRenderListener {
public:
    virtual ~IRenderListener() = default;
    virtual void renderFinished(bool interrupted) = 0;
};

class CRenderThreadProc : public CRunnable {
public:
    explicit CRenderThreadProc(ColorSettingsList* schemes = nullptr);
    ~CRenderThreadProc() override;

    // The thread loop: waits for a wake-up or the stop; renders while a map
    // is open. On leaving, withdraws and destroys the renderer and releases
    // the targets.
    int run() override;

    // Makes the renderer from the engine's product properties and publishes
    // it; nothing without product properties.
    void create();
    // New targets of the rectangle's size from the graph context; false
    // (and no targets: nothing renders or shows) when they cannot be made.
    bool resize(const CRectF& rect, CGraphContext& gc);
    // One render into the hidden target; `timeLimit` in ms (-1: none).
    void doRender(int64_t timeLimit);
    // Hands the view fields to the renderer when they changed.
    void applyView();

    // The rotation decision: from the device's and the user's orientation
    // when both are reported, else a target taller than wide turns.
    static bool decideRotate90(int deviceOrientation, int userOrientation, float width, float height);

    // ---- what the map drawer uses
    void setListener(IRenderListener* listener) { m_pListener.store(listener); }
    // True when the scale moved by more than 0.001.
    bool setScale(float scale);
    float getScale() const { return m_Scale.load(); }
    void setView(navcore::Map_point center, float scale, float angle, bool applyNow);
    void setAnchor(float x, float y);
    // The screen's controls over the map (window millimetres): the renderer
    // places no label under them from the next fresh render on.
    void setLabelKeepOut(const std::vector<CRectF>& rects);
    CPointF anchor();
    void setDisplayMode(bool is3D, bool night);
    void setView3D(bool is3D);
    bool is3D() const { return m_b3D.load(); }
    // The night colours of the renderer; the display mode is pushed again.
    void setNight(bool night);
    bool night() const { return m_bNight.load(); }
    // The 3D view's tilt (radians); the display mode is pushed again.
    void setPerspectiveAngle(float radians);
    float perspectiveAngle() const { return m_PerspectiveAngle.load(); }
    bool displayModeChanged() const { return m_bDisplayModeChanged.load(); }
    // The centre shown at the anchor (the pivot moves to the anchor).
    void setCenter(navcore::Map_point center);
    // The centre shown at a given point of the view (millimetres).
    void setPivotAndCenter(CPointF pivot, navcore::Map_point center);
    // The map point under a point of the view (millimetres), through the
    // renderer's current view; (0, 0) without a renderer.
    navcore::Map_point mapPointAt(CPointF point);
    // Busy while a render runs (never waits).
    bool isBusy();
    // Waits until no render runs.
    void waitIdle();
    // Signals the wake event, first raising "Renderer" when urgent.
    void wake(bool urgent);
    // How many wake-ups were asked for (for diagnostics and tests).
    uint64_t wakeCount() const { return m_WakeCount.load(); }
    // Ends a running render early; it reports interrupted.
    void interrupt();
    // Makes the just-drawn target the one shown (the listener calls it).
    void flip();
    // The target the screen shows, and the one being drawn.
    CRefPtr<CGraphLayer> shownTarget();
    CRefPtr<CGraphContext> targetContext();
    int renderIndex();

    // The map screen's flag of the layer style commands.
    std::atomic<bool>& routeColorsChangedFlag() { return m_bRouteColorsChanged; }
    // The four route colours of the active scheme (body, passed body, frame,
    // passed frame) for the route colour settings: the scheme's own when all
    // are set, else the renderer's styles of the current scheme.
    std::array<ColorF, 4> routeColorsForSettings();

    navcore::Render_manager* renderer() const { return m_pRenderer.load(std::memory_order_acquire); }
    navcore::Map_point center();
    bool rotated() const { return m_bRotate90.load(); }
    bool firstRender() const { return m_bFirstRender.load(); }
    void clearFirstRender() { m_bFirstRender.store(false); }
    bool dirty() const { return m_bDirty.load(); }

    // Whether a map is open: the host's flag unless a test puts its own.
    std::function<bool()> mapOpen;

private:
    void pushRouteColors();
    void applyDisplayMode(navcore::Render_manager& rm);
    void releaseRenderer();
    ColorSettingsList& schemes();

    ColorSettingsList* m_pSchemes;
    CRefPtr<CWinHandle> m_WakeEvent;
    // The owner (changed under m_RenderLock) and the published pointer.
    navcore::Shared_ptr<navcore::Render_manager> m_Renderer;
    std::atomic<navcore::Render_manager*> m_pRenderer{nullptr};
    CRefPtr<CGraphLayer> m_Targets[2];
    int m_RenderIndex = 0;
    navcore::CMutex m_RenderLock;
    navcore::CMutex m_SwapLock;
    navcore::CMutex m_ApplyLock;
    CRectF m_Rect;
    std::atomic<bool> m_b3D{false};
    std::atomic<float> m_PerspectiveAngle{1.0471976f};
    std::atomic<bool> m_bNight{false};
    std::atomic<bool> m_bDisplayModeChanged{true};
    float m_Anchor[2] = {0.5f, 0.5f};
    float m_Pivot[2] = {0, 0};
    navcore::Map_point m_Center;
    std::atomic<float> m_Scale{25000250.0f};
    float m_Angle = 0.0f;
    std::atomic<bool> m_bDirty{true};
    std::atomic<bool> m_bScaleChanged{false};
    std::atomic<IRenderListener*> m_pListener{nullptr};
    std::atomic<bool> m_bFirstRender{true};
    std::atomic<bool> m_bRotate90{false};
    std::atomic<bool> m_bInterrupted{false};
    navcore::Shared_ptr<navcore::Viewport_colour_source> m_ColorAdjuster;
    std::atomic<bool> m_bRouteColorsChanged{true};
    std::atomic<uint64_t> m_WakeCount{0};
};

}  // namespace zozodi
