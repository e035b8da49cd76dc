/*
 * Runs the "Renderer" loop and keeps the view record that the map drawer fills. Setters store
 * centre, pivot, anchor, scale and angle under the apply lock and mark the view dirty;
 * display-mode and route-colour changes only raise atomic flags. Each woken render first pushes
 * any flagged changes, then applyView hands a dirty view to the renderer, then the renderer draws
 * into the target at the render index under the render lock and the listener is told. flip then
 * makes that target the shown one, so the next render uses the other. resize must run before
 * anything renders: it makes the renderer on first use, the two targets, the rotation and the
 * pivot.
 */
#include "zozodi/mapscreen/CRenderThreadProc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "navcore/env.h"
#include "navcore/errors.h"
#include "navcore/render/highlight_styles.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/log.h"
#include "zozodi/base/CThread.h"
#include "zozodi/base/CrashReport.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/host/HostState.h"
#include "zozodi/mapscreen/MapRouteColors.h"
#include "zozodi/mapscreen/MapScreenHelpers.h"

namespace zozodi {
namespace {

// NaN and values of zero or below give 0, and values above 1 clamp to 255; the rest truncate, so
// 0.5 gives 127 (from 127.5).
uint8_t toByte(float v) {
    if (!(v > 0.0f)) return 0;
    return static_cast<uint8_t>(std::min(255.0f, v * 255.0f));
}

navcore::Rgba_colour toRgba(ColorF c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

// The reverse of toByte's scaling, channel by channel; alpha is always opaque, whatever the
// renderer's colour held.
ColorF fromRgba(navcore::Rgba_colour c) {
    return {c.r * 0.003921569f, c.g * 0.003921569f, c.b * 0.003921569f, 1.0f};
}

// Writes every byte of a new target once. The first render after the view
// is made goes into one target and the next into the other, which would
// otherwise take the page faults of its first touch inside that frame
// (about 190 for 800 x 480, some milliseconds): the frame after the first
// fix. Writing them here, where the targets are made, keeps that cost out
// of the frames the driver sees. A new target's pixels had no defined
// value before, and a render fills the background before it draws.
void touchTarget(CGraphLayer& target) {
    CGraphBuffer b;
    target.getBuffer(b);
    // A layer without pixels or with no rows is only released, not written.
    if (b.pixels && b.stride > 0 && b.height > 0) std::memset(b.pixels, 0, size_t(b.stride) * size_t(b.height));
    target.endAccess();
}

}  // namespace

// The renderer itself is not made here: create runs from the first resize, so until then
// renderer() is null and run skips its wakes.
CRenderThreadProc::CRenderThreadProc(ColorSettingsList* schemes)
    : m_pSchemes(schemes), m_WakeEvent(CWinHandle::createEvent(false, false)) {
    mapOpen = [] { return host_map_opened(); };
    m_ColorAdjuster = navcore::Shared_ptr<navcore::Viewport_colour_source>(new CColorAdjuster(this->schemes()));
    // The flag starts true, so the first render pushes the scheme's route colours; the destructor
    // disconnects it before the renderer goes.
    connectRouteColorsChangedFlag(&m_bRouteColorsChanged);
}

CRenderThreadProc::~CRenderThreadProc() {
    disconnectRouteColorsChangedFlag(&m_bRouteColorsChanged);
    releaseRenderer();
}

// Without a list given at construction, the program's shared list is used.
ColorSettingsList& CRenderThreadProc::schemes() { return m_pSchemes ? *m_pSchemes : ColorSettingsList::instance(); }

// Both orientations reported: only device 1 or 2 with user 3 or 4 turns, so (1, 3) turns and (1,
// 1) does not. Either one 0: the shape decides, so an 800 x 480 target stays and a 480 x 800 one
// turns.
bool CRenderThreadProc::decideRotate90(int device, int user, float width, float height) {
    if (device != 0 && user != 0) return (device == 1 || device == 2) && (user == 3 || user == 4);
    return width < height;
}

void CRenderThreadProc::create() {
    platform::log_printf("CRenderThreadProc::create()");
    navcore::Product_props* props = host_product_props();
    if (!props) {
        platform::log_printf("CRenderThreadProc::create(): no product properties");
        return;
    }
    navcore::Shared_ptr<navcore::Render_manager> renderer(new navcore::Render_manager(props));
    // Marked dirty so the renderer takes up the application options at its first render.
    renderer->app_options_dirty.store(1);
    applyDisplayMode(*renderer);
    renderer->set_viewport_source(m_ColorAdjuster);
    {
        // The environment entry lets other engine code reach this renderer; it is withdrawn first
        // in releaseRenderer.
        navcore::Env_write_lock lock;
        lock.env().render_manager = renderer;
    }
    {
        navcore::Mutex_guard guard(m_RenderLock);
        m_Renderer = renderer;
    }
    // Only now may "Renderer" find it: set up, and owned.
    m_pRenderer.store(renderer.get(), std::memory_order_release);
    platform::log_printf("CRenderThreadProc::create() done");
}

void CRenderThreadProc::releaseRenderer() {
    // The exchange makes a second call (run's exit, then the destructor) return at once, since the
    // pointer is already null.
    navcore::Render_manager* rm = m_pRenderer.exchange(nullptr, std::memory_order_acq_rel);
    if (!rm) return;
    {
        // Withdrawn first: no thread finds it in the environment once it goes.
        navcore::Env_write_lock lock;
        // Only cleared when the environment still names this renderer, so one that replaced it
        // stays published.
        if (lock.env().render_manager.get() == rm)
            lock.env().render_manager = navcore::Shared_ptr<navcore::Render_manager>();
    }
    // Taking the render lock waits for a running render to end before the renderer loses its
    // target and owner.
    navcore::Mutex_guard guard(m_RenderLock);
    rm->set_target_buffer(nullptr);
    m_Renderer.reset();
    // Taken inside the render lock, the same order as doRender, so the two cannot deadlock.
    navcore::Mutex_guard swap(m_SwapLock);
    m_Targets[0] = CRefPtr<CGraphLayer>();
    m_Targets[1] = CRefPtr<CGraphLayer>();
}

void CRenderThreadProc::applyDisplayMode(navcore::Render_manager& rm) {
    const bool is3D = m_b3D.load();
    // Mode 2 is the 3D view and 1 the flat one; the scheme name follows the night flag.
    rm.set_display_mode(is3D ? 2 : 1, m_bNight.load() ? "night" : "day");
    if (is3D) rm.set_viewport_perspective_angle(m_PerspectiveAngle.load());
}

int CRenderThreadProc::run() {
    CThread* self = thread();
    // The loop ends when waitAny returns false or the runnable has no thread; the renderer is then
    // released on this thread.
    while (self && self->waitAny(m_WakeEvent.get())) {
        // A wake may come before the first paint has made the renderer.
        if (mapOpen() && renderer()) doRender(-1);
    }
    releaseRenderer();
    return 0;
}

bool CRenderThreadProc::resize(const CRectF& rect, CGraphContext& gc) {
    {
        navcore::Mutex_guard apply(m_ApplyLock);
        m_Rect = rect;
    }
    // The first resize makes the renderer; later ones keep it and only remake the targets.
    if (!renderer()) create();
    navcore::Mutex_guard guard(m_RenderLock);
    CRefPtr<CGraphLayer> first = gc.createLayer(CPointF{rect.width, rect.height}, false);
    CRefPtr<CGraphLayer> second = gc.createLayer(CPointF{rect.width, rect.height}, false);
    for (CGraphLayer* t : {first.get(), second.get()})
        if (t) touchTarget(*t);
    {
        navcore::Mutex_guard swap(m_SwapLock);
        m_Targets[0] = first;
        m_Targets[1] = second;
        m_RenderIndex = 0;
        // Both targets or none: with one missing, the paint and the render find no target and skip
        // their work.
        if (!first || !second) m_Targets[0] = m_Targets[1] = CRefPtr<CGraphLayer>();
    }
    if (!first || !second) {
        platform::log_printf("CRenderThreadProc::resize(): no render targets (memory)");
        return false;
    }
    CGraphBuffer b;
    // The sizes come from the made layer in pixels, not from the millimetre rectangle, and decide
    // both the rotation and the renderer's viewport.
    m_Targets[0]->getBuffer(b);
    m_Targets[0]->endAccess();
    const int device = gc.deviceOrientation(), user = gc.userOrientation();
    const bool turn = decideRotate90(device, user, float(b.width), float(b.height));
    if (device != 0 && user != 0)
        platform::log_printf("CRenderThreadProc::resize(%d %d): device orientation %d, user %d: set m_bRotate90 to %d",
                             b.width, b.height, device, user, turn ? 1 : 0);
    else
        platform::log_printf(
            "CRenderThreadProc::resize(%d %d): device/user orientation unknown (%d / %d): set m_bRotate90 to %d",
            b.width, b.height, device, user, turn ? 1 : 0);
    m_bRotate90.store(turn);
    if (navcore::Render_manager* rm = renderer()) {
        rm->set_viewport(0, 0, b.width, b.height);
        rm->set_screen_dpi(gc.getDpiX(), gc.getDpiY());
    }
    {
        navcore::Mutex_guard apply(m_ApplyLock);
        // The pivot starts at the view's centre until applyView moves it to the anchor.
        m_Pivot[0] = rect.x + rect.width / 2;
        m_Pivot[1] = rect.y + rect.height / 2;
    }
    // With both flags set, the next applyView pushes the stored scale instead of reading the
    // renderer's back.
    m_bDirty.store(true);
    m_bFirstRender.store(true);
    return true;
}

void CRenderThreadProc::applyView() {
    navcore::Mutex_guard apply(m_ApplyLock);
    navcore::Render_manager* rm = renderer();
    CRefPtr<CGraphContext> gc = targetContext();
    // Nothing moves without a renderer, without a target, or when no field changed since the last
    // transfer.
    if (!rm || !gc || !m_bDirty.load()) return;
    int32_t v[4];
    {
        const navcore::Viewport_info info = rm->get_viewport_info();
        std::copy(info.rect, info.rect + 4, v);
    }
    const int32_t w = v[2] - v[0], h = v[3] - v[1];
    const bool turn = m_bRotate90.load();
    // The origin pixel: where the anchor lies in the target.
    const int32_t ox = turn ? int32_t(w * (1 - m_Anchor[1])) : int32_t(w * m_Anchor[0]);
    const int32_t oy = turn ? int32_t(h * m_Anchor[0]) : int32_t(h * (1 - m_Anchor[1]));
    rm->set_viewport_reference_point(ox, oy);
    const CPointF p = gc->mmToPixel(m_Pivot[0], m_Pivot[1]);
    // Rows flip again here: h - p.y turns the top-counted pixel into the renderer's bottom-counted
    // row.
    rm->set_viewport_center(int32_t(p.x), int32_t(h - p.y), m_Center.x, m_Center.y);
    // A turned target draws the map at 90 degrees to the screen; otherwise no screen angle.
    rm->set_viewport_screen_angle(turn ? float(90.0 * 3.14159265358979323846 / 180.0) : 0.0f);
    const float dpi = gc->getDpiX();
    // 1:N is N x 0.0254 / dpi ground metres a pixel, in map units at the
    // centre; read back the same way when only the renderer moved.
    if (m_bScaleChanged.load() || m_bFirstRender.load()) {
        rm->set_viewport_map_scale(navcore::units_per_pixel_from_map_scale(m_Scale.load(), m_Center.x, m_Center.y, dpi));
        m_bScaleChanged.store(false);
    } else {
        // A non-positive read-back is dropped, so m_Scale keeps its last good value.
        const float scale = navcore::map_scale_from_units_per_pixel(rm->get_viewport_map_scale(), m_Center.x, m_Center.y, dpi);
        if (scale > 0) m_Scale.store(scale);
    }
    rm->set_viewport_map_angle(m_Angle);
    // The map point under the anchor becomes the centre, the anchor the pivot.
    const CPointF pivot{m_Rect.x + m_Anchor[0] * m_Rect.width, m_Rect.y + m_Anchor[1] * m_Rect.height};
    const CPointF q = gc->mmToPixel(pivot.x, pivot.y);
    // Screen points of the conversion count rows from the top.
    navcore::Identity_map_view identity;
    const int32_t screen[2] = {int32_t(q.x), int32_t(q.y)};
    int32_t map[2];
    // When the conversion fails the centre stays as it was, but the pivot still moves to the
    // anchor.
    if (rm->screen_to_map_point(identity, map, screen)) m_Center = {map[0], map[1]};
    m_Pivot[0] = pivot.x;
    m_Pivot[1] = pivot.y;
    // Cleared only after a full transfer; the early return above leaves it set for the next
    // render.
    m_bDirty.store(false);
}

void CRenderThreadProc::doRender(int64_t timeLimit) {
    platform::log_printf("REN -- CRenderThreadProc::doRender(enter) -> renderTarget: %d, now: %lld", renderIndex(),
                         static_cast<long long>(platform::tick_count_ms()));
    navcore::Render_manager* rm = renderer();
    // Wakes before the first resize find no renderer and draw nothing.
    if (!rm) return;
    // exchange clears the flag as it reads it, so a setter running during this render raises it
    // again for the next one.
    if (m_bDisplayModeChanged.exchange(false)) applyDisplayMode(*rm);
    if (m_bRouteColorsChanged.exchange(false)) pushRouteColors();
    applyView();
    {
        navcore::Mutex_guard guard(m_RenderLock);
        CRefPtr<CGraphLayer> target;
        {
            navcore::Mutex_guard swap(m_SwapLock);
            // The index is read under the swap lock, so a flip cannot change the target halfway
            // through being chosen.
            target = m_Targets[m_RenderIndex];
        }
        if (target) {
            CGraphBuffer b;
            target->getBuffer(b);
            // Layers hold their rows top first; the renderer counts from
            // the bottom row.
            navcore::Render_target buffer(b.pixels, unsigned(b.width), unsigned(b.height), -b.stride);
            rm->set_target_buffer(&buffer);
            navcore::Render_result outcome;
            try {
                // -1 becomes the largest uint32_t value.
                outcome = rm->render(static_cast<uint32_t>(timeLimit));
            } catch (const navcore::E_store_db_error& e) {
                // A damaged map is refused (closed, its failure shown on the
                // map-opening screen); this thread goes on drawing.
                if (!report_damaged_map(e)) {
                    // The buffer is detached and the layer released before rethrowing, so the
                    // target is never left in the renderer or held open.
                    rm->set_target_buffer(nullptr);
                    target->endAccess();
                    throw;
                }
                // A refused map counts as a failed render: the listener hears interrupted and the
                // result is not shown.
                outcome = {navcore::Render_result::failed, navcore::String(e.what())};
            }
            rm->set_target_buffer(nullptr);
            target->endAccess();
            const bool completed = outcome.outcome == navcore::Render_result::completed;
            if (outcome.outcome == navcore::Render_result::failed)
                platform::log_printf("CRenderThreadProc::doRender(): the render failed: %s", outcome.error.c_str());
            // Told inside the render lock, so the listener's flip lands before another render can
            // start.
            if (IRenderListener* listener = m_pListener.load())
                listener->renderFinished(m_bInterrupted.load() || !completed);
        }
    }
    // Cleared even when no target existed, so an interrupt asked for during this pass never
    // carries over to the next render.
    m_bInterrupted.store(false);
    // Undoes the raise of an urgent wake or of waitIdle once the render is over.
    if (CThread* self = thread()) self->setPriority(0);
    platform::log_printf("REN -- CRenderThreadProc::doRender(leave) -> renderTarget: %d, now: %lld", renderIndex(),
                         static_cast<long long>(platform::tick_count_ms()));
}

void CRenderThreadProc::pushRouteColors() {
    navcore::Render_manager* rm = renderer();
    if (!rm) return;
    ColorSettings* active = schemes().getActive();
    const ColorF body = active->getRouteBodyColor(), passedBody = active->getPassedRouteBodyColor();
    const ColorF frame = active->getRouteFrameColor(), passedFrame = active->getPassedRouteFrameColor();
    // A negative alpha marks an unset colour: with any one unset, none is pushed and the renderer
    // keeps its own route styles.
    if (body.a < 0 || passedBody.a < 0 || frame.a < 0 || passedFrame.a < 0) return;
    navcore::set_route_colors(*rm, m_bNight.load() ? "night" : "day", toRgba(body), toRgba(passedBody), toRgba(frame),
                              toRgba(passedFrame));
}

std::array<ColorF, 4> CRenderThreadProc::routeColorsForSettings() {
    ColorSettings* active = schemes().getActive();
    std::array<ColorF, 4> c = {active->getRouteBodyColor(), active->getPassedRouteBodyColor(),
                               active->getRouteFrameColor(), active->getPassedRouteFrameColor()};
    // Without a renderer the scheme's colours come back as they are, negative alphas included.
    if (c[0].a >= 0 && c[1].a >= 0 && c[2].a >= 0 && c[3].a >= 0) return c;
    navcore::Render_manager* rm = renderer();
    if (!rm) return c;
    navcore::Rgba_colour line, done, casing, doneCasing;
    navcore::get_route_colors(*rm, m_bNight.load() ? "night" : "day", line, done, casing, doneCasing);
    return {fromRgba(line), fromRgba(done), fromRgba(casing), fromRgba(doneCasing)};
}

bool CRenderThreadProc::setScale(float scale) {
    navcore::Mutex_guard apply(m_ApplyLock);
    // Changes of 0.001 or less are ignored (5000 to 5000.0005 returns false), and so is NaN, since
    // the comparison is then false.
    if (!(std::fabs(scale - m_Scale.load()) > 0.001f)) return false;
    m_Scale.store(scale);
    m_bScaleChanged.store(true);
    m_bDirty.store(true);
    return true;
}

void CRenderThreadProc::setView(navcore::Map_point center, float scale, float angle, bool applyNow) {
    {
        navcore::Mutex_guard apply(m_ApplyLock);
        m_Center = center;
        m_Pivot[0] = m_Rect.x + m_Anchor[0] * m_Rect.width;
        // The pivot moves to the anchor, so the new centre is shown there.
        m_Pivot[1] = m_Rect.y + m_Anchor[1] * m_Rect.height;
        m_bDirty.store(true);
        // A non-positive scale keeps the old one, yet the scale flag is still raised, so the next
        // applyView pushes m_Scale rather than reading it back.
        if (scale > 0 && std::fabs(scale - m_Scale.load()) > 0.001f) m_Scale.store(scale);
        m_Angle = angle;
        m_bScaleChanged.store(true);
    }
    // The apply lock is released first because applyView takes it itself.
    if (applyNow) applyView();
}

void CRenderThreadProc::setAnchor(float x, float y) {
    navcore::Mutex_guard apply(m_ApplyLock);
    m_Anchor[0] = x;
    m_Anchor[1] = y;
    m_bDirty.store(true);
}

CPointF CRenderThreadProc::anchor() {
    navcore::Mutex_guard apply(m_ApplyLock);
    return {m_Anchor[0], m_Anchor[1]};
}

void CRenderThreadProc::setView3D(bool is3D) {
    m_b3D.store(is3D);
    m_bDisplayModeChanged.store(true);
}

void CRenderThreadProc::setNight(bool night) {
    m_bNight.store(night);
    m_bDisplayModeChanged.store(true);
}

void CRenderThreadProc::setPerspectiveAngle(float radians) {
    m_PerspectiveAngle.store(radians);
    m_bDisplayModeChanged.store(true);
}

void CRenderThreadProc::setCenter(navcore::Map_point center) {
    navcore::Mutex_guard apply(m_ApplyLock);
    m_Center = center;
    m_Pivot[0] = m_Rect.x + m_Anchor[0] * m_Rect.width;
    m_Pivot[1] = m_Rect.y + m_Anchor[1] * m_Rect.height;
    m_bDirty.store(true);
}

void CRenderThreadProc::setPivotAndCenter(CPointF pivot, navcore::Map_point center) {
    navcore::Mutex_guard apply(m_ApplyLock);
    m_Center = center;
    m_Pivot[0] = pivot.x;
    m_Pivot[1] = pivot.y;
    m_bDirty.store(true);
}

void CRenderThreadProc::setLabelKeepOut(const std::vector<CRectF>& rects) {
    // Reads the owning reference rather than the published pointer, and no lock is taken here.
    navcore::Render_manager* rm = m_Renderer.get();
    CRefPtr<CGraphContext> gc = targetContext();
    if (!rm || !gc) return;
    std::vector<std::array<int32_t, 4>> pixels;
    pixels.reserve(rects.size());
    for (const CRectF& r : rects) {
        // Rectangles whose width or height is zero, negative or NaN are skipped.
        if (!(r.width > 0) || !(r.height > 0)) continue;
        // Turned targets swap the axes: the corners' extremes are the box.
        const CPointF a = gc->mmToPixel(r.x, r.y), b = gc->mmToPixel(r.x + r.width, r.y + r.height);
        // Floor and ceil widen the box to whole pixels: corners (10.4, 20.7) and (50.2, 5.1) give
        // (10, 5, 51, 21).
        pixels.push_back({int32_t(std::floor(std::min(a.x, b.x))), int32_t(std::floor(std::min(a.y, b.y))),
                          int32_t(std::ceil(std::max(a.x, b.x))), int32_t(std::ceil(std::max(a.y, b.y)))});
    }
    rm->set_label_keep_out(std::move(pixels));
}

navcore::Map_point CRenderThreadProc::mapPointAt(CPointF point) {
    navcore::Render_manager* rm = renderer();
    CRefPtr<CGraphContext> gc = targetContext();
    if (!rm || !gc) return {};
    const CPointF p = gc->mmToPixel(point.x, point.y);
    // Rows from the top, as the conversion counts them.
    const int32_t screen[2] = {int32_t(p.x), int32_t(p.y)};
    int32_t map[2] = {0, 0};
    navcore::Identity_map_view identity;
    // A failed conversion gives the same default point as having no renderer.
    if (!rm->screen_to_map_point(identity, map, screen)) return {};
    return {map[0], map[1]};
}

void CRenderThreadProc::setDisplayMode(bool is3D, bool night) {
    m_b3D.store(is3D);
    m_bNight.store(night);
    m_bDisplayModeChanged.store(true);
}

navcore::Map_point CRenderThreadProc::center() {
    navcore::Mutex_guard apply(m_ApplyLock);
    return m_Center;
}

bool CRenderThreadProc::isBusy() {
    // try_lock never blocks; a free lock is released at once.
    if (!m_RenderLock.try_lock()) return true;
    m_RenderLock.unlock();
    return false;
}

void CRenderThreadProc::waitIdle() {
    CThread* self = thread();
    // Raised so a running render ends sooner while this thread blocks on the render lock.
    if (self) self->setPriority(1);
    m_RenderLock.lock();
    m_RenderLock.unlock();
    if (self) self->setPriority(0);
}

void CRenderThreadProc::wake(bool urgent) {
    // Counted before the event is set, so the count already includes the wake that a render
    // answers.
    m_WakeCount.fetch_add(1);
    if (urgent)
        if (CThread* self = thread()) self->setPriority(1);
    platform::event_set(m_WakeEvent->handle());
}

void CRenderThreadProc::interrupt() {
    // The flag makes the listener hear interrupted even when the renderer finishes anyway; the
    // renderer's own flag ends its work early.
    m_bInterrupted.store(true);
    if (navcore::Render_manager* rm = renderer()) rm->interrupt_flag.store(1);
}

void CRenderThreadProc::flip() {
    navcore::Mutex_guard swap(m_SwapLock);
    // Toggles between 0 and 1, so the target just drawn becomes the shown one.
    m_RenderIndex = (m_RenderIndex + 1) % 2;
}

int CRenderThreadProc::renderIndex() {
    navcore::Mutex_guard swap(m_SwapLock);
    return m_RenderIndex;
}

CRefPtr<CGraphLayer> CRenderThreadProc::shownTarget() {
    navcore::Mutex_guard swap(m_SwapLock);
    // The shown target is always the other index from the one being drawn.
    return m_Targets[(m_RenderIndex + 1) % 2];
}

CRefPtr<CGraphContext> CRenderThreadProc::targetContext() {
    CRefPtr<CGraphLayer> target;
    {
        navcore::Mutex_guard swap(m_SwapLock);
        target = m_Targets[m_RenderIndex];
    }
    // Null while there are no targets (before resize, or after it failed).
    return target ? target->getGraphContext() : CRefPtr<CGraphContext>();
}

}  // namespace zozodi
