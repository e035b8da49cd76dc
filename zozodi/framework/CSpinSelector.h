#pragma once
// The option selector of the settings screens: a list of labelled values
// of which one is selected; the selection wraps around at both ends.
#include <cstdint>
#include <vector>

#include "zozodi/base/CString.h"
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

class CSpinSelector {
public:
    struct Item {
        CString label;
        int32_t value = 0;
    };

    void setRect(const CRectF& rect) { m_Rect = rect; }
    const CRectF& getRect() const { return m_Rect; }
    // The first item added is selected.
    void addItem(const CString& label, int32_t value);
    const std::vector<Item>& items() const { return m_Items; }

    // Without items -1; a negative index selects the last item, one past
    // the end the first. A change asks for a repaint of a laid-out selector.
    int32_t setSelection(int32_t index);
    // Selects the first item carrying the value; unknown values change
    // nothing.
    int32_t selectValue(int32_t value);
    int32_t selection() const { return m_Selection; }
    // The selected item's value; 0 without items.
    int32_t selectedValue() const;

private:
    CRectF m_Rect;
    std::vector<Item> m_Items;
    int32_t m_Selection = -1;
};

}  // namespace zozodi
