#pragma once
// Rows of equal height in a rectangle, for list drawers.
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

private:
    CRectF m_Rect;
    float m_Margin = 0;
    int32_t m_RowCount = 0;
    float m_Width = 0;
    float m_RowHeight = 0;
};

}  // namespace zozodi
