/*
 * Draws the file-open list and answers hit tests on it. setFileList copies the dialog's paths and
 * resets scrolling; the first draw works out bar, column, tile size and indicator from the rect,
 * and later draws reuse that layout, painting only what the clip touches. Scrolling keeps a
 * negative offset between 0 and a limit set by the file count, and the page, the hit tests and the
 * indicator all read that offset.
 */
#include "zozodi/settings/COpenFileDrawer.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(COpenFileDrawer, CDrawer, "zozodi.file_open.drawer")

COpenFileDrawer::COpenFileDrawer() {
    // The order matches the Slot enum; the third slot is disabled, so it is neither drawn nor hit.
    m_Slots = {{"T_ID_BACK", true}, {"T_ID_TO_MAP", true}, {"T_ID_TO_MAP", false}, {"T_ID_LEVEL_UP", true}};
}

void COpenFileDrawer::setFileList(const std::vector<CString>& files) {
    m_Files = files;
    m_ScrollOffset = 0;
    m_FirstVisible = -1;
    m_PressedItem = -1;
    // Before the first layout pitch and spacing are 0, so the limit stays 0 until layOut works it
    // out again.
    m_ScrollLimit = -(float(m_Files.size()) * m_Pitch + m_Spacing);
}

void COpenFileDrawer::layOut(const CRectF& rect) {
    const float barHeight = 0.12f * rect.height;
    m_ButtonBar = {rect.x, rect.y + rect.height - barHeight, rect.width, barHeight};
    m_ButtonWidth = m_ButtonBar.width * 0.25f;
    m_ButtonHeight = m_ButtonBar.height;
    const float inset = 0.02f * rect.height;
    m_ListFrame = {rect.x + inset, rect.y + inset, rect.width - 2 * inset, m_ButtonBar.y - rect.y - 2 * inset};
    // The dialog covers the whole screen: the column is placed from 0.
    const float columnWidth = rect.width * 2 / 3;
    m_Column = {(rect.width - columnWidth) / 2, rect.y, columnWidth, rect.height - barHeight};
    m_Spacing = rect.height * 0.02f;
    // Six tiles and seven gaps fill the column: at height 600 the bar is 72, the column 528,
    // spacing 12, tiles (528 - 84) / 6 = 74 and the pitch 86.
    m_ItemHeight = (m_Column.height - 7 * m_Spacing) / kItemsPerPage;
    m_Pitch = m_ItemHeight + m_Spacing;
    m_FontSize = m_ItemHeight / 3;
    m_ScrollLimit = -(float(m_Files.size()) * m_Pitch + m_Spacing);
    // The indicator runs down the right edge, from one spacing below the top to one spacing above
    // the bar.
    const float x = rect.x + rect.width - 1.0f;
    m_Indicator[0] = x;
    m_Indicator[1] = m_Spacing;
    m_Indicator[2] = x;
    m_Indicator[3] = m_ButtonBar.y - m_Spacing;
}

CRectF COpenFileDrawer::tileRect(int32_t index) const {
    // With pitch 86, spacing 12 and offset -86, tile 2 starts at 2 × 86 + 12 - 86 = 98.
    return {m_Column.x, float(index) * m_Pitch + m_Spacing + m_ScrollOffset, m_Column.width, m_ItemHeight};
}

CRectF COpenFileDrawer::buttonCell(int32_t slot) const {
    // For an 800 wide bar: gap 8, inset about 5.3, cells about 189 wide starting every 197.
    const float gap = 0.01f * m_ButtonBar.width;
    const float inset = gap * 2 / 3;
    const float width = m_ButtonWidth - 2 * inset;
    return {m_ButtonBar.x + inset + float(slot) * (width + gap), m_ButtonBar.y + inset, width,
            m_ButtonHeight - 2 * inset};
}

ColorF COpenFileDrawer::indicatorColor(float d) {
    // Red at 0 through yellow at 0.5 to green at 1: d = 0.25 gives (1, 0.5, 0), d = 0.75 gives
    // (0.5, 1, 0).
    if (d < 0.5f) return {1.0f, 2 * d, 0.0f, 1.0f};
    return {2 * (1 - d), 1.0f, 0.0f, 1.0f};
}

void COpenFileDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    // laidOut tests the tile height, so layout happens once, at the first paint.
    if (!laidOut()) layOut(rect);
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    if (CRectF::intersects(clip, m_ButtonBar)) drawButtonBar(gc, clip);
    if (CRectF::intersects(clip, m_ListFrame)) drawList(gc);
}

void COpenFileDrawer::drawButtonBar(CGraphContext& gc, const CRectF& clip) {
    gc.setLineWidth(theme_line_width(false));
    setFill(gc, theme_fill_color(false));
    setStroke(gc, theme_frame_color(false));
    gc.beginPath();
    gc.addRect(m_ButtonBar);
    gc.drawCurrentPath(kDrawFillStroke);
    for (int32_t slot = 0; slot < int32_t(m_Slots.size()); ++slot) {
        if (!m_Slots[size_t(slot)].enabled) continue;
        const CRectF cell = buttonCell(slot);
        if (!CRectF::intersects(clip, cell)) continue;
        const bool pressed = slot == m_PressedButton;
        gc.setLineWidth(theme_line_width(pressed));
        setStroke(gc, theme_frame_color(pressed));
        gc.beginPath();
        gc.addRoundedRect(cell, 0.2f, 0.3f);
        gc.drawCurrentPath(kDrawStroke);
        const CString text = text_of_id(m_Slots[size_t(slot)].textId);
        float size = 0.55f * cell.height;
        // The label shrinks until it fits 90% of a button's width.
        const float width = shrink_font_to_width(gc, text, size, 0.9f * m_ButtonWidth, 1.0f);
        gc.setFontSize("Tahoma", size);
        setFill(gc, theme_text_color(pressed));
        gc.setTextPosition(cell.x + (cell.width - width) / 2, cell.y + 0.7f * cell.height);
        show_text(gc, text);
    }
}

void COpenFileDrawer::drawList(CGraphContext& gc) {
    const int32_t count = int32_t(m_Files.size());
    if (count == 0) return;
    // The first tile drawn is the number of whole rows scrolled past: offset -200 with pitch 86
    // gives 2, drawing tiles 2 to 7 when there are at least 8.
    const int32_t first = std::max(0, std::min(int32_t(-m_ScrollOffset / m_Pitch), count - 1));
    const int32_t last = std::min(first + kItemsPerPage, count);
    platform::log_printf("COpenFileDrawer::draw file count = %d, items per page = %d, first = %d, last = %d", count,
                         kItemsPerPage, first, last);
    gc.setLineWidth(theme_line_width(false));
    setStroke(gc, theme_frame_color(false));
    for (int32_t i = first; i < last; ++i) {
        const CString& path = m_Files[size_t(i)];
        platform::log_printf("COpenFileDrawer::draw i = %d, file = %s", i, path.c_str());
        const CRectF tile = tileRect(i);
        ColorF fill = theme_fill_color(false);
        // The current file and the pressed tile get a fainter fill.
        if (path == m_CurrentFile || i == m_PressedItem) fill.a *= 0.6f;
        setFill(gc, fill);
        gc.beginPath();
        gc.addRoundedRect(tile, 0.05f, 0.3f);
        gc.drawCurrentPath(kDrawFillStroke);

        const CString name = CPath(path).getFileName();
        float size = m_FontSize;
        gc.setFontSize("Tahoma", size);
        float width = text_width(gc, name);
        // The name shrinks by 1 until it fits the column less 20, never below kMinFontSize.
        while (width > m_Column.width - 20.0f && size > kMinFontSize) {
            size = std::max(kMinFontSize, size - 1.0f);
            gc.setFontSize("Tahoma", size);
            width = text_width(gc, name);
        }
        setFill(gc, theme_text_color(false));
        gc.setTextPosition(tile.x + (tile.width - width) / 2, tile.y + 2 * size);
        show_text(gc, name);
    }
    m_FirstVisible = first;
    drawIndicator(gc, last);
}

void COpenFileDrawer::drawIndicator(CGraphContext& gc, int32_t last) {
    const size_t count = m_Files.size();
    // The share is the part of the list up to the last drawn tile: 6 of 24 gives 63, a line about
    // a quarter long growing up from the bottom.
    m_IndicatorShare = count ? uint8_t(float(last) / float(count) * 255.0f) : 0;
    if (m_IndicatorShare == 0) return;
    const float d = float(m_IndicatorShare) / 255.0f;
    gc.setLineWidth(1.2f);
    setStroke(gc, indicatorColor(d));
    gc.beginPath();
    gc.moveTo(m_Indicator[2], m_Indicator[3]);
    gc.lineTo(m_Indicator[0], m_Indicator[3] - (m_Indicator[3] - m_Indicator[1]) * d);
    gc.drawCurrentPath(kDrawStroke);
}

void COpenFileDrawer::scrollBy(float delta) {
    float offset = m_ScrollOffset + delta;
    if (offset > 0) offset = 0;
    // The whole step or none: the last page stays full.
    if (offset < m_Column.height + m_ScrollLimit) return;
    m_ScrollOffset = offset;
}

bool COpenFileDrawer::inButtonBar(CPointF p) const {
    // The left edge counts as inside, the other edges do not.
    return p.x >= m_ButtonBar.x && p.x < m_ButtonBar.x + m_ButtonBar.width && p.y > m_ButtonBar.y &&
           p.y < m_ButtonBar.y + m_ButtonBar.height;
}

int32_t COpenFileDrawer::hitButton(CPointF p) const {
    if (!inButtonBar(p) || m_ButtonWidth <= 0) return -1;
    // The slot is the quarter of the bar under the point, not the inset cell: x = 450 on an 800
    // bar is slot 2, disabled, so -1.
    const int32_t slot = int32_t((p.x - m_ButtonBar.x) / m_ButtonWidth);
    if (slot < 0 || slot >= int32_t(m_Slots.size()) || !m_Slots[size_t(slot)].enabled) return -1;
    return slot;
}

void COpenFileDrawer::setPressedButton(int32_t index, bool redrawOld) {
    // Cells are repainted grown by the pressed frame width so a thick frame is cleared entirely.
    const float grow = std::round(theme_line_width(true));
    const auto redrawCell = [&](int32_t slot) {
        CRectF cell = buttonCell(slot);
        CRectF::inflate(cell, grow, grow);
        request_redraw(cell);
    };
    if (redrawOld && m_PressedButton != -1) redrawCell(m_PressedButton);
    m_PressedButton = index;
    if (index != -1) redrawCell(index);
}

int32_t COpenFileDrawer::itemIndexAt(CPointF p) const {
    const int32_t count = int32_t(m_Files.size());
    if (count == 0 || m_Pitch <= 0) return -1;
    // The row comes from the pitch and is then checked against its tile, so gaps hit nothing: at
    // offset 0, pitch 86, spacing 12, y = 95 is row 1 but above its tile at 98, giving -1. Points
    // past the end fall to the last row and fail the same check.
    const float row = (p.y - m_ScrollOffset) / m_Pitch;
    if (row < 0) return -1;
    const int32_t index = std::min(int32_t(row), count - 1);
    return CRectF::contains(tileRect(index), p.x, p.y) ? index : -1;
}

bool COpenFileDrawer::itemAt(CPointF p, CPath& path) const {
    const int32_t index = itemIndexAt(p);
    if (index < 0) return false;
    path = m_Files[size_t(index)];
    return true;
}

bool COpenFileDrawer::pressItemAt(CPointF p) {
    const int32_t index = itemIndexAt(p);
    if (index < 0) return false;
    m_PressedItem = index;
    return true;
}

}  // namespace zozodi
