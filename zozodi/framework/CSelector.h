#pragma once
// The option selector of the settings screens: a list of labelled values
// of which one is selected; the selection wraps around at both ends. It is
// one line with a left and a right arrow: a tap on an arrow steps the
// selection back or forward. Its owner lays it out by drawing it, forwards
// pointer events to it and refills it with clearItems and addItem.
//
// One template for the two kinds of value: CSpinSelector holds integers,
// CStringSelector texts (a folder name, a provider key).
#include <cstdint>
#include <vector>

#include "zozodi/base/CString.h"
#include "zozodi/graphics/CGraphContext.h"
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

template <class Value>
class CSelector {
public:
    struct Item {
        CString label;
        Value value{};
    };

    enum Arrow : int32_t { noArrow = 0, leftArrow = 1, rightArrow = 2 };

    virtual ~CSelector() = default;

    void setRect(const CRectF& rect) { m_Rect = rect; }
    const CRectF& getRect() const { return m_Rect; }
    // Answers the item's index. The first item added is selected.
    int32_t addItem(const CString& label, const Value& value);
    const std::vector<Item>& items() const { return m_Items; }
    // No items and no selection.
    void clearItems();

    // Without items -1; a negative index selects the last item, one past
    // the end the first. A change asks for a repaint of a laid-out selector.
    int32_t setSelection(int32_t index);
    // Selects the first item carrying the value (texts compare by their
    // bytes); unknown values change nothing.
    int32_t selectValue(const Value& value);
    // Selects the first item whose label has exactly these bytes; no
    // matching label changes nothing.
    int32_t selectText(const CString& text);
    int32_t selection() const { return m_Selection; }
    // The selected item's value; the value type's default without items.
    Value selectedValue() const;
    // Null without a selection.
    const Item* selectedItem() const;

    // The arrow whose outer third of the width holds the point (edges
    // inclusive); noArrow in the middle third, outside and before the first
    // draw.
    int32_t hitArrow(CPointF point) const;
    // kind 1 press, 2 release. A press inside (edges inclusive) is taken and
    // marks the arrow under it; a release on the pressed arrow steps the
    // selection, and any release clears the pressed arrow. A release is taken
    // when inside.
    bool onMouse(int32_t kind, CPointF point);
    int32_t pressedArrow() const { return m_PressedArrow; }
    // Paints the background, the two arrows and, unless `skipLabel`, the
    // selected item's label into `rect`, which becomes the selector's.
    void draw(const CRectF& rect, CGraphContext& gc, bool skipLabel);
    // Without it, draw paints no background.
    bool m_Background = true;

protected:
    // The text drawn for an item: its label as it stands.
    virtual CString shownLabel(const Item& item) const { return item.label; }

private:
    bool contains(CPointF point) const;
    void requestRedraw() const;

    CRectF m_Rect;
    int32_t m_PressedArrow = noArrow;
    std::vector<Item> m_Items;
    int32_t m_Selection = -1;
};

extern template class CSelector<int32_t>;
extern template class CSelector<CString>;
extern template class CSelector<uint8_t>;

using CSpinSelector = CSelector<int32_t>;
using CStringSelector = CSelector<CString>;

}  // namespace zozodi
