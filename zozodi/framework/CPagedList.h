#pragma once
// A page-sized window over a list of counted nodes that the owner keeps,
// laid out as list rows. Node is any counted type with
// `CRefPtr<Node> next() const` and `CRefPtr<Node> prev() const`; a list
// that paints its rows (drawBookmarks: the bookmark list) also needs `CString name() const`.
//
// The page size is the layout's row count; the selected row counts from the
// top of the page.
#include <cstdint>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CString.h"
#include "zozodi/framework/CListLayout.h"
#include "zozodi/framework/ListRowMarks.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

template <class Node>
class CPagedList : public CListLayout {
public:
    void setPageStart(const CRefPtr<Node>& node) { m_PageStart = node; }
    const CRefPtr<Node>& pageStart() const { return m_PageStart; }
    void setPageSize(int32_t size) { setRowCount(size); }
    int32_t pageSize() const { return rowCount(); }

    // Moves a whole page forward; stays when fewer nodes follow.
    void nextPage() { turn(&Node::next); }
    // Moves a whole page back; stays when fewer nodes precede.
    void prevPage() { turn(&Node::prev); }

    // The node on page row `row`: the page start moved on by `row` nodes,
    // none when the list ends first. A row at or past the page size gives
    // the page start itself; a negative row gives none.
    CRefPtr<Node> nodeAtRow(int32_t row) const {
        if (row < 0) return CRefPtr<Node>();
        CRefPtr<Node> node = m_PageStart;
        if (row >= pageSize()) return node;
        for (int32_t i = 0; i < row && node; ++i) node = node->next();
        return node;
    }

    // The page's rows from the page start: shaded every second row, the
    // selected row framed, each node's name shortened to the row in the
    // normal text colour. Only rows that meet the clip are painted.
    void drawBookmarks(CGraphContext& gc) const {
        const CRectF clip = gc.getClipRect();
        if (!CRectF::intersects(getRect(), clip)) return;
        const ColorF c = theme_text_color(false);
        CRefPtr<Node> node = m_PageStart;
        for (int32_t i = 0; i < pageSize() && node; ++i, node = node->next()) {
            const CRectF row = rowRect(i);
            if (!CRectF::intersects(row, clip)) continue;
            draw_list_row_marks(gc, row, i, i == selectedRow());
            gc.setFillColor(c.r, c.g, c.b, 1.0f);
            gc.setFontSize("Tahoma", 0.45f * row.height);
            const CString text = fit_text_to_width(node->name(), gc, row.width - margin());
            gc.setTextPosition(row.x + margin(), row.y + 0.5f * row.height);
            show_text(gc, text);
        }
    }

private:
    void turn(CRefPtr<Node> (Node::*step)() const) {
        if (!m_PageStart || pageSize() <= 0) return;
        CRefPtr<Node> node = m_PageStart;
        for (int32_t i = 0; i < pageSize(); ++i) {
            node = ((*node).*step)();
            if (!node) return;
        }
        m_PageStart = node;
    }

    CRefPtr<Node> m_PageStart;
};

}  // namespace zozodi
