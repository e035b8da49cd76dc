/*
 * Lays out and paints the GPS source screen's frame around its content: the background, a title
 * strip and a bar of four buttons. layout sets the title strip to the top 9% of the given
 * rectangle and the bar to the bottom 12%, then fills the bar with the four texts. draw then
 * paints each part only where the graphics context's clip rectangle reaches it. draw relies on
 * layout having set both rectangles first.
 */
#include "zozodi/locationscreens/CLocationManagerDrawer.h"

#include "zozodi/location/CLocationManager.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLocationManagerDrawer, CDrawer, "zozodi.frame.drawer.LocationManagerDrawer")

const char* const CLocationManagerDrawer::kButtonTexts[4] = {"T_ID_BACK", "T_ID_TO_MAP", "T_ID_TIPS",
                                                             "T_ID_SETTINGS"};

void CLocationManagerDrawer::layout(const CRectF& r) {
    // Without this guard, a second call would append four more items to the bar.
    if (m_LaidOut) return;
    m_TitleRect = {r.x, r.y, r.width, 0.09f * r.height};
    m_TitlePanel.setRect(m_TitleRect);
    // For a height of 480 the bar is 57.6 tall and starts 422.4 below r.y, so it ends exactly at
    // the bottom edge.
    m_BarRect = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    m_Buttons.setRect(m_BarRect);
    for (const char* text : kButtonTexts) m_Buttons.addItem(CString(text));
    // Nothing shown here or in the screen's machine enables Tips again; button 4 stays disabled
    // until the machine's activate or install handling enables it.
    m_Buttons.setItemEnabled(kTips, false);
    m_Buttons.setItemEnabled(kButton4, false);
    m_Buttons.setBlankWhenDisabled(true);
    m_LaidOut = true;
}

void CLocationManagerDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    if (m_Background) m_Background->draw(rect, gc);
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    // The title panel is painted only while the manager is stopped; otherwise the strip is left to
    // what the provider's page draws there.
    if (!CLocationManager::instance().isRunning() && CRectF::intersects(clip, m_TitleRect)) m_TitlePanel.draw(gc);
    if (CRectF::intersects(clip, m_BarRect)) m_Buttons.draw(gc);
}

}  // namespace zozodi
