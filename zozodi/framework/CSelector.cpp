/*
 * Implements the selector template for its three value types. The item list and the selection
 * index are the shared state. addItem, clearItems and the select calls change them, and every
 * change of index goes through setSelection, which sends out-of-range indexes to the opposite end
 * and asks for a repaint. A press stores the arrow it hit in m_PressedArrow and the release steps.
 * draw paints with that pressed state and then keeps the rectangle that hitArrow and onMouse test
 * against.
 */
#include "zozodi/framework/CSelector.h"

#include <algorithm>

#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

namespace {

// Upper bound of the label's font size; below it, the size is half the height of the label area.
constexpr float kMaxLabelSize = 24.0f;

bool sameValue(int32_t a, int32_t b) { return a == b; }
// Equal bytes match, wherever the texts are kept.
bool sameValue(const CString& a, const CString& b) { return a.view() == b.view(); }

}  // namespace

template <class Value>
int32_t CSelector<Value>::addItem(const CString& label, const Value& value) {
    m_Items.push_back({label, value});
    // Only the first item added moves the selection. Later items leave it as it is, and no repaint
    // is asked for.
    if (m_Selection < 0) m_Selection = 0;
    return int32_t(m_Items.size()) - 1;
}

template <class Value>
void CSelector<Value>::clearItems() {
    m_Items.clear();
    m_Selection = -1;
}

template <class Value>
int32_t CSelector<Value>::setSelection(int32_t index) {
    const auto count = int32_t(m_Items.size());
    if (count == 0) {
        m_Selection = -1;
        return m_Selection;
    }
    // Out-of-range indexes go to the opposite end instead of wrapping by modulo. With 3 items, -1
    // and -5 both give 2, and 3 and 10 both give 0. This is what lets a single arrow step wrap
    // around.
    if (index < 0) index = count - 1;
    if (index >= count) index = 0;
    if (index != m_Selection) {
        m_Selection = index;
        // A selector that was never drawn has an empty rectangle and asks for no repaint.
        if (m_Rect.width > 0 && m_Rect.height > 0) request_redraw(m_Rect);
    }
    return m_Selection;
}

template <class Value>
int32_t CSelector<Value>::selectValue(const Value& value) {
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (sameValue(m_Items[i].value, value)) return setSelection(int32_t(i));
    return m_Selection;
}

template <class Value>
int32_t CSelector<Value>::selectText(const CString& text) {
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i].label.view() == text.view()) return setSelection(int32_t(i));
    return m_Selection;
}

template <class Value>
Value CSelector<Value>::selectedValue() const {
    const Item* item = selectedItem();
    return item ? item->value : Value{};
}

template <class Value>
const typename CSelector<Value>::Item* CSelector<Value>::selectedItem() const {
    return m_Selection >= 0 && m_Selection < int32_t(m_Items.size()) ? &m_Items[size_t(m_Selection)] : nullptr;
}

template <class Value>
bool CSelector<Value>::contains(CPointF p) const {
    return p.x >= m_Rect.x && p.x <= m_Rect.x + m_Rect.width && p.y >= m_Rect.y && p.y <= m_Rect.y + m_Rect.height;
}

template <class Value>
void CSelector<Value>::requestRedraw() const {
    if (m_Rect.width > 0 && m_Rect.height > 0) request_redraw(m_Rect);
}

template <class Value>
int32_t CSelector<Value>::hitArrow(CPointF p) const {
    // Example: a rectangle at x 0 with width 90 gives the left arrow below 30 and the right arrow
    // above 60. Points from 30 to 60 hit neither arrow.
    if (!(m_Rect.width > 0) || !contains(p)) return noArrow;
    // The outer thirds, however small the painted arrows are.
    const float third = m_Rect.width / 3;
    if (p.x < m_Rect.x + third) return leftArrow;
    if (p.x > m_Rect.x + m_Rect.width - third) return rightArrow;
    return noArrow;
}

template <class Value>
bool CSelector<Value>::onMouse(int32_t kind, CPointF point) {
    if (kind == 1) {
        if (!(m_Rect.width > 0) || !contains(point)) return false;
        // A press in the middle third is taken but marks no arrow, so its release steps nothing.
        if (const int32_t arrow = hitArrow(point); arrow != noArrow) {
            m_PressedArrow = arrow;
            requestRedraw();
        }
        return true;
    }
    if (kind != 2) return false;
    if (m_PressedArrow != noArrow) {
        // Only a release still on the pressed arrow steps; sliding off cancels. Stepping left from
        // item 0 passes -1, which setSelection turns into the last item.
        if (hitArrow(point) == m_PressedArrow) setSelection(m_Selection + (m_PressedArrow == leftArrow ? -1 : 1));
        m_PressedArrow = noArrow;
        requestRedraw();
    }
    return m_Rect.width > 0 && contains(point);
}

template <class Value>
void CSelector<Value>::draw(const CRectF& rect, CGraphContext& gc, bool skipLabel) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const bool pressed = m_PressedArrow != noArrow;
    if (m_Background) {
        gc.setLineWidth(theme_line_width(pressed));
        setStroke(gc, theme_frame_color(pressed));
        setFill(gc, theme_fill_color(pressed));
        gc.beginPath();
        gc.addRoundedRect({x + 0.05f * h, y + 0.05f * h, w - 0.1f * h, h - 0.1f * h}, 0.2f, 0.3f);
        gc.drawCurrentPath(kDrawFillStroke);
    }

    // The arrows are a third of the height each, with a third of it as
    // their margin, but in a row narrower than four times its height they
    // take a quarter of the width instead: sized by the height alone, the
    // arrows of a tall narrow row would leave the label next to no room.
    const float band = std::min(h, w / 4);
    const float pad = band / 3;
    const float d = band - 2 * pad;
    // Example: h 40 and w 300 give a band of 40 and pad, d and s of 13.33 each. h 40 and w 100
    // give a band of 25, pad, d and s of 8.33, and top moves down 7.5 so that the shorter arrows
    // stay centred.
    const float s = w - 2 * pad > d ? d : w / 3;
    const float top = y + pad + (h - band) / 2;
    for (const int32_t arrow : {leftArrow, rightArrow}) {
        const bool on = m_PressedArrow == arrow;
        gc.setLineWidth(theme_line_width(on) * 3.0f);
        setStroke(gc, theme_frame_color(on));
        // The tip points outwards; the open ends are s further in.
        const float tip = arrow == leftArrow ? x + pad : x + w - pad;
        const float ends = arrow == leftArrow ? tip + s : tip - s;
        gc.beginPath();
        gc.moveTo(ends, top);
        gc.lineTo(tip, top + d / 2);
        gc.lineTo(ends, top + d);
        gc.drawCurrentPath(kDrawStroke);
    }

    const Item* item = selectedItem();
    if (!skipLabel && item) {
        const CString label = shownLabel(*item);
        // The label area leaves s free on each side, and the width passed for fitting takes
        // another s off each side.
        const CRectF text{x + s, y + 0.05f * h, w - 2 * s, h - 0.1f * h};
        float size = std::min(text.height * 0.5f, kMaxLabelSize);
        float width = shrink_font_to_width(gc, label, size, text.width - 2 * s, 1.0f);
        if (width <= 0) {
            // Too small to fit: drawn at the size it has.
            gc.setFontSize("Tahoma", size);
            width = gc.getTextWidth(label.c_str(), label.byteSize() - 1);
        }
        setFill(gc, theme_text_color(pressed));
        // The text is centred horizontally on its measured width. Its baseline sits half a font
        // size below the middle of the area, raised by 0.05 of the row height.
        gc.setTextPosition(text.x + (text.width - width) / 2, text.y + (text.height + size) / 2 - 0.05f * h);
        gc.showText(label.c_str(), label.byteSize() - 1);
    }
    // The rectangle is stored only here, and this is what lays the selector out. Before the first
    // draw, hitArrow, onMouse and the repaint requests all see an empty rectangle.
    m_Rect = rect;
}

// The member definitions exist only in this file, so each value type that the header declares
// extern is instantiated here.
template class CSelector<int32_t>;
template class CSelector<CString>;
template class CSelector<uint8_t>;

}  // namespace zozodi
