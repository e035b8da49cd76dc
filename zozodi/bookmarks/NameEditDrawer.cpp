/*
 * Holds the rename page's text and cursor and paints them. insert, erase and setText mark the text
 * for measuring. The next draw measures the average character width at the font size it chose, and
 * placeCursorAt turns a tap into an index with that average. A cursor of -1 means the end until a
 * cursor key turns it into the length.
 */
#include "zozodi/bookmarks/NameEditDrawer.h"

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace zozodi {

NameEditDrawer::NameEditDrawer() {
    m_Bar.addItem(CString("T_ID_BACK"));
    m_Bar.addItem(CString("T_ID_TO_MAP"));
    m_Bar.addItem(CString("T_ID_LANGUAGES"));
    m_Bar.addItem(CString("T_ID_MORE_SYMBOLS"));
    // A disabled item (More symbols when the layouts have one page) is drawn blank.
    m_Bar.setBlankWhenDisabled(true);
}

KeyboardLayouts& NameEditDrawer::layouts() const { return m_pLayouts ? *m_pLayouts : KeyboardLayouts::instance(); }

void NameEditDrawer::layout(const CRectF& r) {
    if (m_bLaidOut) return;
    // The margin follows the width. For a 500 by 800 rectangle at the origin, m is 5 and the text
    // box is at (5, 77), 340 by 110. The keyboard runs from y 192 down to the bar at 704.
    const float m = 0.01f * r.width;
    m_Margin = m;
    const float barTop = r.y + r.height - 0.12f * r.height;
    CRectF& box = m_Areas[textBox];
    box = {r.x + m, r.y + 0.09f * r.height + m, 0.7f * r.width - 2 * m, 0.15f * r.height - 2 * m};
    m_Areas[emptyArea] = {0.8f * r.width - m, box.y, 0.2f * r.width, box.height};
    m_Areas[titleStrip] = {r.x, r.y, r.width, 0.09f * r.height};
    m_Areas[buttonBar] = {r.x, barTop, r.width, 0.12f * r.height};
    const float below = box.y + box.height + m;
    m_Areas[keyboardArea] = {r.x, below, r.width, barTop - below};
    m_Title.setRect(m_Areas[titleStrip]);
    m_Bar.setRect(m_Areas[buttonBar]);
    m_bLaidOut = true;
}

int32_t NameEditDrawer::areaAt(CPointF p) const {
    for (int32_t i = 0; i < areaCount; ++i) {
        const CRectF& a = m_Areas[i];
        if (a.x <= p.x && p.x < a.x + a.width && a.y <= p.y && p.y < a.y + a.height) return i;
    }
    return none;
}

void NameEditDrawer::repaintArea(int32_t index) const {
    if (index >= 0 && index < areaCount) request_redraw(m_Areas[index]);
}

void NameEditDrawer::setText(const CString& text) {
    m_Text = text;
    // Setting an empty text leaves the last average width in place.
    if (!m_Text.empty()) m_bRemeasure = true;
}

bool NameEditDrawer::insert(uint32_t ch) {
    if (m_Text.length() >= kMaxChars) return false;
    m_bRemeasure = true;
    if (atEnd()) {
        m_Text.appendChar(ch);
    } else {
        CString one;
        one.appendChar(ch);
        m_Text.insert(size_t(m_Cursor), one);
    }
    // A cursor of -1 stays -1 and keeps meaning the end.
    if (m_Cursor >= 0) ++m_Cursor;
    return true;
}

bool NameEditDrawer::erase() {
    if (m_Text.empty() || m_Cursor == 0) return false;
    if (!atEnd()) {
        m_Text.erase(size_t(m_Cursor) - 1, size_t(m_Cursor));
        --m_Cursor;
    } else {
        m_Text.erase(m_Text.length() - 1);
    }
    m_bRemeasure = true;
    return true;
}

void NameEditDrawer::cursorLeft() {
    // -1 becomes the length first: on "abc" a left key gives 2, and a right key leaves 3.
    if (m_Cursor == -1) m_Cursor = int32_t(m_Text.length());
    if (m_Cursor - 1 >= 0) --m_Cursor;
}

void NameEditDrawer::cursorRight() {
    if (m_Cursor == -1) m_Cursor = int32_t(m_Text.length());
    if (size_t(m_Cursor) + 1 <= m_Text.length()) ++m_Cursor;
}

bool NameEditDrawer::placeCursorAt(CPointF p) {
    const CRectF& box = m_Areas[textBox];
    if (m_Text.empty() || !(m_AverageWidth > 0)) return false;
    if (!(box.x <= p.x && p.x < box.x + box.width && box.y <= p.y && p.y < box.y + box.height)) return false;
    // With the box at x 10, a margin of 4 and an average width of 8, a tap at 38 gives 24 / 8 = 3,
    // the cursor before the fourth character. An index past the end means the end.
    const float at = (p.x - box.x - m_Margin) / m_AverageWidth;
    // Left of the text's first character: before it.
    m_Cursor = at < 0 ? 0 : int32_t(at);
    return true;
}

void NameEditDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    layout(rect);
    // Checked on each draw, so the item follows the current layouts' page count.
    m_Bar.setItemEnabled(moreSymbols, layouts().pageCount() > 1);
    m_Title.draw(gc);
    m_Bar.draw(gc);
    const CRectF& box = m_Areas[textBox];
    // The title and bar are always painted; the box and its text only when the clip reaches the
    // box.
    if (!CRectF::intersects(clip, box)) return;
    gc.setLineWidth(theme_line_width(false));
    const ColorF frame = theme_frame_color(false);
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    gc.beginPath();
    gc.addRoundedRect(box, 0.1f, 0.3f);
    gc.drawCurrentPath(kDrawStroke);
    if (m_Text.empty()) return;
    const float m = m_Margin;
    // A long name on a narrow box takes a smaller font rather than running
    // out of the box; the cursor's measures follow the same size.
    float size = 0.5f * box.height;
    shrink_font_to_width(gc, m_Text, size, box.width - 2 * m, 1.0f);
    gc.setFontSize(kThemeFont, size);
    const ColorF text = theme_text_color(true);
    gc.setFillColor(text.r, text.g, text.b, text.a);
    gc.setTextPosition(box.x + m, box.y + 0.7f * box.height);
    show_text_within(gc, m_Text, box);
    const ColorF line = theme_text_color(false);
    gc.setStrokeColor(line.r, line.g, line.b, 1.0f);
    gc.setLineWidth(0.5f * theme_line_width(true));
    // Measured only after a change, with the font size just chosen, so placeCursorAt works from
    // the size of the last draw.
    if (m_bRemeasure) {
        m_AverageWidth = text_width(gc, m_Text) / float(m_Text.length());
        m_bRemeasure = false;
    }
    const CString prefix = atEnd() ? m_Text : m_Text.substr(0, size_t(m_Cursor));
    // The cursor line is placed by the real width of the text before it, not by the average used
    // for taps.
    const float x = box.x + text_width(gc, prefix) + m;
    gc.beginPath();
    gc.moveTo(x, box.y + m);
    gc.lineTo(x, box.y + box.height - m);
    gc.drawCurrentPath(kDrawStroke);
}

}  // namespace zozodi
