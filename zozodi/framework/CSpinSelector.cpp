/*
 * Holds labelled integer items and a selection index that wraps at both ends. A changed selection
 * asks for a redraw of the rectangle, but only when the rectangle has an area.
 */
#include "zozodi/framework/CSpinSelector.h"

#include "zozodi/framework/RedrawSink.h"

namespace zozodi {

void CSpinSelector::addItem(const CString& label, int32_t value) {
    m_Items.push_back({label, value});
    // Only the first item added sets the selection.
    if (m_Selection < 0) m_Selection = 0;
}

int32_t CSpinSelector::setSelection(int32_t index) {
    const auto count = int32_t(m_Items.size());
    if (count == 0) {
        m_Selection = -1;
        return m_Selection;
    }
    // Any negative index selects the last item and any index past the end selects the first: with
    // 3 items, -5 gives 2 and 7 gives 0.
    if (index < 0) index = count - 1;
    if (index >= count) index = 0;
    if (index != m_Selection) {
        m_Selection = index;
        if (m_Rect.width > 0 && m_Rect.height > 0) request_redraw(m_Rect);
    }
    return m_Selection;
}

int32_t CSpinSelector::selectValue(int32_t value) {
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i].value == value) return setSelection(int32_t(i));
    return m_Selection;
}

int32_t CSpinSelector::selectedValue() const {
    return m_Selection >= 0 && m_Selection < int32_t(m_Items.size()) ? m_Items[size_t(m_Selection)].value : 0;
}

}  // namespace zozodi
