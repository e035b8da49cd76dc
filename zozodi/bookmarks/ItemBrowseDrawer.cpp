/*
 * Paints a bookmark's or track's information strip and maps points to its regions. drawInfoPanel
 * lays the strip out from the right: the distance (when shown) at the far end, then the Delete
 * button, then the name fitted into what is left. It records the button's x and the name's
 * rectangle, which hitRegion then uses. The pressed flag only changes the button's picture, and
 * setName drops the strip's layer so the strip is painted again.
 */
#include "zozodi/bookmarks/ItemBrowseDrawer.h"

#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

namespace {

}  // namespace

ItemBrowseDrawer::ItemBrowseDrawer() {
    m_Bar.addItem(CString("T_ID_BACK"));
    m_Bar.addItem(CString("T_ID_TO_MAP"));
    make_text_id(m_Delete, "T_ID_DELETE");
}

ItemBrowseDrawer::~ItemBrowseDrawer() {
    // The tick reaches this drawer: no tick may outlive it.
    stopTimer();
    release_text_id(m_Delete);
}

void ItemBrowseDrawer::setName(const CString& text, bool force) {
    if (text == m_Name) {
        if (force) dropInfoLayer();
        return;
    }
    m_Name = text;
    dropInfoLayer();
}

void ItemBrowseDrawer::setDeletePressed(bool on) {
    m_bDeletePressed = on;
    request_redraw(deleteRect());
}

int32_t ItemBrowseDrawer::hitRegion(CPointF p) const {
    if (markerPlaced() && holds(markerRect(), p)) return marker;
    if (holds(topRect(), p)) return topStrip;
    if (holds(barRect(), p)) return buttonBar;
    // Before the first paint the name area is the whole information strip, so it wins over the
    // Delete button, which is tested after it.
    if (holds(m_bNameAreaSet ? m_NameArea : infoRect(), p)) return nameArea;
    if (holds(deleteRect(), p)) return deleteButton;
    if (holds(infoRect(), p)) return infoStrip;
    return none;
}

void ItemBrowseDrawer::drawInfoPanel(CGraphContext& gc, float W, float H) {
    gc.setAntialias(true);
    const float mw = 0.02f * W;
    setFill(gc, theme_haze_color());
    gc.fillRect({0, 0, W, H});
    gc.setFontSize(kThemeFont, 0.4f * H);
    const float yb = 0.45f * H;
    const float x0 = mw;
    setFill(gc, theme_text_color(false));
    const float D = showsDistance() ? drawDistance(gc, W, yb, mw, true) : 0;
    // With W 400, a Delete button 80 wide, no distance and mw 8, buttonX is 312: the name is
    // fitted into 304, and the name area is 296 wide.
    const float buttonX = W - deleteRect().width - D - mw;
    const CRectF strip = infoRect();
    setStripButtonX(strip.x + buttonX);
    setFill(gc, theme_text_color(true));
    const CString shown = fit_text_to_width(m_Name, gc, buttonX - x0);
    gc.setTextPosition(x0, yb);
    gc.showText(shown.c_str(), shown.byteSize() - 1);
    m_NameArea = {strip.x + x0, strip.y, buttonX - x0 - mw, strip.height};
    m_bNameAreaSet = true;
}

void ItemBrowseDrawer::drawStripButton(CGraphContext& gc) { drawButton(gc, m_bDeletePressed, m_Delete, -1); }

}  // namespace zozodi
