#pragma once
// An option selector whose items are text ids ("T_ID_YES"), shown in the
// current interface language at each paint, each with a one-byte value.
// Selection, wrap-around and the arrows' pointer rules are CSelector's.
#include <cstdint>

#include "zozodi/framework/CSelector.h"

namespace zozodi {

class CTextIdSelector : public CSelector<uint8_t> {
public:
    int32_t addItem(const char* textId, uint8_t value) { return CSelector<uint8_t>::addItem(CString(textId), value); }
    // By the low byte of `value`; no such item changes nothing.
    int32_t selectValue(int32_t value) { return CSelector<uint8_t>::selectValue(uint8_t(value & 0xFF)); }

protected:
    CString shownLabel(const Item& item) const override;
};

}  // namespace zozodi
