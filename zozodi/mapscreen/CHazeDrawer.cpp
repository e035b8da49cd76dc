/*
 * Paints the wrapped background, then fills the rectangle with the haze, or with the active
 * scheme's alternate haze colour when no map is open.
 */
#include "zozodi/mapscreen/CHazeDrawer.h"

#include <cmath>

#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/host/HostState.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CHazeDrawer, CFillControlDrawer, "zozodi.background.drawer.haze")

void CHazeDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const ColorF haze = theme_haze_color();
    // An opaque haze would cover the background whole: it is not drawn then.
    const bool opaqueHaze = m_bHaze && !(std::fabs(1.0f - haze.a) > 0.001f);
    if (m_Background && !opaqueHaze) m_Background->draw(rect, gc);
    if (!m_bHaze) return;
    // Opacity was judged on the map haze, so with no map open the background is still skipped
    // whenever the map haze is opaque.
    const ColorF fill = host_map_opened() ? haze : ColorSettingsList::instance().getActive()->getHazeAltColor();
    setColor(fill.r, fill.g, fill.b, fill.a);
    CFillControlDrawer::draw(rect, gc);
}

}  // namespace zozodi
