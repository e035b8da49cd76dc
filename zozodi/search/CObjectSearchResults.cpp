#include "zozodi/search/CObjectSearchResults.h"

#include "navcore/assert.h"
#include "zozodi/search/CHierarchyMan.h"

namespace zozodi {

void CObjectSearchResults::search(const CString& text) {
    m_text = text;
    m_result = CHierarchyMan::Search(text, navcore::invalid_obj_id);
}

bool CObjectSearchResults::getNextChars(CDynArray<int>& out) const {
    if (!m_result) return false;
    std::set<std::uint32_t> chars = m_result->next_chars();
    out.freeStorage();
    for (std::uint32_t c : chars) out.pushBack(int(c));
    return !out.empty();
}

int CObjectSearchResults::getCount() const {
    if (!m_result) return -1;
    navcore::Shared_ptr<navcore::Name_cursor> cursor = m_result->item_cursor();
    NAVCORE_ASSERT(cursor.get() != nullptr);
    return cursor->exact_count();
}

}  // namespace zozodi
