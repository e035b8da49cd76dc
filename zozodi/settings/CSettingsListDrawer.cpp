/*
 * Draws a paged two-column grid of settings entries and maps points and indices to cells and
 * actions. layout derives the grid, the cell sizes and the bar from the page rectangle and builds
 * one text-only button per entry. After the first layout, draw only rebuilds the buttons, when
 * they are flagged or the entry count has changed. m_First, the first index on the current page,
 * is shared by drawing, hit testing, paging and redraw requests; setEntries resets it and forces a
 * fresh layout.
 */
#include "zozodi/settings/CSettingsListDrawer.h"

#include <algorithm>
#include <cmath>

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/settings/MenuActions.h"
#include "zozodi/settings/PageGeometry.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CSettingsListDrawer, CDrawer, "zozodi.drawer.settings.list")

namespace {

CRectF grownByThickLine(CRectF r) {
    const float s = std::trunc(theme_line_width(true) + 0.5f);
    CRectF::inflate(r, s, s);
    return r;
}

}  // namespace

CSettingsListDrawer::CSettingsListDrawer() : CSettingsListDrawer(nullptr) {}

CSettingsListDrawer::CSettingsListDrawer(const CSettingsListItems* entries) : m_pEntries(entries) {
    // Each instance registers itself as a language listener here and removes itself in the
    // destructor, so it stays registered for its whole life.
    CStrResMgr::instance().addLanguageListener(this);
}

CSettingsListDrawer::~CSettingsListDrawer() { CStrResMgr::instance().removeLanguageListener(this); }

void CSettingsListDrawer::setEntries(const CSettingsListItems* entries) {
    // Only the pointer is kept; the entries are read again on each build and each activation.
    m_pEntries = entries;
    m_First = 0;
    m_Highlighted = -1;
    m_bLaidOut = false;
    m_Buttons.clear();
}

void CSettingsListDrawer::layout(const CRectF& r) {
    const float m = 0.01f * r.height;
    m_Margin = m;
    m_TitleStrip = {r.x, r.y, r.width, 0.09f * r.height};
    m_TitlePanel.setRect(m_TitleStrip);
    m_Bar = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    const float top = r.y + 0.09f * r.height;
    m_Grid = {r.x + m, top + m, r.width - (0.14f * r.width + m), m_Bar.y - top - 2 * m};
    // The row count is how many heights of 24% of the page fit in the grid, at least one. On an
    // 800 by 480 page the grid is 369.6 high, 369.6 / 115.2 floors to 3, and the cells come out
    // 336.8 by 118.4.
    m_Rows = std::max(1u, uint32_t(std::floor(m_Grid.height / (0.24f * r.height))));
    m_Columns = 2;
    m_CellWidth = m_Grid.width / float(m_Columns) - m;
    m_CellHeight = m_Grid.height / float(m_Rows) - m;
    buildButtons();
    m_ItemBar = CItemList();
    m_ItemBar.setRect(m_Bar);
    m_ItemBar.addItem(CString("T_ID_BACK"));
    m_ItemBar.addItem(CString("T_ID_TO_MAP"));
    // Paging, and with it the arrows and their hit areas, is on only when the entries exceed one
    // page.
    m_bPaging = cellsPerPage() < entryCount();
    const float side = 0.14f * r.width;
    m_UpArea = {r.x + r.width - side, top, side, side};
    m_UpButton.setRect(m_UpArea);
    m_UpButton.setVisible(m_bPaging);
    m_DownArea = {m_UpArea.x, m_Bar.y - side, side, side};
    m_DownButton.setRect(m_DownArea);
    m_DownButton.setVisible(m_bPaging);
    m_bLaidOut = true;
}

void CSettingsListDrawer::buildButtons() {
    m_Buttons.clear();
    m_Buttons.reserve(entryCount());
    for (size_t i = 0; i < entryCount(); ++i) {
        TextId handle = nullptr;
        make_text_id(handle, (*m_pEntries)[i].m_TextId.c_str());
        m_Buttons.emplace_back(text_id_string(handle), CRefPtr<CGraphImage>());
        release_text_id(handle);
    }
    m_bRebuild = false;
}

bool CSettingsListDrawer::onPage(uint32_t index) const {
    return index >= m_First && index < m_First + cellsPerPage() && index < entryCount();
}

CRectF CSettingsListDrawer::cellRect(uint32_t index) const {
    // With two columns and m_First at 0, index 5 lands in column 1 of row 2.
    const uint32_t p = index - m_First;
    const uint32_t c = p % m_Columns, row = p / m_Columns;
    return {m_Grid.x + float(c) * (m_CellWidth + m_Margin), m_Grid.y + float(row) * (m_CellHeight + m_Margin),
            m_CellWidth, m_CellHeight};
}

void CSettingsListDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    if (!m_bLaidOut)
        layout(rect);
    else if (m_bRebuild || m_Buttons.size() != entryCount())
        buildButtons();
    m_TitlePanel.draw(gc);
    m_ItemBar.draw(gc);
    for (uint32_t i = m_First; onPage(i); ++i) {
        // Every shown button is placed, so that hit tests see the page as
        // it is; only those in the clip are painted.
        CButton& button = m_Buttons[i];
        button.layout(cellRect(i), 1, true);
        button.setPressed(int32_t(i) == m_Highlighted, false);
        if (CRectF::intersects(clip, button.getRect())) button.draw(gc);
    }
    m_UpButton.draw(gc);
    m_DownButton.draw(gc);
}

int32_t CSettingsListDrawer::hitArea(CPointF p) const {
    if (page_rect_contains(m_Grid, p)) return gridArea;
    if (page_rect_contains(m_TitleStrip, p)) return titleArea;
    if (page_rect_contains(m_Bar, p)) return barArea;
    if (m_bPaging && page_rect_contains(m_UpArea, p)) return upArea;
    if (m_bPaging && page_rect_contains(m_DownArea, p)) return downArea;
    return noArea;
}

int32_t CSettingsListDrawer::hitCell(CPointF p) const {
    if (!page_rect_contains(m_Grid, p) || m_First >= entryCount()) return -1;
    // A point in the gap between cells finds no cell, so the result is -1.
    for (uint32_t i = m_First; onPage(i); ++i)
        if (page_rect_contains(cellRect(i), p)) return int32_t(i);
    return -1;
}

void CSettingsListDrawer::activate(int32_t index) const {
    // Out-of-range indices, including the -1 of a missed hit, do nothing.
    if (index < 0 || size_t(index) >= entryCount()) return;
    const CSettingsListItem& entry = (*m_pEntries)[size_t(index)];
    performMenuAction(entry.m_ActionKind, entry.m_RootClass, entry.m_Event);
}

void CSettingsListDrawer::nextPage() {
    const uint32_t next = m_First + cellsPerPage();
    // The page advances only if an entry exists at its first index, so the last page stays.
    if (next < entryCount()) m_First = next;
}

// Steps back one page and stops at 0.
void CSettingsListDrawer::previousPage() { m_First = m_First > cellsPerPage() ? m_First - cellsPerPage() : 0; }

void CSettingsListDrawer::redrawCell(int32_t index) const {
    // Indices off the current page are skipped, since cellRect places only the current page's
    // indices inside the grid.
    if (index < 0 || size_t(index) >= m_Buttons.size() || !onPage(uint32_t(index))) return;
    request_redraw(grownByThickLine(cellRect(uint32_t(index))));
}

void CSettingsListDrawer::redrawGrid() const { request_redraw(grownByThickLine(m_Grid)); }

}  // namespace zozodi
