/*
 * Lays out and paints the main menu page from a table of rows, and maps points back to regions and
 * buttons. The layout is fixed on the first draw. Buttons for the current range are built whenever
 * there are none, so setRange only has to drop them. Buttons run column by column and hitButton
 * inverts that same order, so the two must change together. As a language listener the drawer
 * relabels existing buttons in place instead of rebuilding them.
 */
#include "zozodi/settings/CListDrawer.h"

#include <algorithm>
#include <cmath>

namespace zozodi {

ZOZODI_REGISTER_CLASS(CListDrawer, CDrawer, "zozodi.drawer.list")

CListDrawer::CListDrawer() { CStrResMgr::instance().addLanguageListener(this); }

CListDrawer::~CListDrawer() { CStrResMgr::instance().removeLanguageListener(this); }

const std::vector<CMainMenuItem>& CListDrawer::items() const { return m_pItems ? *m_pItems : s_MainMenuItems(); }

CString CListDrawer::labelOf(size_t row) const {
    const std::vector<CMainMenuItem>& table = items();
    if (row >= table.size()) return CString();
    TextId handle = nullptr;
    make_text_id(handle, table[row].textId.c_str());
    CString text = text_id_string(handle);
    release_text_id(handle);
    return text;
}

void CListDrawer::setRange(uint8_t first, uint8_t end) {
    if (first == m_First && end == m_End) return;
    m_First = first;
    m_End = end;
    m_Buttons.clear();
    m_Highlighted = -1;
}

void CListDrawer::layout(const CRectF& r) {
    // All spacing scales with the height: for a 500 high page s is 10, the title strip is 45, the
    // bar is 60, the grid is 375 high and each button is (375 - 2.5 * 10) / 3.5 = 100 high.
    const float s = 0.02f * r.height;
    m_Spacing = s;
    m_TitleStrip = {r.x, r.y, r.width, 0.09f * r.height};
    m_TitlePanel.setRect(m_TitleStrip);
    m_BarRect = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    m_Bar.setRect(m_BarRect);
    for (const char* id : {"T_ID_BACK", "T_ID_TO_MAP", "T_ID_ABOUT", "T_ID_QUIT"}) m_Bar.addItem(CString(id));
    const float top = m_TitleStrip.y + m_TitleStrip.height;
    const float height = m_BarRect.y - top;
    m_Grid = {r.x + 4 * s, top + s, r.width - 8 * s, height - 2 * s};
    m_ButtonWidth = (m_Grid.width - s) * 0.5f;
    m_ButtonHeight = (m_Grid.height - (kRows - 1) * s) / kRows;
    m_bLaidOut = true;
}

void CListDrawer::buildButtons() {
    const size_t count = std::min<size_t>(m_End, items().size());
    // An empty range, or one that starts past the table's end, builds nothing, and the next draw
    // tries again.
    if (m_First >= count) return;
    const uint32_t n = uint32_t(count - m_First);
    // Rows round up: 5 buttons make 3 rows, 3 in the first column and 2 in the second.
    m_Rows = (n + 1) / 2;
    // A range longer than the grid's 3.5 rows gets smaller buttons so that
    // it still fits; a shorter one is centred.
    const float rowsSized = std::max(kRows, float(m_Rows));
    const float s = m_Spacing;
    m_ButtonHeight = (m_Grid.height - (rowsSized - 1) * s) / rowsSized;
    // With the 375 high grid above, 5 buttons keep their 100 high size and are shifted down by
    // (3.5 - 3) * 100 / 2 = 25. Nine buttons need 5 rows of (375 - 40) / 5 = 67 each, with no
    // shift.
    m_Offset = (rowsSized - float(m_Rows)) * m_ButtonHeight * 0.5f;
    const float y0 = m_Grid.y + m_Offset;
    float x = m_Grid.x, y = y0;
    m_Buttons.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (i == m_Rows) {
            x += m_ButtonWidth + s;
            y = y0;
        }
        CButton button(labelOf(m_First + i), CRefPtr<CGraphImage>());
        button.layout({x, y, m_ButtonWidth, m_ButtonHeight}, CButton::iconLeft, false);
        m_Buttons.push_back(button);
        y += m_ButtonHeight + s;
    }
}

void CListDrawer::languageChanged() {
    for (size_t i = 0; i < m_Buttons.size(); ++i) m_Buttons[i].setText(labelOf(m_First + i), false);
}

int32_t CListDrawer::hitButton(CPointF p) const {
    const int32_t n = int32_t(m_Buttons.size());
    if (n == 0 || !(m_ButtonHeight > 0)) return -1;
    const float s = m_Spacing;
    // Row and column come from dividing by the pitch, which is a button plus one gap. The
    // containment check below then turns a point in a gap into -1.
    const double c = std::floor((double(p.x) - m_Grid.x) / (double(m_ButtonWidth) + s));
    const double r = std::floor((double(p.y) - m_Grid.y - m_Offset) / (double(m_ButtonHeight) + s));
    if (c < 0 || r < 0 || c >= kColumns || r >= double(m_Rows)) return -1;
    const int32_t index = int32_t(r) + int32_t(m_Rows) * int32_t(c);
    if (index >= n) return -1;
    return CRectF::contains(m_Buttons[size_t(index)].getRect(), p.x, p.y) ? index : -1;
}

void CListDrawer::setHighlighted(int32_t index) {
    m_Highlighted = index;
    // A button that lets go is repainted too, or it would stay shown pressed.
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        const bool on = int32_t(i) == index;
        m_Buttons[i].setPressed(on, !on);
    }
}

CListDrawer::Region CListDrawer::regionAt(CPointF p) const {
    // The grid is inset by 4s on each side, so points in those side margins fall in no region.
    if (CRectF::contains(m_Grid, p.x, p.y)) return gridRegion;
    if (CRectF::contains(m_TitleStrip, p.x, p.y)) return titleRegion;
    if (CRectF::contains(m_BarRect, p.x, p.y)) return barRegion;
    return noRegion;
}

void CListDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    // The rectangle of the first draw fixes the layout; later sizes are ignored.
    if (!m_bLaidOut) layout(rect);
    if (m_Buttons.empty()) buildButtons();
    m_TitlePanel.draw(gc);
    m_Bar.draw(gc);
    for (CButton& button : m_Buttons) button.draw(gc);
}

}  // namespace zozodi
