/*
 * Implements the item bar. Each item holds a text key and an enabled flag, and setRect divides the
 * bar's rectangle into four equal cells. hitTest maps a point to a cell by dividing its offset by
 * the cell width. draw paints the bar and then each cell with its resolved text. setPressed asks
 * for repaints of just the cells it changes, grown by the thick line width.
 */
#include "zozodi/framework/CItemList.h"

#include <cmath>

#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {
namespace {

// Resolves a key through a temporary text handle that is released before returning; an empty key
// gives empty text without a lookup.
CString resolveKey(const CString& key) {
    if (key.empty()) return CString();
    TextId handle = nullptr;
    make_text_id(handle, key.c_str());
    CString text = text_id_string(handle);
    release_text_id(handle);
    return text;
}

}  // namespace

int CItemList::addItem(const CString& textId) {
    // The enabled flag follows whether the key is non-empty, so an item added with an empty key
    // starts disabled.
    m_Items.push_back({textId, !textId.empty()});
    return count() - 1;
}

void CItemList::setItemEnabled(int index, bool on) {
    if (index >= 0 && index < count()) m_Items[size_t(index)].enabled = on;
}

bool CItemList::isItemEnabled(int index) const { return index >= 0 && index < count() && m_Items[size_t(index)].enabled; }

void CItemList::setItemText(int index, const CString& textId) {
    if (index >= 0 && index < count() && !textId.empty()) m_Items[size_t(index)].textId = textId;
}

CString CItemList::itemText(int index) const {
    return index >= 0 && index < count() ? m_Items[size_t(index)].textId : CString();
}

void CItemList::setRect(const CRectF& rect) {
    m_Rect = rect;
    m_CellHeight = rect.height;
    // Always a quarter of the width, whatever the number of items.
    m_CellWidth = rect.width * 0.25f;
}

CRectF CItemList::cellRect(int index) const {
    const float g = gap();
    // Each cell is inset by two thirds of the gap. For a 100 mm bar the gap is 1, the cell is 25 −
    // 1.33 = 23.67 wide, and cell 1 starts at x + 0.67 + 24.67 = x + 25.33.
    const float w = m_CellWidth - 4 * g / 3;
    return {m_Rect.x + 2 * g / 3 + float(index) * (w + g), m_Rect.y + 2 * g / 3, w, m_CellHeight - 4 * g / 3};
}

int CItemList::hitTest(CPointF point) const {
    if (!CRectF::contains(m_Rect, point.x, point.y) || m_CellWidth <= 0) return -1;
    // The point is inside the rect, so the offset is non-negative. Hits use the full quarter
    // cells, not the inset ones: an offset of 60 on a 100 mm bar gives cell 2.
    const auto i = static_cast<unsigned>((point.x - m_Rect.x) / m_CellWidth);
    return i < unsigned(count()) && m_Items[i].enabled ? int(i) : -1;
}

void CItemList::requestCellRedraw(int index) const {
    // The thick line width is rounded to a whole number, so the wider stroke of a selected cell is
    // repainted too.
    const float r = std::trunc(theme_line_width(true) + 0.5f);
    CRectF cell = cellRect(index);
    CRectF::inflate(cell, r, r);
    request_redraw(cell);
}

void CItemList::setPressed(int index, bool redrawOld) {
    if (redrawOld && m_Pressed != -1) requestCellRedraw(m_Pressed);
    m_Pressed = index;
    if (index != -1) requestCellRedraw(index);
}

void CItemList::draw(CGraphContext& gc) const {
    const CRectF clip = gc.getClipRect();
    // Nothing is drawn when the clip misses the bar.
    if (!CRectF::intersects(clip, m_Rect)) return;
    const float thin = theme_line_width(false);
    gc.setAntialias(true);
    gc.setLineWidth(thin);
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_fill_color(false));
    gc.beginPath();
    gc.addRect(m_Rect);
    gc.drawCurrentPath(kDrawFill);
    gc.beginPath();
    gc.moveTo(m_Rect.x, m_Rect.y + thin);
    gc.lineTo(m_Rect.x + m_Rect.width, m_Rect.y + thin);
    gc.drawCurrentPath(kDrawStroke);

    for (int i = 0; i < count(); ++i) {
        const Item& item = m_Items[size_t(i)];
        const CRectF cell = cellRect(i);
        const bool selected = i == m_Pressed;
        // Disabled cells get no frame or fill, but their text is still drawn unless blanking was
        // asked for.
        if (CRectF::intersects(cell, clip) && item.enabled) {
            gc.setLineWidth(theme_line_width(selected));
            setStroke(gc, theme_frame_color(selected));
            setFill(gc, theme_fill_color(selected));
            gc.beginPath();
            gc.addRoundedRect(cell, 0.2f, 0.3f);
            gc.drawCurrentPath(kDrawFillStroke);
        }
        if (!item.enabled && m_bBlankWhenDisabled) continue;
        const CString text = resolveKey(item.textId);
        // The font starts at 55 % of the cell height times the screen text scale. It is shrunk to
        // fit 90 % of the cell width, and the returned width centres the text.
        float size = cell.height * 0.55f * screen_text_scale();
        const float width = fit_font_size_to_width(gc, text, size, cell.width * 0.9f, 1.0f);
        gc.setTextPosition(cell.x + (cell.width - width) * 0.5f, cell.y + cell.height * 0.7f);
        setFill(gc, theme_text_color(selected));
        show_text(gc, text);
    }
}

}  // namespace zozodi
