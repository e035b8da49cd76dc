/*
 * Lays out, draws and scrolls a framed page of text lines. setup fixes the geometry and resets the
 * view to the first line. draw strokes the frame, asks a subclass for more lines when the page
 * reaches the end, and splits over-long visible lines in place before drawing them. onMouse turns
 * a press and release on one of the two buttons into a page move. The button rectangles from setup
 * are shared by draw and onMouse, so setup must run before either.
 */
#include "zozodi/framework/CTextView.h"

#include <algorithm>
#include <cmath>

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

// The button side is the smaller of a quarter of the height and 15, and the margin the smaller of
// 3% of the height and 2.5. A height of 100 gives side 15 and margin 2.5; a height of 40 gives
// side 10 and margin 1.2. Both buttons sit at the right edge, one at the top and one at the
// bottom.
void CTextView::setup(const CRectF& rect, const std::vector<CString>& lines, uint32_t linesPerPage, bool wrap) {
    m_Lines = lines;
    m_FirstLine = 0;
    m_Wrap = wrap;
    m_Rect = rect;
    // A page of 0.12 of the height per line.
    m_LinesPerPage = linesPerPage ? linesPerPage : 8;
    m_LineHeight = rect.height / float(m_LinesPerPage);

    const float side = std::min(rect.height * 0.25f, 15.0f);
    const float margin = std::min(rect.height * 0.03f, 2.5f);
    m_UpRect = {rect.x + rect.width - side - margin, rect.y + margin, side, side};
    m_DownRect = {rect.x + rect.width - side - margin, rect.y + rect.height - side - margin, side, side};
    m_Up.setRect(m_UpRect);
    m_Down.setRect(m_DownRect);
    m_Up.setEnabled(canScroll());
    m_Down.setEnabled(canScroll());
}

// The sum is taken in 64 bits so that it cannot wrap. The view moves only if the next page would
// start on an existing line. With 20 lines and 8 per page, the first line goes 0, 8, 16; then 24
// is not below 20, so it stays at 16.
void CTextView::pageDown() {
    const uint64_t next = uint64_t(m_FirstLine) + m_LinesPerPage;
    if (next < m_Lines.size()) m_FirstLine = uint32_t(next);
}

void CTextView::pageUp() { m_FirstLine = m_FirstLine > m_LinesPerPage ? m_FirstLine - m_LinesPerPage : 0; }

// Estimates how many characters fit from the measured width, with a 5% margin. For 40 characters
// measured at 200 against 100 available, n is 40·100·0.95/200 = 19, and the line is cut at a blank
// found searching back from 20. The rest keeps its leading blank and is inserted as the next line.
// Because draw re-reads the line count each row, the next row wraps that rest again if it is still
// too wide. A line with no usable blank stays whole.
void CTextView::wrapLine(CGraphContext& gc, size_t index, float fontSize, float availableWidth) {
    CString& line = m_Lines[index];
    // Measured at the size the line would be drawn at, not at whatever size
    // the context was left with.
    gc.setFontSize("Tahoma", fontSize);
    const float measured = gc.getTextWidth(line.c_str(), line.byteSize() - 1);
    if (!(measured > availableWidth)) return;
    const auto n = size_t(float(line.length()) * availableWidth * 0.95f / measured);
    const size_t space = line.reverseFind(' ', n + 1);
    if (space == CString::npos || space == 0) return;
    CString rest = line.substr(space);
    line = line.substr(0, space);
    m_Lines.insert(m_Lines.begin() + std::ptrdiff_t(index) + 1, rest);
}

void CTextView::draw(CGraphContext& gc) {
    gc.setAntialias(true);
    if (m_Rect.width <= 0 || m_Rect.height <= 0) return;
    const ColorF textColor = theme_text_color(false);
    gc.setLineWidth(theme_line_width(false));
    gc.setStrokeColor(textColor.r, textColor.g, textColor.b, textColor.a);
    gc.beginPath();
    gc.addRoundedRect(m_Rect, 0.05f, 0.05f);
    gc.drawCurrentPath(kDrawStroke);

    // Taken before loadMore, so the width for this paint ignores lines that loadMore appends.
    const bool scrolls = canScroll();
    const float available = m_Rect.width - (scrolls ? m_DownRect.width : 0);
    if (!m_Complete && uint64_t(m_FirstLine) + m_LinesPerPage >= m_Lines.size()) loadMore();

    gc.setFillColor(textColor.r, textColor.g, textColor.b, textColor.a);
    const CRectF clip = gc.getClipRect();
    // Rows outside the current clip are skipped, so they are neither wrapped nor drawn. As a
    // result, lines only split once they are painted.
    for (uint32_t k = 0; k < m_LinesPerPage && size_t(m_FirstLine) + k < m_Lines.size(); ++k) {
        const size_t index = size_t(m_FirstLine) + k;
        const CRectF row{m_Rect.x, m_Rect.y + float(k) * m_LineHeight, available, m_LineHeight};
        if (!CRectF::intersects(row, clip)) continue;
        // The font starts at 70% of the row height. The line is centred in the width left of the
        // buttons. Its baseline sits 60% of the spare height above the row bottom: with row 20 and
        // size 14, that is 20 − 3.6 = 16.4 below the row top.
        float size = m_LineHeight * 0.7f;
        if (m_Wrap) wrapLine(gc, index, size, available);
        const CString& line = m_Lines[index];
        const float width = fit_font_size_to_width(gc, line, size, available, 1.0f);
        gc.setTextPosition(m_Rect.x + (available - width) * 0.5f,
                           row.y + m_LineHeight - (m_LineHeight - size) * 0.6f);
        show_text(gc, line);
    }

    if (scrolls) {
        m_Up.setEnabled(true);
        m_Down.setEnabled(true);
        m_Up.draw(gc);
        m_Down.draw(gc);
    }
}

// The down rectangle is tested first. A release pages only when the button under it was left
// pressed by an earlier press, so a press on one button and a release on the other does not page.
bool CTextView::onMouse(int32_t kind, CPointF point) {
    CScrollButton* part = CRectF::contains(m_DownRect, point.x, point.y) ? &m_Down
                          : CRectF::contains(m_UpRect, point.x, point.y) ? &m_Up
                                                                          : nullptr;
    const bool inside = CRectF::contains(m_Rect, point.x, point.y);
    if (kind == 1) {
        if (!inside) return false;
        if (part) part->setPressed(true, true);
        return true;
    }
    if (kind == 2) {
        if (!inside) return false;
        if (part && part->isPressed()) {
            if (part == &m_Up)
                pageUp();
            else
                pageDown();
            part->setPressed(false, false);
            request_redraw(m_Rect);
        }
        return true;
    }
    return false;
}

}  // namespace zozodi
