/*
 * Shows each item by looking its label up as a text id and releasing the handle afterwards; an
 * empty label shows nothing.
 */
#include "zozodi/framework/CTextIdSelector.h"

#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

CString CTextIdSelector::shownLabel(const Item& item) const {
    if (item.label.empty()) return CString();
    TextId handle = nullptr;
    make_text_id(handle, item.label.c_str());
    CString text = text_id_string(handle);
    release_text_id(handle);
    return text;
}

}  // namespace zozodi
