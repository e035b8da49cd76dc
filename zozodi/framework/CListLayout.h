#pragma once
// Rows of equal height in a rectangle, for list drawers, with the page's
// first row and the pressed row that the list's screen sets.
#include <cstdint>

#include "zozodi/graphics/CRectF.h"

namespace zozodi {

class CListLayout {
public:
    // Set before setRect.
    void setRowCount(int32_t rows) { m_RowCount = rows; }
    int32_t rowCount() const { return m_RowCount; }
    // Without rows the row height is 0.
    void setRect(const CRectF& rect) {
        m_Rect = rect;
        m_Margin = rect.width * 0.01f;
        m_Width = rect.width;
        m_RowHeight = m_RowCount > 0 ? rect.height / float(m_RowCount) : 0.0f;
    }
    CRectF rowRect(int32_t index) const { return {m_Rect.x, m_Rect.y + float(index) * m_RowHeight, m_Width, m_RowHeight}; }
    const CRectF& getRect() const { return m_Rect; }
    float margin() const { return m_Margin; }
    float rowHeight() const { return m_RowHeight; }
    float rowWidth() const { return m_Width; }

    // The absolute index of the row at the top of the page.
    void setFirstRow(int32_t row) { m_FirstRow = row; }
    int32_t firstRow() const { return m_FirstRow; }
    // The pressed row (absolute, or from the top of the page where the
    // list says so); -1 for none.
    void setSelectedRow(int32_t row) { m_SelectedRow = row; }
    int32_t selectedRow() const { return m_SelectedRow; }

    // The absolute row under a point: the first row plus the whole rows
    // between the rectangle's top and the point. The caller checks first
    // that the rectangle holds the point, and rejects rows past its items.
    // -1 without rows.
    int32_t hitTest(CPointF point) const {
        if (!(m_RowHeight > 0)) return -1;
        return m_FirstRow + int32_t((point.y - m_Rect.y) / m_RowHeight);
    }
    // Where an absolute row lies on the page; a row at or above the first
    // row gives the first row's place.
    CRectF pageRowRect(int32_t index) const { return rowRect(index > m_FirstRow ? index - m_FirstRow : 0); }

private:
    CRectF m_Rect;
    float m_Margin = 0;
    int32_t m_RowCount = 0;
    float m_Width = 0;
    float m_RowHeight = 0;
    int32_t m_FirstRow = 0;
    int32_t m_SelectedRow = -1;
};

}  // namespace zozodi
