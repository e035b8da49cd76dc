/*
 * Paints the page of a search that found nothing and maps taps to its two areas. layout, run by
 * the first draw, keeps the whole rect for centring plus the title and bar rects. draw paints the
 * title and bar, then the searched text and the not-found message, centred at 45% and 60% of the
 * page height. The text comes from the virtual searchedText, which by default reads the given
 * search.
 */
#include "zozodi/search/CAddrSrchNotFoundDrawer.h"

#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/search/AddrSrchPageLayout.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/TapArea.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddrSrchNotFoundDrawer, CDrawer, "zozodi.drawer.addrsrch.not_found")

namespace {

// Centred by measured width; an empty text draws nothing.
void showCentred(CGraphContext& gc, const CString& text, const CRectF& page, float baseline) {
    if (text.empty()) return;
    gc.setTextPosition(page.x + (page.width - text_width(gc, text)) / 2, baseline);
    show_text(gc, text);
}

}  // namespace

// The program's object search at font sizes 7 and 5.
CAddrSrchNotFoundDrawer::CAddrSrchNotFoundDrawer() : CAddrSrchNotFoundDrawer(CObjectSearchResults::instance()) {}

CAddrSrchNotFoundDrawer::CAddrSrchNotFoundDrawer(CObjectSearchResults& results)
    : CAddrSrchNotFoundDrawer(results, 7.0f, 5.0f) {}

CAddrSrchNotFoundDrawer::CAddrSrchNotFoundDrawer(CObjectSearchResults& results, float textFont, float messageFont)
    : m_pResults(&results), m_TextFont(textFont), m_MessageFont(messageFont) {
    make_text_id(m_NotFound, "T_ID_NOT_FOUND");
    // Only Back is added; with setBlankWhenDisabled a disabled cell would paint blank.
    m_Bar.setBlankWhenDisabled(true);
    m_Bar.addItem(CString("T_ID_BACK"));
}

CAddrSrchNotFoundDrawer::~CAddrSrchNotFoundDrawer() { release_text_id(m_NotFound); }

void CAddrSrchNotFoundDrawer::layout(const CRectF& rect) {
    const AddrSrchPageLayout l = addrsrch_page_layout(rect);
    m_Page = rect;
    m_TitleRect = l.title;
    m_BarRect = l.bar;
    m_Title.setRect(l.title);
    m_Bar.setRect(l.bar);
    m_bLaidOut = true;
}

int32_t CAddrSrchNotFoundDrawer::partAt(CPointF point) const {
    // The title is tried before the bar.
    if (tap_area_holds(m_TitleRect, point)) return titleStrip;
    if (tap_area_holds(m_BarRect, point)) return buttonBar;
    return none;
}

CString CAddrSrchNotFoundDrawer::searchedText() const { return m_pResults->text(); }

void CAddrSrchNotFoundDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(rect);
    m_Title.draw(gc);
    m_Bar.draw(gc);
    const ColorF selected = theme_text_color(true), normal = theme_text_color(false);
    // Font sizes come from the constructor and are not scaled to the screen.
    gc.setFontSize(kThemeFont, m_TextFont);
    gc.setFillColor(selected.r, selected.g, selected.b, selected.a);
    showCentred(gc, searchedText(), m_Page, m_Page.y + 0.45f * m_Page.height);
    gc.setFontSize(kThemeFont, m_MessageFont);
    gc.setFillColor(normal.r, normal.g, normal.b, normal.a);
    showCentred(gc, text_id_string(m_NotFound), m_Page, m_Page.y + 0.6f * m_Page.height);
}

}  // namespace zozodi
