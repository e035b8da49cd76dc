/*
 * Paints the address list's rows a page at a time. showList records the list and its generation,
 * and every read goes through item(m_Generation, index). Once the list gets a new source, the rows
 * read nothing until showList is called again. Each row shows the name at the left, the distance
 * at the right and the address line below.
 */
#include "zozodi/search/CAddressResultList.h"

#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/ListRowMarks.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/DistanceText.h"

namespace zozodi {

namespace {

}  // namespace

CAddressResultList::CAddressResultList() {
    setRowCount(kRowsPerPage);
    // Unit words for the distance text, released in the destructor.
    make_text_id(m_Metres, "T_ID_METER_SHORT");
    make_text_id(m_Kilometres, "T_ID_KM_SHORT");
}

CAddressResultList::~CAddressResultList() {
    release_text_id(m_Metres);
    release_text_id(m_Kilometres);
}

void CAddressResultList::showList(CAddressList& list) {
    m_pList = &list;
    m_Generation = list.generation();
}

int32_t CAddressResultList::heldCount() const {
    if (!m_pList || m_pList->generation() != m_Generation) return 0;
    // Counts only the items already held; a paged source may have more.
    return int32_t(m_pList->m_Items.size());
}

bool CAddressResultList::hasRow(int32_t index) { return m_pList && m_pList->item(m_Generation, index) != nullptr; }

void CAddressResultList::draw(CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    if (!CRectF::intersects(getRect(), clip) || rowCount() <= 0 || !m_pList) return;
    CRectF row{getRect().x, getRect().y, rowWidth(), rowHeight()};
    for (int32_t i = 0; i < rowCount(); ++i, row.y += rowHeight()) {
        const Hier_search_item* item = m_pList->item(m_Generation, firstRow() + i);
        // The first missing item ends the page: either the list's end was reached, or the list
        // moved on to a newer generation.
        if (!item) break;
        // Rows outside the clip are skipped but still advance row.y, so the later rows stay in
        // place.
        if (!CRectF::intersects(row, clip)) continue;
        draw_list_row_marks(gc, row, i, firstRow() + i == selectedRow());
        drawRow(gc, row, *item);
    }
}

void CAddressResultList::drawRow(CGraphContext& gc, const CRectF& row, const Hier_search_item& item) {
    const float m = margin();
    const ColorF c = theme_text_color(false);
    gc.setFillColor(c.r, c.g, c.b, 1.0f);
    // With a row 90 high at scale 1, the name is set at 40.5 on a baseline at y + 45; the address
    // line below uses 22.5 at y + 76.5.
    gc.setFontSize(kThemeFont, 0.45f * row.height * screen_text_scale());
    const float baseline = row.y + 0.5f * row.height;
    const float right = row.x + row.width;
    float distanceRoom = 0;
    const CString distance = list_distance_text(item.sortKey, text_id_string(m_Metres), text_id_string(m_Kilometres));
    if (!distance.empty()) {
        const float w = text_width(gc, distance);
        gc.setTextPosition(right - m - w, baseline);
        show_text(gc, distance);
        // The name's room shrinks by the distance's width plus one margin, so the name is fitted
        // to the left of the distance.
        distanceRoom = w + m;
    }
    const CString name = fit_text_to_width(item.label, gc, right - (row.x + m) - distanceRoom);
    if (!name.empty()) {
        gc.setTextPosition(row.x + m, baseline);
        show_text(gc, name);
    }
    if (item.text.empty()) return;
    gc.setFillColor(c.r, c.g, c.b, 0.8f);
    gc.setFontSize(kThemeFont, 0.25f * row.height * screen_text_scale());
    gc.setTextPosition(row.x + m, row.y + 0.85f * row.height);
    show_text(gc, fit_text_to_width(item.text, gc, row.width - 2 * m));
}

}  // namespace zozodi
