/*
 * Draws a page of up to four bookmarks and maps taps to its rows. The constructor sets both the
 * layout and the paging to four rows, so row numbers and page steps agree. Each row lookup walks
 * the list from the page start.
 */
#include "zozodi/bookmarks/CBookmarkPagedList.h"

#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {
namespace {

bool meets(const CRectF& a, const CRectF& b) {
    // Strict overlap: rectangles that only share an edge do not meet.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

CBookmarkPagedList::CBookmarkPagedList() {
    setRowCount(kRowsPerPage);
    m_Pages.setPageSize(kRowsPerPage);
}

int32_t CBookmarkPagedList::rowAt(CPointF point) const {
    // Also true for a NaN height, so there is no division by zero.
    if (!(rowHeight() > 0)) return -1;
    // A point 10 above the top with rows 40 high gives -0.25, which truncates to row 0.
    return int32_t((point.y - getRect().y) / rowHeight());
}

CRefPtr<CBookmark> CBookmarkPagedList::nodeAtRow(int32_t row) const {
    CRefPtr<CBookmark> bookmark = pageStart();
    // A negative row also gets the page start.
    if (row < 0 || row >= kRowsPerPage) return bookmark;
    for (int32_t i = 0; i < row && bookmark; ++i) bookmark = ref_list_next(bookmark);
    return bookmark;
}

void CBookmarkPagedList::drawBookmarks(CGraphContext& gc) const {
    const CRectF clip = gc.getClipRect();
    if (!meets(getRect(), clip)) return;
    const ColorF c = theme_text_color(false);
    const float t = theme_line_width(true);
    const float m = margin();
    CRefPtr<CBookmark> bookmark = pageStart();
    for (int32_t i = 0; i < kRowsPerPage && bookmark; ++i, bookmark = ref_list_next(bookmark)) {
        const CRectF row = rowRect(i);
        if (!meets(row, clip)) continue;
        // Rows 0 and 2 are shaded.
        if (i % 2 == 0) {
            gc.setFillColor(c.r, c.g, c.b, 0.15f);
            gc.fillRect(row);
        }
        if (i == m_Selected) {
            gc.setStrokeColor(c.r, c.g, c.b, 1.0f);
            gc.setLineWidth(t);
            gc.beginPath();
            // Inset by the line width so the stroke stays inside the row.
            gc.addRoundedRect({row.x + t, row.y + t, row.width - 2 * t, row.height - 2 * t}, 0.1f, 0.3f);
            gc.drawCurrentPath(kDrawStroke);
        }
        gc.setFillColor(c.r, c.g, c.b, 1.0f);
        gc.setFontSize("Tahoma", 0.45f * row.height);
        const CString name = fit_text_to_width(bookmark->name(), gc, row.width - m);
        gc.setTextPosition(row.x + m, row.y + 0.5f * row.height);
        gc.showText(name.c_str(), name.byteSize() - 1);
    }
}

}  // namespace zozodi
