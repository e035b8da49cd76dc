/*
 * Fills in the address search's parts of the shared map browse drawer: the bar's cells, the
 * strip's two lines and Houses button, the regions a tap can hit and the timer's end. Setting
 * either line drops the cached strip layer so the next paint redraws it, and updateBar reevaluates
 * Add bookmark and the third cell before the bar is used. The strip shows only while the first
 * line is not empty, and the Houses button only while houses are available.
 */
#include "zozodi/search/CAddrSrchMapDrawer.h"

#include "zozodi/api/CAppScreenCommands.h"
#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/search/IPointTarget.h"
#include "zozodi/search/ResultBookmarks.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddrSrchMapDrawer, CDrawer, "zozodi.addrsrch_map.drawer")

namespace {

// The shown length is the string's byte size less one.
void showText(CGraphContext& gc, const CString& text, float x, float y) {
    gc.setTextPosition(x, y);
    gc.showText(text.c_str(), text.byteSize() - 1);
}

}  // namespace

CAddrSrchMapDrawer::CAddrSrchMapDrawer() {
    // Cells are added in BarItem order, so index 3 is addBookmark; it stays disabled until
    // updateBar checks it.
    m_Bar.addItem(CString("T_ID_BACK"));
    m_Bar.addItem(CString("T_ID_TO_MAP"));
    m_Bar.setItemEnabled(m_Bar.addItem(CString("T_ID_TIPS")), false);
    m_Bar.addItem(CString("T_ID_ADD_BOOKMARK"));
    m_Bar.setItemEnabled(addBookmark, false);
    make_text_id(m_Houses, "T_ID_HOUSES");
}

CAddrSrchMapDrawer::~CAddrSrchMapDrawer() {
    // The tick reaches this drawer: no tick may outlive it.
    stopTimer();
    release_text_id(m_Houses);
}

CRectF CAddrSrchMapDrawer::region(Region region) const {
    switch (region) {
        case marker: return markerRect();
        case topStrip: return topRect();
        case buttonBar: return barRect();
        case housesButton: return stripButtonRect();
        case infoStrip: return infoRect();
        case mapArea: return mapRect();
        // mapArea and unknown regions give an empty rect.
        default: return {};
    }
}

void CAddrSrchMapDrawer::setFirstLine(const CString& text) {
    m_FirstLine = text;
    dropInfoLayer();
}

void CAddrSrchMapDrawer::setSecondLine(const CString& text) {
    m_SecondLine = text;
    dropInfoLayer();
}

void CAddrSrchMapDrawer::setHousesPressed(bool on) {
    m_bHousesPressed = on;
    // Only the button's rect is repainted.
    request_redraw(stripButtonRect());
}

bool CAddrSrchMapDrawer::addBookmarkEnabled() const {
    return result_bookmarks() != nullptr && add_bookmark_button_enabled();
}

int32_t CAddrSrchMapDrawer::hitRegion(CPointF p) const {
    // The button is tried before the strip, so with Houses off its place answers infoStrip;
    // mapArea is never returned.
    if (holds(markerRect(), p)) return marker;
    if (holds(topRect(), p)) return topStrip;
    if (holds(barRect(), p)) return buttonBar;
    if (holds(stripButtonRect(), p)) return m_bHouses ? housesButton : infoStrip;
    if (holds(infoRect(), p)) return infoStrip;
    return none;
}

void CAddrSrchMapDrawer::refreshUseCell() {
    IPointTarget* target = route_to_link()[1].load();
    const CString title = target ? target->getTitle() : CString();
    // An empty caption, or no screen beneath, leaves Tips disabled.
    m_Bar.setItemText(tips, title.empty() ? CString("T_ID_TIPS") : title);
    m_Bar.setItemEnabled(tips, !title.empty());
}

void CAddrSrchMapDrawer::updateBar() {
    m_Bar.setItemEnabled(addBookmark, addBookmarkEnabled());
    refreshUseCell();
}

// The distance is drawn first at the right and returns its width; the first line gets what is
// left. With W 400, a button 80 wide and a distance 60 wide, mw is 8, the button goes at x 252 and
// the first line fits in 244.
void CAddrSrchMapDrawer::drawInfoPanel(CGraphContext& gc, float W, float H) {
    gc.setAntialias(true);
    const float mw = 0.02f * W;
    setFill(gc, theme_haze_color());
    gc.fillRect({0, 0, W, H});
    gc.setFontSize(kThemeFont, 0.4f * H * screen_text_scale());
    const float yb = 0.45f * H;
    const float x0 = mw;
    setFill(gc, theme_text_color(false));
    const float D = drawDistance(gc, W, yb, mw, false);
    float L = W - D;
    if (m_bHouses) {
        const float x = W - stripButtonRect().width - D - mw;
        setStripButtonX(infoRect().x + x);
        L = x;
    }
    setFill(gc, theme_text_color(true));
    showText(gc, fit_text_to_width(m_FirstLine, gc, L - x0), x0, yb);
    setFill(gc, theme_text_color(false));
    gc.setFontSize(kThemeFont, 0.3f * H * screen_text_scale());
    // The second line gets 96% of the space the first line ends at, at a smaller size.
    showText(gc, fit_text_to_width(m_SecondLine, gc, 0.96f * L), x0, H - 0.15f * H);
}

void CAddrSrchMapDrawer::drawStripButton(CGraphContext& gc) { drawButton(gc, m_bHousesPressed, m_Houses, 0.7f); }

}  // namespace zozodi
