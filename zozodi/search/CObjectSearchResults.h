#pragma once
// The address screens' current text search: its text and result, and the
// keyboard's questions about it.
#include "navcore/shared_ptr.h"
#include "navcore/store2/hier_query_result.h"
#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CString.h"

namespace zozodi {

class CObjectSearchResults {
public:
    void search(const CString& text);
    // The characters that may follow the text, ascending, replacing `out`;
    // false (and `out` untouched) before any search; false too when there
    // are none.
    bool getNextChars(CDynArray<int>& out) const;
    // Results of the current search; -1 before any search, and while the
    // number is not final.
    int getCount() const;
    const CString& text() const { return m_text; }

private:
    CString m_text;
    navcore::Shared_ptr<navcore::Hier_query_result> m_result;
};

}  // namespace zozodi
