#pragma once
// The page that renames a bookmark or a track: a title strip, a one-line
// text box with its cursor, the room of the on-screen keyboard below it
// (the keyboard's own frame paints there) and the button bar with Back, To
// map, the keyboard languages and, for layouts of more than one page, the
// next page of keys. The text and the cursor stay from one edit to the
// next; the layout comes from the rectangle of the first draw and is kept.
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"

namespace zozodi {

class KeyboardLayouts;

class NameEditDrawer : public CDrawer {
public:
    // The areas in the order a point is tested (the first that holds it
    // wins); the empty area right of the text box shows nothing.
    enum Area : int32_t { none = -1, keyboardArea = 0, textBox = 1, emptyArea = 2, titleStrip = 3, buttonBar = 4, areaCount = 5 };
    enum BarItem : int32_t { back = 0, toMap = 1, languages = 2, moreSymbols = 3 };
    // Names are cut at this many characters.
    static constexpr size_t kMaxChars = 35;

    NameEditDrawer();

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    bool laidOut() const { return m_bLaidOut; }
    const CRectF& area(int32_t index) const { return m_Areas[index]; }
    // The first area holding the point (left edge in, the others out), or
    // none.
    int32_t areaAt(CPointF point) const;
    CItemList& bar() { return m_Bar; }

    // A new text, measured at the next draw; the cursor stays.
    void setText(const CString& text);
    const CString& text() const { return m_Text; }
    // A character index; -1, or any index at or beyond the length, is the
    // end.
    int32_t cursor() const { return m_Cursor; }
    void setCursor(int32_t cursor) { m_Cursor = cursor; }
    float averageCharWidth() const { return m_AverageWidth; }

    // Inserts at the cursor (the cursor moves past it unless it means the
    // end); false at the limit.
    bool insert(uint32_t ch);
    // Removes the character before the cursor (the last one when the
    // cursor means the end); false when there is none.
    bool erase();
    // The device's cursor keys; the cursor stays within the text.
    void cursorLeft();
    void cursorRight();
    // The cursor at a tap in the text box; false when the text is empty.
    bool placeCursorAt(CPointF point);

    // Where the layouts come from (the program's unless a test gives its
    // own).
    void setLayouts(KeyboardLayouts* layouts) { m_pLayouts = layouts; }
    KeyboardLayouts& layouts() const;
    void repaintArea(int32_t area) const;

private:
    bool atEnd() const { return m_Cursor < 0 || size_t(m_Cursor) >= m_Text.length(); }

    CString m_Text;
    int32_t m_Cursor = -1;
    float m_AverageWidth = 0;
    bool m_bRemeasure = false;
    CRectF m_Areas[areaCount];
    float m_Margin = 0;
    bool m_bLaidOut = false;
    CBackgroundPanel m_Title;
    CItemList m_Bar;
    KeyboardLayouts* m_pLayouts = nullptr;
};

}  // namespace zozodi
