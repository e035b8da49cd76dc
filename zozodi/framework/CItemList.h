#pragma once
// The item bar: a strip of four command cells at the bottom of a screen.
// A drawer embeds it, lays it out, draws it and asks it which cell lies
// under the pointer; the owner sets and clears the pressed cell.
#include <cstdint>
#include <vector>

#include "zozodi/base/CString.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CItemList {
public:
    static constexpr int kCells = 4;

    CItemList() { m_Items.reserve(kCells); }

    // A "T_ID_" key, resolved when drawn; an item without a key is disabled.
    int addItem(const CString& textId);
    // Indexes outside the items are ignored, and read as disabled. None of
    // these asks for a repaint.
    void setItemEnabled(int index, bool on);
    bool isItemEnabled(int index) const;
    // An empty key leaves the item as it is.
    void setItemText(int index, const CString& textId);
    // The item's key; empty outside the items.
    CString itemText(int index) const;
    int count() const { return int(m_Items.size()); }
    // A switched-off item keeps its text on the bar unless the owner wants
    // its cell left blank.
    void setBlankWhenDisabled(bool blank) { m_bBlankWhenDisabled = blank; }

    void setRect(const CRectF& rect);
    const CRectF& getRect() const { return m_Rect; }
    // The inset cell of an index; items past the fourth lie beyond the bar.
    CRectF cellRect(int index) const;

    // The enabled item under the point, or -1.
    int hitTest(CPointF point) const;
    // Asks for repaints of the cells concerned only: the old pressed cell
    // when `redrawOld`, and the new one unless it is -1.
    void setPressed(int index, bool redrawOld);
    int pressedIndex() const { return m_Pressed; }

    void draw(CGraphContext& gc) const;

private:
    struct Item {
        CString textId;
        bool enabled;
    };
    float gap() const { return m_Rect.width * 0.01f; }
    void requestCellRedraw(int index) const;

    std::vector<Item> m_Items;
    int m_Pressed = -1;
    float m_CellWidth = 0;
    float m_CellHeight = 0;
    CRectF m_Rect;
    bool m_bBlankWhenDisabled = false;
};

}  // namespace zozodi
