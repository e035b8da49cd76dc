#pragma once
// A framed list of text lines shown one page at a time, with page-scroll
// buttons at its right edge. A drawer embeds it, lays it out, draws it and
// passes it pointer events from its frame state. Lines only grow: long
// lines are split in place at drawing time, and the file-backed view
// appends chunks as the reader pages towards the end.
#include <cstdint>
#include <vector>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CScrollButton.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CTextView {
public:
    CTextView() = default;
    virtual ~CTextView() = default;
    CTextView(const CTextView&) = delete;
    CTextView& operator=(const CTextView&) = delete;

    // Reads further text while the last page is being drawn.
    virtual void loadMore() {}
    virtual bool canScroll() const { return m_LinesPerPage < m_Lines.size(); }

    // linesPerPage 0: eight lines.
    void setup(const CRectF& rect, const std::vector<CString>& lines, uint32_t linesPerPage, bool wrap);
    void draw(CGraphContext& gc);
    // kind 1 press, 2 release; true when the event fell in the view.
    bool onMouse(int32_t kind, CPointF point);
    void scrollToTop() { m_FirstLine = 0; }
    // Stays on the last page.
    void pageDown();
    void pageUp();

    const std::vector<CString>& lines() const { return m_Lines; }
    uint32_t firstLine() const { return m_FirstLine; }
    uint32_t linesPerPage() const { return m_LinesPerPage; }
    bool isComplete() const { return m_Complete; }
    const CScrollButton& upButton() const { return m_Up; }
    const CScrollButton& downButton() const { return m_Down; }
    const CRectF& getRect() const { return m_Rect; }

protected:
    std::vector<CString> m_Lines;
    bool m_Complete = true;

private:
    void wrapLine(CGraphContext& gc, size_t index, float fontSize, float availableWidth);

    CRectF m_Rect;
    CRectF m_UpRect;
    CRectF m_DownRect;
    float m_LineHeight = 0;
    uint32_t m_FirstLine = 0;
    uint32_t m_LinesPerPage = 0;
    CScrollButton m_Up{CScrollButton::up};
    CScrollButton m_Down{CScrollButton::down};
    bool m_Wrap = true;
};

}  // namespace zozodi
