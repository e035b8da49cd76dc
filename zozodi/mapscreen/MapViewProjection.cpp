/*
 * Converts between map units and the target's millimetres through the view's renderer, going by
 * way of pixels with the target's graph context, and gives the size of the renderer's viewport in
 * millimetres.
 */
#include "zozodi/mapscreen/MapViewProjection.h"

#include "navcore/render/render_manager.h"
#include "zozodi/mapscreen/CRenderThreadProc.h"

namespace zozodi {

bool CRenderViewProjection::mapToScreen(navcore::Map_point map, CPointF& out) {
    navcore::Render_manager* rm = m_View.renderer();
    CRefPtr<CGraphContext> gc = m_View.targetContext();
    // Without a renderer or a target context no conversion is tried and `out` stays as it was.
    if (!rm || !gc) return false;
    const int32_t point[2] = {map.x, map.y};
    int32_t pixel[2] = {0, 0};
    // Rows from the top, as the target's context counts them.
    navcore::Identity_map_view identity;
    if (!rm->map_to_screen_point(identity, pixel, point)) return false;
    out = gc->pixelToMm(float(pixel[0]), float(pixel[1]));
    return true;
}

bool CRenderViewProjection::screenToMap(CPointF screen, navcore::Map_point& out) {
    navcore::Render_manager* rm = m_View.renderer();
    CRefPtr<CGraphContext> gc = m_View.targetContext();
    if (!rm || !gc) return false;
    const CPointF p = gc->mmToPixel(screen.x, screen.y);
    // The casts truncate toward zero: 10.9 pixels becomes 10.
    const int32_t pixel[2] = {int32_t(p.x), int32_t(p.y)};
    int32_t map[2] = {0, 0};
    navcore::Identity_map_view identity;
    if (!rm->screen_to_map_point(identity, map, pixel)) return false;
    out = {map[0], map[1]};
    return true;
}

float CRenderViewProjection::getScale() { return m_View.getScale(); }

CPointF CRenderViewProjection::viewSizeMm() {
    navcore::Render_manager* rm = m_View.renderer();
    CRefPtr<CGraphContext> gc = m_View.targetContext();
    if (!rm || !gc) return {};
    int32_t rect[4];
    {
        // The rectangle is copied under the viewport mutex so that a concurrent update cannot
        // leave a mix of old and new edges.
        navcore::Mutex_guard guard(rm->viewport_info_mutex);
        for (int i = 0; i < 4; ++i) rect[i] = rm->viewport.rect[i];
    }
    const float w = float(rect[2] - rect[0]), h = float(rect[3] - rect[1]);
    // Pixels over dots per inch, times 25.4: 480 pixels at 96 dpi give 127 mm.
    return {w / gc->getDpiX() * 25.4f, h / gc->getDpiY() * 25.4f};
}

}  // namespace zozodi
